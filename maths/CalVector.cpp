// CalVector members.
#include "CalVector.h"

#include <algorithm>
#include <cmath>

#include "CalQuaternion.h"

CalVector& CalVector::operator*=(const CalQuaternion& q) noexcept {
    // conj(q) * (v, 0) * q, vector part kept.
    CalQuaternion t(-q.x, -q.y, -q.z, q.w);
    t *= CalQuaternion(x, y, z, 0.0f);
    t *= q;
    x = t.x;
    y = t.y;
    z = t.z;
    return *this;
}

float CalVector::length() const noexcept {
    const double dx = x, dy = y, dz = z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

float CalVector::lengthsq() const noexcept {
    return x * x + y * y + z * z;
}

float CalVector::normalize() noexcept {
    const float len = length();
    if (len == 0.0f) {
        // All three components are (signed) zeros: keep the vector exactly
        // zero instead of producing 0/0 = NaN.
        return 0.0f;
    }
    x /= len;
    y /= len;
    z /= len;
    return len;
}

float CalVector::getAngle(CalVector other) const noexcept {
    const double ax = x, ay = y, az = z;
    const double bx = other.x, by = other.y, bz = other.z;
    const double lenProduct =
        std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz);
    if (lenProduct == 0.0) {
        return 0.0f;  // undefined angle with a zero vector; no caller passes one
    }
    double c = (ax * bx + ay * by + az * bz) / lenProduct;
    // Limit the cosine so rounding can never push acos out of its domain.
    c = std::clamp(c, -1.0, 1.0);
    return static_cast<float>(std::acos(c));
}

CalVector CalVector::getNormal(CalVector other) const noexcept {
    // Float products are exact in double, so the double cross product is zero
    // exactly when the two float vectors are exactly parallel or opposite.
    const double ax = x, ay = y, az = z;
    const double bx = other.x, by = other.y, bz = other.z;
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (len == 0.0) {
        return CalVector(0.0f, 0.0f, 0.0f);
    }
    return CalVector(static_cast<float>(cx / len), static_cast<float>(cy / len),
                     static_cast<float>(cz / len));
}

CalVector CalVector::transform(const D3DMATRIX* m) noexcept {
    if (m == nullptr) {
        return *this;
    }
    const float px = x, py = y, pz = z;
    x = px * m->_11 + py * m->_21 + pz * m->_31 + m->_41;
    y = px * m->_12 + py * m->_22 + pz * m->_32 + m->_42;
    z = px * m->_13 + py * m->_23 + pz * m->_33 + m->_43;
    return *this;
}
