// What the model and the file readers ask of the drawing side: a sphere of an atom's size,
// an atom's copies of the cloud meshes and their colours, and a view style applied to the
// whole molecule.
#pragma once

class AtomNode;
class IDirect3DDevice8;
class MoleculeScene;

// The entry numbers of the scene's cloud meshes an atom's copies are made from, -1 for
// none, and the kind they are noted as.
struct CloudChoice {
    int tag = 0;
    int own = -1;
    int parentSide = -1;
};

class SceneGraphics {
public:
    virtual void makeSphere(IDirect3DDevice8* device, AtomNode* atom) = 0;
    virtual void selectClouds(AtomNode* atom, IDirect3DDevice8* device) = 0;
    virtual void setViewStyle(MoleculeScene* scene, int style) = 0;
    virtual CloudChoice chooseClouds(int ownBlock, int parentBlock, int crossClouds) = 0;
    virtual void colourClouds(MoleculeScene* scene, AtomNode* atom) = 0;

protected:
    ~SceneGraphics() = default;
};
