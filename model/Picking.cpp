#include "model/Picking.h"

// Nothing is pickable until the atom and link hit tests exist.
AtomNode* pickAt(MoleculeScene*, float, float, int& part) {
    part = 0;
    return nullptr;
}
