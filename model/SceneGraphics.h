// What the model and the file readers ask of the drawing side: a sphere of an atom's size,
// an atom's copies of the cloud meshes, and a view style applied to the whole molecule.
#pragma once

class AtomNode;
class IDirect3DDevice8;
class MoleculeScene;

class SceneGraphics {
public:
    virtual void makeSphere(IDirect3DDevice8* device, AtomNode* atom) = 0;
    virtual void selectClouds(AtomNode* atom, IDirect3DDevice8* device) = 0;
    virtual void setViewStyle(MoleculeScene* scene, int style) = 0;

protected:
    ~SceneGraphics() = default;
};
