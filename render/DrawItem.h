// One atom to draw this frame, with its world matrix and its parent's.
#pragma once
#include "d3d8/d3dx8.h"

class AtomNode;

struct DrawItem {
    D3DXMATRIX world;
    D3DXMATRIX parentWorld;  // the scene transform for the root
    AtomNode* atom;
};
