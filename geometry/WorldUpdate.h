// World positions and rotations of the atoms, from the tree of local offsets and
// rotations, on the scene's matrix stack.
#pragma once

class AtomNode;
class MoleculeScene;

// Recomputes worldPosition and worldRotation of node and everything below it. The caller
// provides the outer Push, LoadIdentity and Pop (see refreshWorld). A null node, or a
// scene without a matrix stack, does nothing.
void updateWorld(MoleculeScene* scene, AtomNode* node);

// The whole molecule in its own space: Push, LoadIdentity, updateWorld(root), Pop.
void refreshWorld(MoleculeScene* scene);
