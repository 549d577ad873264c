/*
 * Decides whether the coarser drag meshes apply and hands out a link cylinder kept in the scene's
 * resources.
 */
#include "render/DragDraft.h"

#include "render/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "render/SceneResources.h"
#include "render/UnitCylinder.h"

bool DrawsDraft(const MoleculeScene* scene) {
    return scene != nullptr && scene->dragDrafts != 0 && scene->pointer != nullptr && scene->pointer->isDragging();
}

const MeshBuffers* DraftCylinder(MoleculeScene* scene, IDirect3DDevice8* device) {
    SceneResources* resources = ResourcesOf(scene);
    if (resources == nullptr) return nullptr;
    // A failed creation leaves null here, so the next call tries again.
    if (resources->draftCylinder == nullptr) resources->draftCylinder = CreateDraftCylinder(device);
    return resources->draftCylinder;
}
