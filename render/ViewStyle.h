// How the molecule is shown (the styles of model/ViewStyles.h), and the effect kind of each
// link.
#pragma once

class AtomNode;
class MoleculeScene;

// Stores the style. Entering a cloud style (any cloud bit) recomputes every atom's
// effect kind and recolours the clouds; every style refits the link lengths (the full
// model has its own) and refreshes the world positions.
void SetViewStyle(MoleculeScene* scene, int value);

// Whether the atom takes part in a link of order 2 or more (rings seen across fused rings).
bool inMultipleLink(AtomNode* atom);

// Effect kind of the atom's link to its parent: 0 none, 3 a single link between
// conjugated parts, 5 a multiple link whose electrons shift toward the parent, 6 toward
// the atom. Recomputes the branch heights of the whole tree on the way.
int EffectKind(AtomNode* atom);
