// The "addatom" command: element `element` on the atom with index `target`, or, with
// target -1, as the add-mode click on empty space does it.
#pragma once

class MoleculeScene;

// Runs in add mode and, if the wire frame is shown, in balls and sticks; both are restored
// afterwards. Every highlight is cleared before and after.
void addAtomCommand(MoleculeScene* scene, int target, int element);
