// The charge mode and the charge change of the selected atoms.
#pragma once

class AtomNode;
class MoleculeScene;

// "setminuscharge" (mode 1), "setpluscharge" (mode 2), "setnocharge" (mode 0): stores the
// charge mode; modes 1 and 2 also move every selected atom's charge down or up by one,
// each atom exactly once, within -5..+5. The selection stays.
void setChargeMode(MoleculeScene* scene, int mode);

// One step of charge mode 1 (down) or 2 (up) on one atom, within -5..+5; other modes
// change nothing.
void stepCharge(AtomNode* atom, int mode);
