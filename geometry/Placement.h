// Laying out the links of one parent from the direction templates.
#pragma once

class AtomNode;

// Re-places atom and all its siblings around their common parent, then gives the atom's
// link order 1 if it had none (reported through rebuildLink). An atom without a parent
// is never placed. Substituents of ring atoms are handed to the ring rule (placeOnRing).
void placeAtom(AtomNode* atom);
