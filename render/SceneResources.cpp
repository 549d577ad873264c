/*
 * Creates the overlay buffer and the label fonts when the host can supply them, and gives back
 * everything the scene owns at the end. The cylinders and cloud meshes start null and are made
 * later, yet they are deleted here.
 */
#include "render/SceneResources.h"

#include <iterator>

#include "model/MoleculeScene.h"
#include "render/MeshBuffers.h"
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
    // Entries never made are null, which delete accepts; the others release their host buffers in
    // their destructor.
    for (MeshBuffers* mesh : cloudMeshes) delete mesh;
}

void SceneResources::atomGone(std::uint64_t meshKey) {
    atoms.drop(meshKey);
    // The items hold plain atom pointers, so the whole list is emptied; the next frame collects it
    // anew.
    drawItems.clear();
}

SceneResources* ResourcesOf(const MoleculeScene* scene) {
    // Every SceneGraphics is a SceneResources: the drawing side has no other.
    return scene ? static_cast<SceneResources*>(scene->graphics) : nullptr;
}

MeshBuffers* CloudEntry(const MoleculeScene* scene, int index) {
    const SceneResources* resources = ResourcesOf(scene);
    return resources && index >= 0 && index < int(std::size(resources->cloudMeshes)) ? resources->cloudMeshes[index]
                                                                                     : nullptr;
}
