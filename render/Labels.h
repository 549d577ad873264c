// Element, charge and link-length labels written next to the atoms after they are drawn.
#pragma once

class AtomNode;

// Tree-walk callback of the render pass; context is the MoleculeScene.
void DrawAtomLabels(AtomNode* atom, void* scene);
