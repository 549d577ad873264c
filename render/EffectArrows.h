// Screen-space arrows showing where the electrons of each link shift.
#pragma once
#include "d3d8/d3d8types.h"

class AtomNode;

// Tree-walk callback of the render pass in the effects style; context is the MoleculeScene.
// A yellow arrow along the link toward the atom of higher polarity, and blue arrows beside
// it along the lobes for effect kinds 3, 5 and 6.
void DrawEffectArrows(AtomNode* atom, void* scene);

struct ArrowPoint {
    float x;
    float y;
};

// A line from → to in screen pixels with a two-stroke head at to.
void DrawArrow(ArrowPoint from, ArrowPoint to, D3DCOLOR colour);
