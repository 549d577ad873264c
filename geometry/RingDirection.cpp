#include "geometry/RingDirection.h"

#include <cmath>

#include "maths/CalQuaternion.h"

namespace {

constexpr int FlatMode = -1;
constexpr int MirroredChairMode = -20;

struct Bend {
    float theta;  // in the ring plane, from +x towards +z
    float tilt;   // about +z, out of the ring plane
};

Bend fiveRingBend(int k) {
    if (k == 1) return {0.942f, 0.0f};
    if (k == 2 || k == 5) return {-1.2211111f, 0.6977778f};
    return {-1.2211111f, -0.6977778f};
}

// Any mode other than flat and mirrored is read as the plain chair.
Bend sixRingBend(int k, int mode) {
    if (mode == FlatMode) return {k == 1 ? 1.0466667f : -1.0466667f, 0.0f};
    Bend bend{-0.9983456f, -0.6977778f};
    if (k == 1) bend = {1.0466667f, 0.6977778f};
    else if (k == 3 || k == 5) bend.tilt = 0.6977778f;
    if (mode == MirroredChairMode) bend.tilt = -bend.tilt;
    return bend;
}

}  // namespace

CalVector polygonDirection(int n, bool fromStart) {
    const float turn = 6.28f / static_cast<float>(n);
    const float theta = fromStart ? (3.14f - turn) * 0.5f : -turn;
    return CalVector(std::cos(theta), 0.0f, std::sin(theta));
}

void ringDirection(CalVector& out, int size, int k, int mode) {
    if ((size != 5 && size != 6) || k < 1 || k > size) return;
    const Bend bend = size == 5 ? fiveRingBend(k) : sixRingBend(k, mode);
    out.set(std::cos(bend.theta), 0.0f, std::sin(bend.theta));
    out.normalize();
    out *= CalQuaternion(CalVector(0.0f, 0.0f, 1.0f), bend.tilt);
}
