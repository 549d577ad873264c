// What lies under the pointer: the nearest atom or link.
#pragma once

class AtomNode;
class MoleculeScene;

// The node under the pointer at (x, y) and its part (1 the atom, 2 the link to its
// parent), or null with part 0.
AtomNode* pickAt(MoleculeScene* scene, float x, float y, int& part);
