/*
 * Draws the link between an atom and its parent as two halves that meet in the middle, each in the
 * material of the atom at its end. DrawStickLink finds the end points, sets a material on the
 * device and calls drawHalf, which lays out one to three cylinders by link order. DrawLinkCylinder
 * then stretches, turns and moves one shared mesh through the world matrix and puts the old matrix
 * back. Ring nodes can stand for another atom, so the atom's end is looked up first, and some
 * links of fused rings are skipped.
 */
#include "render/StickLink.h"

#include "d3d8/d3dx8.h"
#include "maths/CalQuaternion.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "render/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "render/DragDraft.h"
#include "render/SceneResources.h"
#include "render/UnitCylinder.h"
#include "vireo/Vireo.h"

namespace {

constexpr float kGrey = 127.0f / 255.0f;

// The link tint follows the link's own flags, whichever atom's colour the half has.
D3DMATERIAL8 linkMaterial(const D3DMATERIAL8& base, int linkFlags) {
    D3DMATERIAL8 m = base;
    // Current wins over Selected when both flags are set. It changes only the emission, so the
    // atom's own colour still shows, whereas Selected replaces every colour.
    if (linkFlags & NodeFlag::Current) {
        m.Emissive = {kGrey, kGrey, kGrey, 1.0f};
    } else if (linkFlags & NodeFlag::Selected) {
        m.Diffuse = {140.0f / 255.0f, 140.0f / 255.0f, 140.0f / 255.0f, 1.0f};
        m.Ambient = {76.0f / 255.0f, 76.0f / 255.0f, 76.0f / 255.0f, 1.0f};
        m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        m.Emissive = {127.0f / 255.0f, 102.0f / 255.0f, 0.0f, 1.0f};
        m.Power = 100.0f;
    } else {
        // Clears whatever emission the atom's material carries, so that it does not show on an
        // untinted link.
        m.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    return m;
}

bool fusedRingStart(const AtomNode* start) { return fusedOntoParent(start); }

// A Closure stands at its ring's Start; the Last of a fused ring stands for the successor
// on the ring it is fused onto.
const AtomNode* representedAtom(AtomNode* node) {
    if (node->state.ringRole == RingRole::Closure) {
        if (AtomNode* start = ringStart(node)) return start;
        return node;
    }
    // Repeats because the successor found may itself be the Last of another fused ring. The loop
    // ends at an independent atom, at a node with another role, or where the chain breaks off.
    while (node->state.ringRole == RingRole::Last && !isIndependentAtom(node)) {
        AtomNode* start = ringStart(node);
        AtomNode* g = start ? start->parent : nullptr;
        // After a ring's Last comes its Start again; after any other node comes its first child.
        AtomNode* next = g == nullptr ? nullptr : g->state.ringRole == RingRole::Last ? ringStart(g) : firstChild(g);
        if (next == nullptr) break;
        node = next;
    }
    return node;
}

bool drawnFromOtherRing(AtomNode* atom) {
    switch (atom->state.ringRole) {
        case RingRole::Start:
            return fusedOntoParent(atom);
        case RingRole::Closure:
            return fusedRingStart(ringStart(atom));
        default:
            return false;
    }
}

// One half of the link, from its end point to the middle.
void drawHalf(MoleculeScene* scene, IDirect3DDevice8* device, int order, const CalVector& end, const CalVector& mid,
              const CalVector& u, const CalVector& w) {
    // An order outside 1 to 3 draws nothing. Double and triple links use thinner cylinders set
    // apart by u or w, with the middle one of a triple link staying on the axis.
    switch (order) {
        case 1:
            DrawLinkCylinder(scene, device, end, mid, 1.0f);
            break;
        case 2:
            DrawLinkCylinder(scene, device, end + u, mid + u, 0.5f);
            DrawLinkCylinder(scene, device, end - u, mid - u, 0.5f);
            break;
        case 3:
            DrawLinkCylinder(scene, device, end + w, mid + w, 0.33f);
            DrawLinkCylinder(scene, device, end, mid, 0.5f);
            DrawLinkCylinder(scene, device, end - w, mid - w, 0.33f);
            break;
        default:
            break;
    }
}

}  // namespace

void DrawStickLink(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device) {
    AtomNode* parent = atom->parent;
    if (parent == nullptr || drawnFromOtherRing(atom)) return;

    const D3DMATERIAL8 own = linkMaterial(atom->state.material, atom->state.linkFlags);
    device->SetMaterial(&own);

    const CalVector a = representedAtom(atom)->state.worldPosition;
    const CalVector b = parent->state.worldPosition;
    const CalVector mid = a + (b - a) / 2.0f;
    // The offsets are given in the atom's own axes, z for double and y for triple links, and
    // turned by its world rotation so that the parallel cylinders follow the molecule as it turns.
    CalVector u(0.0f, 0.0f, 0.3f);
    u *= atom->state.worldRotation;
    CalVector w(0.0f, 0.45f, 0.0f);
    w *= atom->state.worldRotation;

    const int order = atom->record.linkOrder;
    drawHalf(scene, device, order, a, mid, u, w);
    // A link to a Marker keeps only the half on the Marker's side; the parent's half is left out.
    if (atom->record.element == ElementCode::Marker) return;

    const D3DMATERIAL8 other = linkMaterial(parent->state.material, atom->state.linkFlags);
    device->SetMaterial(&other);
    // Uses the same middle and offsets as the first half, so parallel cylinders join up.
    drawHalf(scene, device, order, b, mid, u, w);
}

// The mesh is taken to run along x from 0 to 1. From (1, 0, 0) to (1, 2, 0) it is scaled by 2
// along x, turned onto +y and moved by 1 along x; radiusFactor scales only y and z.
void DrawLinkCylinder(MoleculeScene* scene, IDirect3DDevice8* device, const CalVector& from, const CalVector& to,
                      float radiusFactor, bool sceneSpace) {
    const SceneResources* resources = ResourcesOf(scene);
    if (resources == nullptr || resources->unitCylinder == nullptr) return;
    D3DXMATRIX saved;
    device->GetTransform(D3DTS_WORLD, &saved);
    const CalVector d = to - from;

    CalQuaternion q;
    if (d.x < 0.0f && d.y == 0.0f && d.z == 0.0f) {
        // Straight along -x the normal is undefined: a half turn about y instead.
        q = CalQuaternion(CalVector(0.0f, 1.0f, 0.0f), 3.14f);
    } else {
        const CalVector x(1.0f, 0.0f, 0.0f);
        q = CalQuaternion(x.getNormal(d), x.getAngle(d));
    }
    const D3DXQUATERNION dq{q.x, q.y, q.z, q.w};

    D3DXMATRIX world;
    D3DXMATRIX m;
    D3DXMatrixScaling(&world, d.length(), radiusFactor, radiusFactor);
    D3DXMatrixRotationQuaternion(&m, &dq);
    D3DXMatrixMultiply(&world, &world, &m);
    D3DXMatrixTranslation(&m, from.x, from.y, from.z);
    D3DXMatrixMultiply(&world, &world, &m);
    // The left matrix acts first, so scaling, turning and moving come before the outer transform:
    // the scene's last one with sceneSpace, otherwise the device's world matrix found on entry.
    D3DXMatrixMultiply(&world, &world, sceneSpace ? &scene->lastSceneTransform : &saved);

    device->SetTransform(D3DTS_WORLD, &world);
    const MeshBuffers* cylinder = resources->unitCylinder;
    // The triangle count belongs to the mesh, so the two are switched together; if no draft
    // cylinder is available, the full one is drawn with its own count.
    UINT triangles = 72;
    if (DrawsDraft(scene)) {
        if (const MeshBuffers* draft = DraftCylinder(scene, device)) {
            cylinder = draft;
            triangles = 2 * kDraftCylinderSegments;
        }
    }
    if (irenderer* renderer = get_irenderer())
        renderer->draw_buffer(D3DPT_TRIANGLESTRIP, cylinder->bufferB, -1, triangles, 0);
    // Without this the next cylinder would read this one's matrix as its outer transform and be
    // stretched and moved by it too.
    device->SetTransform(D3DTS_WORLD, &saved);
}
