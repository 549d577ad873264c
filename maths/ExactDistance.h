// |a - b| with the arithmetic of the spread score: float differences, squares summed in
// double, the root rounded to float. |a - b| and |b - a| are the same bits, since the
// differences differ only in sign.
#pragma once

#include <cmath>

inline float exactDistance(float ax, float ay, float az, float bx, float by, float bz) {
    const double dx = ax - bx, dy = ay - by, dz = az - bz;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}
