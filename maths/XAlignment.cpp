// The x-alignment rotation.
#include "XAlignment.h"

CalQuaternion xAlignmentRotation(const CalVector& d) {
    const CalVector xAxis(1.0f, 0.0f, 0.0f);
    CalVector axis = xAxis.getNormal(d);
    axis.normalize();
    // A d along the x axis gives no cross product; any axis perpendicular to x would serve for the
    // half-turn.
    if (axis.length() == 0.0f) {
        axis = CalVector(0.0f, 1.0f, 0.0f);
    }
    const float angle = xAxis.getAngle(d);
    CalQuaternion q(axis, angle);
    q.Normalize();
    return q;
}
