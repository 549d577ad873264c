// The host's question whether a ray in its scene hits the molecule.
#pragma once
#include "d3d8/d3d8types.h"

class MoleculeScene;

// The ray is sampled 100 direction lengths from its origin and picked on the screen
// there. On a hit the nearer of atom centre and link point goes to hit (scene space);
// an atom wins a tie. A miss without a camera or without atoms.
bool rayTest(MoleculeScene* scene, const D3DVECTOR& origin, const D3DVECTOR& direction, D3DVECTOR& hit);
