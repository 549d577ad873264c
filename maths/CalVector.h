// CalVector: the three-float vector value type of the system.
//
// Follows the conventions of the Cal3D vector class and adds the members the
// system needs on top of it (lengthsq, getAngle, getNormal, transform, the
// constructor from a Direct3D vector). A plain value: no heap, trivially
// copyable and destructible, standard layout, exactly three floats.
#pragma once

#include <type_traits>

#include "d3d8/d3d8types.h"

struct CalQuaternion;

struct CalVector {
    float x, y, z;

    // (0, 0, 0).
    constexpr CalVector() noexcept : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr CalVector(float vx, float vy, float vz) noexcept : x(vx), y(vy), z(vz) {}
    constexpr CalVector(const CalVector&) noexcept = default;
    // Copy of a Direct3D three-float vector.
    constexpr CalVector(const D3DVECTOR& v) noexcept : x(v.x), y(v.y), z(v.z) {}  // NOLINT(google-explicit-constructor)

    constexpr CalVector& operator=(const CalVector&) noexcept = default;

    constexpr void set(float vx, float vy, float vz) noexcept {
        x = vx;
        y = vy;
        z = vz;
    }

    constexpr CalVector& operator+=(const CalVector& v) noexcept {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr CalVector& operator-=(const CalVector& v) noexcept {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr CalVector& operator*=(float f) noexcept {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    constexpr CalVector& operator/=(float f) noexcept {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }

    // Rotation in the vector convention: this <- vector part of
    // conj(q) * (x, y, z, 0) * q (Hamilton products). With
    // M = D3DXMatrixRotationQuaternion(q) this is v * transpose(M), i.e. the
    // inverse of the row-vector matrix rotation v * M. q is not normalised.
    CalVector& operator*=(const CalQuaternion& q) noexcept;

    // sqrt(x^2 + y^2 + z^2). Accumulated in double, so that tiny but nonzero
    // vectors do not underflow to length 0 and huge ones do not overflow;
    // the result is 0 exactly when all three components are zero.
    float length() const noexcept;
    // x^2 + y^2 + z^2 (in float).
    float lengthsq() const noexcept;

    // Divides the vector by its length in place and returns the former
    // length. A vector of length 0 is left exactly (0, 0, 0) (never NaN) and
    // 0 is returned.
    float normalize() noexcept;

    // Unsigned angle in [0, pi] between this and other: acos of
    // dot / (|this| |other|), the cosine limited to [-1, 1] first, so parallel
    // vectors give exactly 0 and opposite vectors pi. If either vector has
    // length 0 the result is 0.
    float getAngle(CalVector other) const noexcept;

    // The cross product this x other scaled to unit length; exactly
    // (0, 0, 0) when the cross product has length 0 (parallel or opposite
    // vectors, or a zero vector).
    CalVector getNormal(CalVector other) const noexcept;

    // Replaces this vector by its image as a point under m: the row vector
    // (x, y, z, 1) times m, first three components kept (no division by w;
    // only affine matrices are passed). Returns a copy of the new value.
    // A null m leaves the vector unchanged.
    CalVector transform(const D3DMATRIX* m) noexcept;
};

constexpr CalVector operator+(const CalVector& a, const CalVector& b) noexcept {
    return CalVector(a.x + b.x, a.y + b.y, a.z + b.z);
}
constexpr CalVector operator-(const CalVector& a, const CalVector& b) noexcept {
    return CalVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
constexpr CalVector operator*(const CalVector& v, float f) noexcept {
    return CalVector(v.x * f, v.y * f, v.z * f);
}
constexpr CalVector operator/(const CalVector& v, float f) noexcept {
    return CalVector(v.x / f, v.y / f, v.z / f);
}

static_assert(sizeof(CalVector) == 12, "CalVector must be exactly three floats");
static_assert(std::is_standard_layout_v<CalVector>);
static_assert(std::is_trivially_copyable_v<CalVector>);
static_assert(std::is_trivially_destructible_v<CalVector>);
