// The drawing side of one scene: every device object the scene is drawn with (the link
// cylinders, the cloud meshes, the hit-test overlay buffer, the fonts) and what it keeps
// for each atom. The plug-in object owns it next to the scene, which outlives it not.
#pragma once
#include <cstdint>
#include <vector>

#include "model/SceneGraphics.h"
#include "render/AtomMeshes.h"
#include "render/DrawItem.h"

class ifont;
class MoleculeScene;
struct MeshBuffers;

// What the model asks of it (SceneGraphics) is answered by DrawingSide, which is made as
// one of these: the cloud and view-style code it calls finds the resources through
// ResourcesOf.
class SceneResources : public SceneGraphics {
public:
    // Works without a host renderer or objects library: the overlay buffer is then -1 and
    // the fonts are null.
    SceneResources();
    SceneResources(const SceneResources&) = delete;
    SceneResources& operator=(const SceneResources&) = delete;
    virtual ~SceneResources();

    void atomGone(std::uint64_t meshKey) override;
    int overlayBuffer() const override { return overlay; }

    int overlay = -1;                     // 8 vertices of format 0x104, for the link hit test
    MeshBuffers* unitCylinder = nullptr;  // owned
    MeshBuffers* draftCylinder = nullptr;  // owned; made by the first draft frame
    MeshBuffers* cloudMeshes[9] = {};     // owned
    ifont* fonts[3] = {};                 // "Arial" 14, "Arial" 12, "Symbol" 22; owned
    ifont* currentFont = nullptr;
    AtomMeshes atoms;
    // This frame's atoms far to near. It keeps its storage between frames so that a steady
    // frame allocates nothing, and is emptied when an atom goes, so it never names one.
    std::vector<DrawItem> drawItems;
};

// The resources the scene is drawn with; null for a scene that has none.
SceneResources* ResourcesOf(const MoleculeScene* scene);

// The scene's cloud mesh of that entry; null for an empty entry, an entry out of range or
// a scene without resources.
MeshBuffers* CloudEntry(const MoleculeScene* scene, int index);
