// What the model and the file readers ask of the drawing side: an atom's choice of cloud
// copies and their colours, a view style applied to the whole molecule, word that an atom
// is gone, and the buffer the link hit test locks. Meshes are the drawing side's own.
#pragma once
#include <cstdint>

class AtomNode;
class MoleculeScene;

class SceneGraphics {
public:
    virtual void selectClouds(AtomNode* atom) = 0;
    virtual void setViewStyle(MoleculeScene* scene, int style) = 0;
    virtual void colourClouds(MoleculeScene* scene, AtomNode* atom) = 0;
    virtual void atomGone(std::uint64_t meshKey) = 0;
    virtual int overlayBuffer() const = 0;

protected:
    ~SceneGraphics() = default;
};
