// What a click means in the edit modes: select, add, delete.
#pragma once
#include <cstdint>

#include "model/SceneModes.h"

class AtomNode;
class MoleculeScene;

// The node under the pointer as this frame's hover left it: the last node in pre-order
// whose atom or link is Current; else the hovered node, whose highlight is put back; null
// when there is none.
AtomNode* nodeUnderPointer(MoleculeScene* scene);

// "selectedatom": notes whether anything was under the pointer (the nothing-hovered
// setting), then, in the balls-and-sticks and full views only, selects (and, while links
// may be turned, makes the node the pivot), adds element to the node or grows an empty
// molecule (then "nocycle" 0), or deletes what is under the pointer.
void editClick(MoleculeScene* scene, int element);
