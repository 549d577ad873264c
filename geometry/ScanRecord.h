// The running best of one torsion scan.
#pragma once

#include "maths/CalQuaternion.h"

class AtomNode;

struct ScanRecord {
    AtomNode* anchor = nullptr;   // root of the subtree whose atoms are measured
    CalQuaternion bestRotation;   // set from the atom before each scan
    float bestScore = 0.0f;
};
