#include "render/DragDraft.h"

#include "model/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "render/UnitCylinder.h"

bool DrawsDraft(const MoleculeScene* scene) {
    return scene != nullptr && scene->dragDrafts != 0 && scene->pointer != nullptr && scene->pointer->isDragging();
}

const MeshBuffers* DraftCylinder(MoleculeScene* scene, IDirect3DDevice8* device) {
    if (scene->draftCylinder == nullptr) scene->draftCylinder = CreateDraftCylinder(device);
    return scene->draftCylinder;
}
