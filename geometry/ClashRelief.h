// Moving apart what placement and the optimiser left on top of each other in a built
// molecule: atoms too close to an atom they are not bonded to, and bond angles under 60
// degrees outside three- and four-rings. It runs after imports and for "relieve", never
// inside the other edits.
#pragma once

class MoleculeScene;

// Bends substituents (an atom's children off its rings, with all below them) into the free
// directions where an angle at their parent is too sharp, then turns single links (chains,
// and rings hung by a link) in steps of 30 degrees, each time the turn that takes the
// closest atoms furthest apart, until no fault is left or no turn helps. Hand-turned links
// stay. A molecule with no pair of atoms closer than a C-H link (in the model's lengths)
// and no angle under 61 degrees is left alone. Returns the number of such faults left.
int relieveClashes(MoleculeScene* scene);

// The faults relieveClashes looks for, counted without changing anything.
int countClashes(MoleculeScene* scene);
