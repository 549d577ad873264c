/*
 * Draws an atom's links to its children as coloured line lists in screen space. DrawWireLines
 * fills the atom's own vertex buffer through writeStrokes, then twice shifts the single links with
 * thickenSingleLinks and draws the whole buffer. The two helpers share an unwritten layout:
 * children in order, four vertices per stroke, nothing for null children or orders without
 * strokes. The positions come from the screen rectangles stored in the atoms, which must be up to
 * date before the call.
 */
#include "render/WireLines.h"

#include <cmath>
#include <cstdint>

#include "maths/FullTurnAngle.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "render/SceneResources.h"
#include "vireo/Vireo.h"

namespace {

struct ScreenVertex {  // format 0x144
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
// The structure is written straight into the locked buffer, so its size has to match the vertex
// format without padding.
static_assert(sizeof(ScreenVertex) == 28);

struct Pixel {
    int x, y;
};

// Room for the largest case, a triple link: three strokes of two halves, each half a line of two
// vertices.
constexpr unsigned kVerticesPerChild = 12;

int strokeCount(int order) {
    return order >= 1 && order <= 3 ? order : 0;
}

Pixel centre(const RECT& r, Pixel origin) {
    return Pixel{r.left + (r.right - r.left) / 2 + origin.x, r.top + (r.bottom - r.top) / 2 + origin.y};
}

D3DCOLOR argb(const D3DCOLORVALUE& c) {
    // Components have to lie between 0 and 1: 0.5 gives 127 and 1.0 gives 255, while the mask
    // would make a larger value wrap round.
    const auto channel = [](float v) { return static_cast<D3DCOLOR>(static_cast<int>(v * 255.0f)) & 0xFFu; };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

bool fromOtherRing(AtomNode* atom) {
    if (atom->state.ringRole != RingRole::Last) return false;
    const AtomNode* start = ringStart(atom);
    return fusedOntoParent(start);
}

// Depth, 1/w and texture coordinates are fixed: the lines keep the far-to-near order of
// the items and are drawn untextured.
ScreenVertex vertex(float x, float y, D3DCOLOR colour) {
    return ScreenVertex{x, y, 0.0f, 1.0f, colour, 0.0f, 0.0f};
}

// Writes the strokes of every child and gives the number of lines.
unsigned writeStrokes(AtomNode* atom, ScreenVertex* out, Pixel origin) {
    const Pixel p = centre(atom->state.screenRect, origin);
    const D3DCOLOR own = argb(atom->state.material.Diffuse);
    unsigned count = 0;
    for (AtomNode* child : atom->children) {
        if (child == nullptr) continue;
        const int strokes = strokeCount(child->record.linkOrder);
        if (strokes == 0) continue;
        const Pixel q = centre(child->state.screenRect, origin);
        // Integer midpoint where the two colours meet. It is stored twice per stroke, once in each
        // colour, so the colour changes sharply instead of blending along the line.
        const Pixel n{p.x + (q.x - p.x) / 2, p.y + (q.y - p.y) / 2};
        const float a = static_cast<float>(
            fullTurnAngle(static_cast<float>(q.x - p.x), -static_cast<float>(q.y - p.y)));
        // The angle is taken with y pointing up, while screen y points down, which makes (ox, oy)
        // perpendicular to the link on screen. For a link from (100, 50) to (140, 50) the angle is
        // 0 and the offset (0, 5), so a double link runs at y 55 and y 45.
        const float ox = 5.0f * std::sin(a);
        const float oy = 5.0f * std::cos(a);
        const D3DCOLOR theirs = argb(child->state.material.Diffuse);
        // Shifts of the strokes in order: single unshifted; double +o, -o; triple +o, -o, none.
        static constexpr float kShift[4][3] = {{0, 0, 0}, {0, 0, 0}, {1, -1, 0}, {1, -1, 0}};
        for (int s = 0; s < strokes; ++s) {
            const float k = kShift[strokes][s];
            const float sx = k * ox;
            const float sy = k * oy;
            out[count++] = vertex(static_cast<float>(p.x) + sx, static_cast<float>(p.y) + sy, own);
            out[count++] = vertex(static_cast<float>(n.x) + sx, static_cast<float>(n.y) + sy, own);
            out[count++] = vertex(static_cast<float>(n.x) + sx, static_cast<float>(n.y) + sy, theirs);
            out[count++] = vertex(static_cast<float>(q.x) + sx, static_cast<float>(q.y) + sy, theirs);
        }
    }
    // Two vertices make a line, so a single link counts as 2 lines and a triple one as 6.
    return count / 2;
}

void moveSideways(ScreenVertex& start, ScreenVertex& end) {
    const double a = fullTurnAngle(end.x - start.x, end.y - start.y);
    // Truncating after the factor 1.99 leaves -1, 0 or 1, and a component becomes non-zero from a
    // sine or cosine of about 0.503. A horizontal line moves by one pixel in y only; at 45 degrees
    // both parts reach 1 and the y part is dropped below.
    const int ox = static_cast<int>(std::sin(a) * 1.99);
    int oy = static_cast<int>(-std::cos(a) * 1.99);
    // A diagonal step would move the line by more than a pixel.
    if (ox * ox + oy * oy == 2) oy = 0;
    start.x += static_cast<float>(ox);
    start.y += static_cast<float>(oy);
    end.x += static_cast<float>(ox);
    end.y += static_cast<float>(oy);
}

// Moves the two lines of every single link a pixel to the side.
void thickenSingleLinks(AtomNode* atom, ScreenVertex* vertices) {
    unsigned at = 0;
    for (AtomNode* child : atom->children) {
        if (child == nullptr) continue;
        const int order = child->record.linkOrder;
        if (order == 1) {
            moveSideways(vertices[at], vertices[at + 1]);
            moveSideways(vertices[at + 2], vertices[at + 3]);
        }
        // Has to advance exactly as writeStrokes wrote, also past double and triple links, or the
        // later single links would be taken from the wrong vertices.
        at += 4 * static_cast<unsigned>(strokeCount(order));
    }
}

bool hasChildren(const AtomNode* atom) {
    for (const AtomNode* child : atom->children)
        if (child) return true;
    return false;
}

}  // namespace

void DrawWireLines(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device) {
    if (fromOtherRing(atom)) return;

    DWORD ambient = 0;
    // If the state cannot be read, this value is what gets restored at the end.
    if (device->GetRenderState(D3DRS_AMBIENT, &ambient) != D3D_OK) ambient = 0x00FFFFFF;
    device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    device->SetRenderState(D3DRS_EDGEANTIALIAS, TRUE);

    irenderer* renderer = get_irenderer();
    SceneResources* resources = ResourcesOf(scene);
    if (hasChildren(atom) && renderer && resources) {
        MeshBuffers& lines = resources->atoms.of(atom).wireLines;
        // Null child slots are counted too, so the capacity is an upper bound and the lines drawn
        // come from count.
        lines.EnsureCapacity(device, kVerticesPerChild * static_cast<unsigned>(atom->children.size()), 0);
        Pixel origin{0, 0};
        if (icamera* camera = renderer->get_camera())
            if (iviewport* viewport = camera->get_viewport()) viewport->get_origin(&origin.x, &origin.y);

        void* data = nullptr;
        unsigned count = 0;
        if (lines.bufferA != -1 && renderer->lock_buffer(lines.bufferA, 0, &data) && data) {
            count = writeStrokes(atom, static_cast<ScreenVertex*>(data), origin);
            renderer->unlock_buffer(lines.bufferA);
        }
        // The shifts add up in the buffer: single links are drawn one step aside, then two, and
        // never at their unshifted place. Double and triple links are drawn twice in the same
        // place.
        for (int pass = 0; pass < 2 && count > 0; ++pass) {
            if (renderer->lock_buffer(lines.bufferA, 0, &data) && data) {
                thickenSingleLinks(atom, static_cast<ScreenVertex*>(data));
                renderer->unlock_buffer(lines.bufferA);
            }
            renderer->draw_buffer(D3DPT_LINELIST, lines.bufferA, -1, count, 0);
        }
    }

    // Lighting is switched on here whatever it was before; unlike the ambient colour, its earlier
    // value is not kept.
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, ambient);
}
