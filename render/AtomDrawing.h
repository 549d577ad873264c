// One draw item: the atom and what the view style shows with it.
#pragma once
#include "d3d8/d3dx8.h"

class AtomNode;
class MoleculeScene;

// Balls and sticks (2): sphere and stick link, with the deletion preview; wire frame (1):
// the lines to the children; cloud styles (bit 1 with any of 0x38): the clouds; full
// model (4): the sphere alone; anything else: nothing. Marker atoms (element 41) and
// nodes standing for another atom have no sphere.
void DrawAtom(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device, const D3DXMATRIX& world);
