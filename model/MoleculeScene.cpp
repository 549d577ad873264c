#include "model/MoleculeScene.h"

#include "model/AtomNode.h"
#include "model/PointerTracker.h"
#include "model/MeshBuffers.h"
#include "vireo/Vireo.h"

MoleculeScene::MoleculeScene(IDirect3DDevice8*, PointerTracker* tracker)
    : pointer(tracker), settings(tracker ? &tracker->settings : nullptr) {
    D3DXCreateMatrixStack(0, &transformStack);
    D3DXMatrixIdentity(&lastSceneTransform);
    D3DXMatrixIdentity(&savedRotation);
    D3DXMatrixIdentity(&currentRotation);
    if (irenderer* renderer = get_irenderer()) overlayBuffer = renderer->create_buffer(8, 0x104, 0, 2);
    if (iobjectslibrary* library = get_iobjslib()) {
        fonts[0] = library->create_font("Arial", 14, 0);
        fonts[1] = library->create_font("Arial", 12, 0);
        fonts[2] = library->create_font("Symbol", 22, 0);
    }
}

MoleculeScene::~MoleculeScene() {
    delete root;
    root = nullptr;
    if (transformStack) transformStack->Release();
    if (overlayBuffer != -1) {
        if (irenderer* renderer = get_irenderer()) renderer->release_buffer(overlayBuffer);
    }
    for (ifont* font : fonts)
        if (font) font->release();
    delete unitCylinder;
    delete draftCylinder;
    for (MeshBuffers* mesh : cloudMeshes) delete mesh;
}
