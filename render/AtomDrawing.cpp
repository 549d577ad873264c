/*
 * Puts one atom on the device: its material and world matrix are set first, then the scene's view
 * style decides which of the sphere, stick link, wire lines and clouds are drawn.
 */
#include "render/AtomDrawing.h"

#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "render/AtomSphere.h"
#include "render/Clouds.h"
#include "render/DragDraft.h"
#include "render/StickLink.h"
#include "render/WireLines.h"

namespace {

void drawSphere(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device) {
    if (!isIndependentAtom(atom) || atom->record.element == ElementCode::Marker) return;
    // Asked for even in draft frames. When the atom's size has changed, AtomSphere replaces the
    // sphere and drops the old draft with it, so DraftSphere below cannot return one of the former
    // size. If no draft can be made, the full sphere is drawn.
    ID3DXMesh* sphere = AtomSphere(device, atom);
    if (sphere == nullptr) return;
    if (DrawsDraft(scene)) {
        if (ID3DXMesh* draft = DraftSphere(device, atom)) sphere = draft;
    }
    sphere->DrawSubset(0);
}

}  // namespace

void DrawAtom(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device, const D3DXMATRIX& world) {
    // A reference, so the alpha and power set here stay in the atom. The deletion preview works on
    // a copy and leaves the atom's own colour as it was.
    D3DMATERIAL8& material = atom->state.material;
    material.Diffuse.a = 1.0f;
    material.Power = 25.0f;
    device->SetMaterial(&material);
    device->SetTransform(D3DTS_WORLD, &world);

    const int style = scene->viewStyle;
    if (style == ViewStyle::BallsAndSticks) {
        if (atom->state.atomFlags & NodeFlag::DeleteMark) {
            D3DMATERIAL8 preview = material;
            preview.Emissive = {76.0f / 255.0f, 178.0f / 255.0f, 1.0f, 1.0f};
            preview.Diffuse.a = 0.9f;
            device->SetMaterial(&preview);
        }
        drawSphere(scene, atom, device);
        DrawStickLink(scene, atom, device);
    } else if (style & ViewStyle::WireBit) {
        if (style & ViewStyle::CloudBits) {
            DrawClouds(scene, atom, device);
        } else {
            DrawWireLines(scene, atom, device);
        }
    } else if (style == ViewStyle::FullModel) {
        drawSphere(scene, atom, device);
    }
}
