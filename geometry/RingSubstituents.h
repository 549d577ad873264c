// Placing the atoms that hang on ring atoms: in the ring plane on the outside bisector,
// or pairwise above and below the plane.
#pragma once

class AtomNode;
class MoleculeScene;

// Places atom as a substituent of its ring-atom parent, or orients the Start of a ring
// fused onto that parent (which then stands on the parent). A parent's only child is the
// ring continuation and stays where it is. An atom without a link order gets order 1.
void placeOnRing(MoleculeScene* scene, AtomNode* atom);

// placeOnRing for every child of ringAtom after the first.
void placeRingSubstituents(AtomNode* ringAtom);
