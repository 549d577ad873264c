// One draw item: the atom and what the view style shows with it.
#pragma once
#include "d3d8/d3dx8.h"

class AtomNode;
class MoleculeScene;

// Balls and sticks: sphere and stick link, with the deletion preview; wire frame: the lines
// to the children; cloud styles (the wire bit with any cloud bit): the clouds; full model:
// the sphere alone; anything else: nothing. Marker atoms and nodes standing for another
// atom have no sphere.
void DrawAtom(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device, const D3DXMATRIX& world);
