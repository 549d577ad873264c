/*
 * Picks a scan's step count from directionCount and turns a step count into an angle.
 */
#include "geometry/ScanSteps.h"

#include "geometry/DirectionCount.h"

int scanStepCount(AtomNode* atom) {
    const int count = directionCount(atom);
    if (count == 1) return 4;
    if (count >= 2 && count <= 6) return 6;
    return 180;
}

float scanStepAngle(int steps) {
    // 360 / steps is an integer division, exact for 4, 6 and 180.
    return static_cast<float>(360 / steps * 0.017444445);
}
