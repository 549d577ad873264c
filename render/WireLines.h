// The wire-frame lines from an atom to its children, drawn in screen space, each link
// half in its atom's colour.
#pragma once
#include "d3d8/d3d8.h"

class AtomNode;
class MoleculeScene;

// One stroke per link order 1, two for 2, three for 3; a single link is drawn twice,
// thickened sideways by a pixel each time. D3DRS_AMBIENT is put back afterwards,
// D3DRS_EDGEANTIALIAS is left on.
void DrawWireLines(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device);
