/*
 * Draws the clouds of one link in the atom's frame, starting from the world transform the caller
 * left on the device. DrawClouds first refreshes the screen points and makes owed copies, then
 * lets the pass number pick drawSigma or drawLobes. The σ clouds come from the atom's own copies,
 * while the lobes are scene-wide meshes recoloured as the links are drawn.
 */
#include "render/Clouds.h"

#include "geometry/LinkLength.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/ViewStyles.h"
#include "render/CloudMeshes.h"
#include "render/EffectPoints.h"
#include "render/SceneResources.h"
#include "render/MeshBuffers.h"
#include "vireo/Vireo.h"

namespace {

constexpr int kMarker = 41;
constexpr int kUniformLobe = 2;
// A separate entry from the uniform lobe, so a triple link can show a gradient pair and a uniform
// pair together.
constexpr int kGradientLobe = 5;
// The σ meshes are modelled for a link of length 6.4; the atomic clouds for a size of 2.4.
constexpr float kLinkScale = 0.15625f;
constexpr float kSizeScale = 0.41666665f;
// UpdateEffectPoints uses the same distance, 3, for the points the side arrows run between; the
// two must change together.
constexpr float kLobeOffset = 3.0f;

// The fixed rows are the ambient, specular and emissive colours, then the specular power.
constexpr D3DMATERIAL8 material(float r, float g, float b, float a) {
    return D3DMATERIAL8{
        {r, g, b, a},
        {76.0f / 255.0f, 76.0f / 255.0f, 76.0f / 255.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
        100.0f,
    };
}

constexpr D3DMATERIAL8 kCloudMaterial = material(1.0f, 252.0f / 255.0f, 18.0f / 255.0f, 200.0f / 255.0f);
constexpr D3DMATERIAL8 kLobeMaterial = material(230.0f / 255.0f, 30.0f / 255.0f, 30.0f / 255.0f, 200.0f / 255.0f);

bool shiftKind(int kind) { return kind == 3 || kind == 5 || kind == 6; }

void drawMesh(irenderer* renderer, const MeshBuffers* mesh) {
    if (mesh == nullptr) return;
    renderer->draw_indexed(D3DPT_TRIANGLELIST, mesh->bufferB, mesh->indices, mesh->indexCount / 3);
}

// With row vectors the left factor acts first, so front works in the atom's own frame before world
// places it.
void setWorld(IDirect3DDevice8* device, const D3DXMATRIX& front, const D3DXMATRIX& world) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &front, &world);
    device->SetTransform(D3DTS_WORLD, &m);
}

D3DXMATRIX scaling(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}

D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// The pair at ±3 along the local y (axis 1) or z (axis 2), then the world put back.
void drawLobePair(IDirect3DDevice8* device, irenderer* renderer, const MeshBuffers* lobe, int axis) {
    D3DXMATRIX g;
    device->GetTransform(D3DTS_WORLD, &g);
    const float y = axis == 1 ? 1.0f : 0.0f;
    const float z = axis == 2 ? 1.0f : 0.0f;
    const D3DXMATRIX up = translation(0.0f, y * kLobeOffset, z * kLobeOffset);
    // The moves accumulate, so the second is twice as long and opposite: +3, then −6, ends at −3.
    const D3DXMATRIX down = translation(0.0f, -2.0f * y * kLobeOffset, -2.0f * z * kLobeOffset);
    device->MultiplyTransform(D3DTS_WORLD, &up);
    drawMesh(renderer, lobe);
    device->MultiplyTransform(D3DTS_WORLD, &down);
    drawMesh(renderer, lobe);
    device->SetTransform(D3DTS_WORLD, &g);
}

