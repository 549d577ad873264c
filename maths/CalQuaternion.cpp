// CalQuaternion members.
#include "CalQuaternion.h"

#include <cmath>

CalQuaternion::CalQuaternion(const CalVector& axis, float angle) noexcept {
    // A rotation multiplies by the quaternion twice, once conjugated, so each factor carries half
    // the angle.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(half);
}

CalQuaternion CalQuaternion::Normalize() noexcept {
    // In double, squares of floats neither overflow nor vanish, so the length is 0 only when all
    // four components are.
    const double dx = x, dy = y, dz = z, dw = w;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    if (len != 0.0) {
        x = static_cast<float>(dx / len);
        y = static_cast<float>(dy / len);
        z = static_cast<float>(dz / len);
        w = static_cast<float>(dw / len);
    }
    return *this;
}
