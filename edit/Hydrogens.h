// The plain hydrogens of an atom (element 0, a leaf; protons are not among them) and the
// room an addition makes by taking them away.
#pragma once
#include <vector>

class AtomNode;
class MoleculeScene;

bool isPlainHydrogen(const AtomNode* node);

// The atom's children that are plain hydrogens, in child order.
std::vector<AtomNode*> plainHydrogensOf(const AtomNode* atom);

// The automatic-hydrogen step before an addition of element with a link of that order:
// a heavy element on a plain hydrogen replaces it (its parent becomes the target), and a
// target without room gives up its plain hydrogens, last first, until the link fits. Each
// hydrogen goes as an ordinary deletion, and none goes when even all of them would not
// make room (nor for a proton). Returns the target the addition goes to.
AtomNode* makeRoomForAddition(MoleculeScene* scene, AtomNode* target, int element, int order);

// The same before a link-order change: both ends give up plain hydrogens, one at a time
// from the end with less room, until the order fits; none when it would not fit even so.
void makeRoomForLinkOrder(MoleculeScene* scene, AtomNode* node, int order);
