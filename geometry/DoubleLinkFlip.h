// Building double links with their substituents on the sides asked for, through what the
// optimiser already honours: the flipped byte (a half turn about the link) and the placed
// rotation it starts a double link from.
#pragma once
#include <vector>

class AtomNode;
class MoleculeScene;

// The double link a=b, a neighbour x of a and y of b, and whether x and y stand trans.
struct DoubleLinkSide {
    AtomNode* a = nullptr;
    AtomNode* b = nullptr;
    AtomNode* x = nullptr;
    AtomNode* y = nullptr;
    bool trans = true;
};

// Whether x and y stand on opposite sides of the link now; false also where the four lie in
// a line (known then false).
bool standsTrans(const DoubleLinkSide& link, bool& known);

// Marks the child of each link that stands the wrong way flipped (or, for a ring hung on a
// chain atom by the link, that atom) and optimises the molecule again, which turns the link
// over. Only chain atoms whose byte turns no other link are marked (a flipped ring is a
// mirrored one). Links still the wrong way then get a half turn of their child's placed
// rotation (baseRotation), and the molecule is optimised again. A change that did not help
// is taken back. Returns the number of links left the wrong way.
int setDoubleLinkSides(MoleculeScene* scene, const std::vector<DoubleLinkSide>& links);
