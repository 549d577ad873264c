// CalQuaternion: the four-float quaternion value type of the system.
// Components x, y, z (vector part) and w (scalar part), in
// this order, which is also the order handed to the Direct3D utility library.
// A plain value: no heap, trivially copyable and destructible, standard
// layout, exactly four floats.
#pragma once

#include <type_traits>

#include "CalVector.h"

struct CalQuaternion {
    float x, y, z, w;

    // Identity rotation (0, 0, 0, 1).
    constexpr CalQuaternion() noexcept : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr CalQuaternion(float qx, float qy, float qz, float qw) noexcept
        : x(qx), y(qy), z(qz), w(qw) {}
    constexpr CalQuaternion(const CalQuaternion&) noexcept = default;
    // Rotation by angle (radians) about axis: (axis * sin(angle/2), cos(angle/2)).
    // The axis is not normalised here (callers pass unit vectors).
    CalQuaternion(const CalVector& axis, float angle) noexcept;

    constexpr CalQuaternion& operator=(const CalQuaternion&) noexcept = default;

    // this <- this * q (Hamilton product, this on the left).
    constexpr CalQuaternion& operator*=(const CalQuaternion& q) noexcept {
        const float nx = w * q.x + x * q.w + y * q.z - z * q.y;
        const float ny = w * q.y - x * q.z + y * q.w + z * q.x;
        const float nz = w * q.z + x * q.y - y * q.x + z * q.w;
        const float nw = w * q.w - x * q.x - y * q.y - z * q.z;
        x = nx;
        y = ny;
        z = nz;
        w = nw;
        return *this;
    }

    // (x, y, z, w) <- (-x, -y, -z, w), in place.
    constexpr void conjugate() noexcept {
        x = -x;
        y = -y;
        z = -z;
    }

    // Divides all four components by the quaternion's length in place and
    // returns a copy of the result. A zero quaternion is left
    // unchanged, so no NaN is ever produced.
    CalQuaternion Normalize() noexcept;
};

static_assert(sizeof(CalQuaternion) == 16, "CalQuaternion must be exactly four floats");
static_assert(std::is_standard_layout_v<CalQuaternion>);
static_assert(std::is_trivially_copyable_v<CalQuaternion>);
static_assert(std::is_trivially_destructible_v<CalQuaternion>);
