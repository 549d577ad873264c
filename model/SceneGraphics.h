// What the model asks of the drawing side when an atom is made or changes element: a sphere
// of the atom's size and its copies of the cloud meshes.
#pragma once

class IDirect3DDevice8;
class AtomNode;

class AtomGraphics {
public:
    virtual void makeSphere(IDirect3DDevice8* device, AtomNode* atom) = 0;
    virtual void selectClouds(AtomNode* atom, IDirect3DDevice8* device) = 0;

protected:
    ~AtomGraphics() = default;
};
