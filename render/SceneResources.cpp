#include "render/SceneResources.h"

#include "model/MoleculeScene.h"
#include "render/CloudColours.h"
#include "render/CloudMeshes.h"
#include "render/ViewStyle.h"
#include "vireo/Vireo.h"

SceneResources::SceneResources() {
    if (irenderer* renderer = get_irenderer()) overlay = renderer->create_buffer(8, 0x104, 0, 2);
    if (iobjectslibrary* library = get_iobjslib()) {
        fonts[0] = library->create_font("Arial", 14, 0);
        fonts[1] = library->create_font("Arial", 12, 0);
        fonts[2] = library->create_font("Symbol", 22, 0);
    }
}

SceneResources::~SceneResources() {
    if (overlay != -1) {
        if (irenderer* renderer = get_irenderer()) renderer->release_buffer(overlay);
    }
    for (ifont* font : fonts)
        if (font) font->release();
    delete unitCylinder;
    delete draftCylinder;
    for (MeshBuffers* mesh : cloudMeshes) delete mesh;
}

void SceneResources::selectClouds(AtomNode* atom) { SelectCloudMeshes(atom); }

void SceneResources::setViewStyle(MoleculeScene* scene, int style) { SetViewStyle(scene, style); }

void SceneResources::colourClouds(MoleculeScene* scene, AtomNode* atom) { ColourClouds(scene, atom); }

void SceneResources::atomGone(std::uint64_t meshKey) {
    atoms.drop(meshKey);
    drawItems.clear();
}

SceneResources* ResourcesOf(const MoleculeScene* scene) {
    // Every SceneGraphics is a SceneResources: the drawing side has no other.
    return scene ? static_cast<SceneResources*>(scene->graphics) : nullptr;
}
