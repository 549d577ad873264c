/*
 * Sets up a scene with identity matrices and the settings borrowed from the pointer tracker, and
 * on destruction deletes the molecule tree and releases the matrix stack.
 */
#include "model/MoleculeScene.h"

#include "model/AtomNode.h"
#include "model/PointerTracker.h"

MoleculeScene::MoleculeScene(PointerTracker* tracker)
    : pointer(tracker), settings(tracker ? &tracker->settings : nullptr) {
    D3DXCreateMatrixStack(0, &transformStack);
    D3DXMatrixIdentity(&lastSceneTransform);
    D3DXMatrixIdentity(&savedRotation);
    D3DXMatrixIdentity(&currentRotation);
}

MoleculeScene::~MoleculeScene() {
    delete root;
    root = nullptr;
    if (transformStack) transformStack->Release();
}
