// Where an atom is on the screen, for the host.
#pragma once

class MoleculeScene;

// "getatomkoords": for an index that names an atom, "returnAtomCoords" with the centre
// of its screen rectangle (whole pixels, sent as doubles). Nothing otherwise.
void reportAtomCoords(MoleculeScene* scene, int index);