void drawSigma(MoleculeScene* scene, AtomNode* atom, const AtomMeshSet& copies, IDirect3DDevice8* device,
               irenderer* renderer, const D3DXMATRIX& world, float len) {
    if (scene->crossClouds == 0) {
        // Only x, the link's direction, is stretched, so the thickness stays: a link of 12.8 gives
        // a factor of 2.
        setWorld(device, scaling(len * kLinkScale, 1.0f, 1.0f), world);
        drawMesh(renderer, copies.ownCloud);
        return;
    }
    const float own = static_cast<float>(atom->state.size) * kSizeScale;
    setWorld(device, scaling(own, own, own), world);
    drawMesh(renderer, copies.ownCloud);
    if (copies.parentCloud) {
        const AtomNode* parent = atom->parent;
        const float d = static_cast<float>(linkLength(atom, parent));
        const float s = static_cast<float>(parent->state.size) * kSizeScale;
        D3DXMATRIX front;
        const D3DXMATRIX scale = scaling(s, s, s);
        const D3DXMATRIX back = translation(-d, 0.0f, 0.0f);
        // Scaling comes first so the distance stays unscaled: with s = 2 and d = 5 the parent's
        // cloud sits at −5, where the other order would put it at −10.
        D3DXMatrixMultiply(&front, &scale, &back);
        setWorld(device, front, world);
        drawMesh(renderer, copies.parentCloud);
    }
}

void drawLobes(MoleculeScene* scene, SceneResources& resources, AtomNode* atom, IDirect3DDevice8* device,
               irenderer* renderer, const D3DXMATRIX& world, float len) {
    setWorld(device, scaling(len * kLinkScale, 1.0f, 1.0f), world);
    const int order = atom->record.linkOrder;
    const int kind = atom->record.effectStyle;
    MeshBuffers* uniform = resources.cloudMeshes[kUniformLobe];

    // Double and triple links have this pair in any case; a link of order 1 only for kinds 3, 5
    // and 6, and not when NoSideLobesBit is set.
    if (order > 1 || (!(scene->viewStyle & ViewStyle::NoSideLobesBit) && shiftKind(kind))) {
        device->SetMaterial(&kLobeMaterial);
        MeshBuffers* lobe = nullptr;
        if (shiftKind(kind)) {
            lobe = resources.cloudMeshes[kGradientLobe];
            // Alphas at the parent's and at the atom's end: the denser end is the one the
            // electrons shift to.
            float a = 0.2f;
            float b = 0.2f;
            if (kind == 5) {
                a = 0.8f;
                b = 0.4f;
            } else if (kind == 6) {
                a = 0.4f;
                b = 0.8f;
            }
            // The parent lies toward negative x, so a goes to the low end. The mesh is shared, and
            // the next link that uses it overwrites these colours.
            ColourLinear(lobe, D3DCOLORVALUE{0.8f, 0.0f, 0.0f, a}, D3DCOLORVALUE{0.8f, 0.0f, 0.0f, b});
        } else {
            lobe = uniform;
            const D3DCOLORVALUE red{0.8f, 0.0f, 0.0f, 0.8f};
            ColourLinear(lobe, red, red);
        }
        drawLobePair(device, renderer, lobe, 1);
    }
    if (order == 3) {
        device->SetMaterial(&kLobeMaterial);
        drawLobePair(device, renderer, uniform, 2);
    }
}

}  // namespace

void DrawClouds(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device) {
    if (scene == nullptr || atom == nullptr || device == nullptr) return;
    if (atom->parent == nullptr || atom->record.element == kMarker) return;
    // Must run while the device still holds the atom's world transform, before any cloud scaling
    // is set.
    UpdateEffectPoints(atom);
    irenderer* renderer = get_irenderer();
    MakeOwedClouds(atom, device);
    SceneResources* resources = ResourcesOf(scene);
    const AtomMeshSet* copies = resources ? resources->atoms.find(atom) : nullptr;
    if (copies == nullptr || copies->ownCloud == nullptr || renderer == nullptr) return;
    const float len = atom->state.localOffset.length();

    device->SetMaterial(&kCloudMaterial);
    atom->state.material.Diffuse.a = 1.0f;
    D3DXMATRIX world;
    // Each cloud matrix is built from this saved copy, so the scale of one mesh does not carry
    // over to the next.
    device->GetTransform(D3DTS_WORLD, &world);

    if (scene->passNumber == 1) {
        // The world stays as last set: the next DrawAtom sets it anew.
        drawSigma(scene, atom, *copies, device, renderer, world, len);
    } else if (scene->passNumber == 2) {
        drawLobes(scene, *resources, atom, device, renderer, world, len);
        device->SetTransform(D3DTS_WORLD, &world);
        atom->state.material.Diffuse.a = 1.0f;
    }
}
