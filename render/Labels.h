// Element, charge and link-length labels written next to the atoms after they are drawn.
#pragma once

class AtomNode;

// Tree-walk callback of the render pass; context is the MoleculeScene. Each label shows when
// the scene's label flag (2 names, 4 charges, 8 link lengths) is set or the atom's own
// setting is 1; a length label shown by the atom's setting is framed.
void DrawAtomLabels(AtomNode* atom, void* scene);
