// Tests of the vector and quaternion value types, fullTurnAngle and the
// x-alignment rotation.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "d3d8/d3d8types.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "maths/FullTurnAngle.h"
#include "maths/XAlignment.h"

namespace {

// Absolute tolerance for results of about unit size. Tests that rotate vectors with components up
// to 10 pass 1e-4 or 1e-3 instead, because float rounding error grows with the values.
constexpr float kTol = 1e-5f;
// True pi, for the expected angles of vectors and quaternions. The fullTurnAngle tests spell out
// 3.141629 instead, and kPi can't replace it in their exact comparisons.
constexpr double kPi = 3.14159265358979323846;

using Mat3 = std::array<std::array<float, 3>, 3>;

// Row-vector rotation matrix of a unit quaternion, as
// D3DXMatrixRotationQuaternion defines it (p' = p * M).
Mat3 matrixOf(const CalQuaternion& q) {
    // Needs a unit q, since the diagonal terms 1 - 2 * (...) assume a squared length of 1. For a
    // quarter turn about z, q is (0, 0, 0.7071, 0.7071) and the first row becomes (0, 2zw, 0) =
    // (0, 1, 0), so +x goes to +y.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return Mat3{{
        {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
        {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
        {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)},
    }};
}

CalVector rowTimes(const CalVector& p, const Mat3& m) {
    return CalVector(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0],
                     p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
                     p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]);
}

// Rows of a times columns of b. With row vectors the left factor acts first: rowTimes(p, mul(a,
// b)) turns p by a and then by b.
Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return r;
}

// For a pure rotation matrix the transpose is also the inverse, which the convention tests use to
// turn a vector back.
Mat3 transposed(const Mat3& m) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    return r;
}

// Works on a copy because *= overwrites its left operand. The order matters: a stays on the left,
// so swapping the arguments gives a different product.
CalQuaternion hamilton(const CalQuaternion& a, const CalQuaternion& b) {
    CalQuaternion r = a;
    r *= b;
    return r;
}

// Takes v by value, so the in-place *= changes the copy and the caller can still compare with its
// own vector.
CalVector rotated(CalVector v, const CalQuaternion& q) {
    v *= q;
    return v;
}

// Compares without tolerance. Negative zero equals zero here and passes, while NaN fails; a test
// that cares about the sign of zero has to use signbit as well.
bool isExactZero(const CalVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A macro rather than a function, so that a failure is reported at the line of the test. Each
// argument is evaluated once into a local, and do/while makes the whole a single statement. A
// tolerance of 0 asks for equal components.
#define EXPECT_VEC_NEAR(a, b, tol)          \
    do {                                    \
        const CalVector va_ = (a);          \
        const CalVector vb_ = (b);          \
        EXPECT_NEAR(va_.x, vb_.x, (tol));   \
        EXPECT_NEAR(va_.y, vb_.y, (tol));   \
        EXPECT_NEAR(va_.z, vb_.z, (tol));   \
    } while (0)

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Expected values must therefore have the right overall sign.
#define EXPECT_QUAT_NEAR(a, b, tol)         \
    do {                                    \
        const CalQuaternion qa_ = (a);      \
        const CalQuaternion qb_ = (b);      \
        EXPECT_NEAR(qa_.x, qb_.x, (tol));   \
        EXPECT_NEAR(qa_.y, qb_.y, (tol));   \
        EXPECT_NEAR(qa_.z, qb_.z, (tol));   \
        EXPECT_NEAR(qa_.w, qb_.w, (tol));   \
    } while (0)

// The loop variables carry a trailing underscore so that they don't capture an i or j used in the
// caller's arguments.
#define EXPECT_MAT_NEAR(a, b, tol)                                  \
    do {                                                            \
        const Mat3 ma_ = (a);                                       \
        const Mat3 mb_ = (b);                                       \
        for (int i_ = 0; i_ < 3; ++i_)                              \
            for (int j_ = 0; j_ < 3; ++j_)                          \
                EXPECT_NEAR(ma_[i_][j_], mb_[i_][j_], (tol))        \
                    << "at (" << i_ << "," << j_ << ")";            \
    } while (0)

// A reproducible supply of random unit quaternions and vectors.
struct Random {
    // The fixed seed makes each run repeat the same sequence. Every test creates its own Random,
    // so its inputs don't depend on which tests ran before it.
    std::mt19937 gen{12345u};
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};

    // The three draws are function arguments, whose evaluation order C++ leaves open, so compilers
    // may assign them to x, y and z differently. Tests should rely on the range of -10 to 10, not
    // on particular values.
    CalVector vector() { return CalVector(u(gen) * 10, u(gen) * 10, u(gen) * 10); }
    CalQuaternion unitQuaternion() {
        // Four independent draws scaled to length 1. This reaches all sign combinations but is not
        // an even spread over rotations, which these tests don't need.
        CalQuaternion q(u(gen), u(gen), u(gen), u(gen));
        q.Normalize();
        return q;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Value-type properties

TEST(ValueTypes, LayoutAndTriviality) {
    // These checks run at compile time, so a changed layout stops the build instead of failing a
    // test. An added member or a virtual function would break the size.
    static_assert(sizeof(CalVector) == 12);
    static_assert(sizeof(CalQuaternion) == 16);
    // Standard layout is also what makes the offsetof checks below well defined.
    static_assert(std::is_standard_layout_v<CalVector>);
    static_assert(std::is_standard_layout_v<CalQuaternion>);
    static_assert(std::is_trivially_copyable_v<CalVector>);
    static_assert(std::is_trivially_copyable_v<CalQuaternion>);
    static_assert(std::is_trivially_destructible_v<CalVector>);
    static_assert(std::is_trivially_destructible_v<CalQuaternion>);
    static_assert(offsetof(CalVector, x) == 0 && offsetof(CalVector, y) == 4 &&
                  offsetof(CalVector, z) == 8);
    static_assert(offsetof(CalQuaternion, x) == 0 && offsetof(CalQuaternion, y) == 4 &&
                  offsetof(CalQuaternion, z) == 8 && offsetof(CalQuaternion, w) == 12);
    SUCCEED();
}

// ---------------------------------------------------------------------------
// CalVector basics

TEST(CalVector, Constructors) {
    // Other tests write CalVector() for the zero vector and depend on these zeros.
    CalVector d;
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);

    CalVector v(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);

    CalVector c(v);
    EXPECT_EQ(c.x, 1.5f);
    EXPECT_EQ(c.y, -2.0f);
    EXPECT_EQ(c.z, 3.25f);

    D3DVECTOR dv{4.0f, 5.0f, -6.0f};
    CalVector fromD3d(dv);
    EXPECT_EQ(fromD3d.x, 4.0f);
    EXPECT_EQ(fromD3d.y, 5.0f);
    EXPECT_EQ(fromD3d.z, -6.0f);
}

TEST(CalVector, SetAndAssign) {
    CalVector v;
    v.set(7.0f, 8.0f, 9.0f);
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.z, 9.0f);
    CalVector w;
    w = v;
    EXPECT_EQ(w.x, 7.0f);
    EXPECT_EQ(w.y, 8.0f);
    EXPECT_EQ(w.z, 9.0f);
}

TEST(CalVector, CompoundArithmetic) {
    // One vector runs through all four operators, so each check builds on the one before and the
    // last step returns to the starting value. All the expected values are exact in float, which
    // allows a tolerance of 0.
    CalVector v(1.0f, 2.0f, 3.0f);
    v += CalVector(10.0f, 20.0f, 30.0f);
    EXPECT_VEC_NEAR(v, CalVector(11.0f, 22.0f, 33.0f), 0.0f);
    v -= CalVector(1.0f, 2.0f, 3.0f);
    EXPECT_VEC_NEAR(v, CalVector(10.0f, 20.0f, 30.0f), 0.0f);
    v *= 0.5f;
    EXPECT_VEC_NEAR(v, CalVector(5.0f, 10.0f, 15.0f), 0.0f);
    v /= 5.0f;
    EXPECT_VEC_NEAR(v, CalVector(1.0f, 2.0f, 3.0f), 0.0f);
}

TEST(CalVector, FreeOperators) {
    const CalVector a(1.0f, 2.0f, 3.0f);
    const CalVector b(4.0f, -5.0f, 6.0f);
    EXPECT_VEC_NEAR(a + b, CalVector(5.0f, -3.0f, 9.0f), 0.0f);
    EXPECT_VEC_NEAR(a - b, CalVector(-3.0f, 7.0f, -3.0f), 0.0f);
    EXPECT_VEC_NEAR(a * 2.0f, CalVector(2.0f, 4.0f, 6.0f), 0.0f);
    EXPECT_VEC_NEAR(b / 2.0f, CalVector(2.0f, -2.5f, 3.0f), 0.0f);
    // Operands are untouched.
    EXPECT_VEC_NEAR(a, CalVector(1.0f, 2.0f, 3.0f), 0.0f);
}

TEST(CalVector, LengthAndLengthSq) {
    // 9 + 16 + 144 = 169, the square of 13, so neither expected value needs rounding.
    const CalVector v(3.0f, 4.0f, 12.0f);
    EXPECT_FLOAT_EQ(v.length(), 13.0f);
    EXPECT_FLOAT_EQ(v.lengthsq(), 169.0f);
    EXPECT_EQ(CalVector().length(), 0.0f);
    EXPECT_EQ(CalVector().lengthsq(), 0.0f);
    // Tiny but nonzero vectors do not report length 0.
    EXPECT_GT(CalVector(1e-30f, 0.0f, 0.0f).length(), 0.0f);
}

TEST(CalVector, NormalizeReturnsFormerLength) {
    CalVector v(0.0f, 3.0f, 4.0f);
    // One call yields two results: the old length, sqrt(9 + 16) = 5, as the return value, and the
    // unit vector in v itself.
    const float former = v.normalize();
    EXPECT_FLOAT_EQ(former, 5.0f);
    EXPECT_VEC_NEAR(v, CalVector(0.0f, 0.6f, 0.8f), kTol);
    EXPECT_NEAR(v.length(), 1.0f, kTol);
}

TEST(CalVector, NormalizeZeroStaysExactlyZero) {
    CalVector v;
    // Dividing by a length of 0 would give 0/0, which is NaN. The vector has to stay as it is, and
    // the returned 0 tells the caller that there was no direction.
    const float former = v.normalize();
    EXPECT_EQ(former, 0.0f);
    EXPECT_TRUE(isExactZero(v));
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    // Callers detect the case by testing length() against 0.
    EXPECT_EQ(v.length(), 0.0f);

    // The sign of a zero component must not make the vector look nonzero. Either sign is accepted
    // in the result.
    CalVector negZero(-0.0f, 0.0f, -0.0f);
    EXPECT_EQ(negZero.normalize(), 0.0f);
    EXPECT_TRUE(isExactZero(negZero));
}

TEST(CalVector, NormalizeTinyVectorIsUnit) {
    // The square of 1e-30 is 1e-60, far below the smallest positive float of about 1e-45. A length
    // worked out purely in float would come out as 0, and this vector would be taken for the zero
    // vector.
    CalVector v(1e-30f, 0.0f, 0.0f);
    v.normalize();
    EXPECT_FALSE(std::isnan(v.x));
    EXPECT_NEAR(v.x, 1.0f, kTol);
}

// ---------------------------------------------------------------------------
// getAngle

TEST(CalVector, GetAngleParallelIsExactlyZero) {
    // The cosine is 2 / (1 * 2) = 1, whose arc cosine is exactly 0, so the test asks for equality.
    EXPECT_EQ(CalVector(1, 0, 0).getAngle(CalVector(2, 0, 0)), 0.0f);
}

TEST(CalVector, GetAngleOppositeIsPi) {
    EXPECT_FLOAT_EQ(CalVector(1, 0, 0).getAngle(CalVector(-3, 0, 0)), static_cast<float>(kPi));
}

TEST(CalVector, GetAngleGeneral) {
    // Lengths must not affect the result, hence the 5. The angle is unsigned and goes no further
    // than pi, unlike fullTurnAngle, which covers the whole circle.
    EXPECT_FLOAT_EQ(CalVector(1, 0, 0).getAngle(CalVector(0, 5, 0)), static_cast<float>(kPi / 2));
    EXPECT_FLOAT_EQ(CalVector(1, 0, 0).getAngle(CalVector(1, 1, 0)), static_cast<float>(kPi / 4));
    EXPECT_FLOAT_EQ(CalVector(1, 0, 0).getAngle(CalVector(-1, 1, 0)),
                    static_cast<float>(3 * kPi / 4));
    // Symmetric.
    const CalVector a(0.3f, -1.2f, 2.0f), b(-4.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(a.getAngle(b), b.getAngle(a));
}

TEST(CalVector, GetAngleNeverNaNForNearlyParallel) {
    Random r;
    for (int i = 0; i < 2000; ++i) {
        const CalVector v = r.vector();
        // A zero vector gives 0 for every k, which would fail the check for pi when k is negative.
        if (v.length() == 0.0f) continue;
        for (float k : {1.0f, 3.0f, 0.1f, 7.3f, -1.0f, -0.37f, -11.0f}) {
            // Rounding can push the cosine of v and v * k slightly past 1 or -1, where acos
            // returns NaN. The tolerance is wide because acos is steep there: a cosine too small
            // by 6e-8 already gives an angle of about 3.5e-4.
            const float a = v.getAngle(v * k);
            ASSERT_FALSE(std::isnan(a));
            ASSERT_GE(a, 0.0f);
            ASSERT_LE(a, static_cast<float>(kPi));
            if (k > 0)
                ASSERT_NEAR(a, 0.0f, 1e-3f);
            else
                ASSERT_NEAR(a, static_cast<float>(kPi), 1e-3f);
        }
    }
}

TEST(CalVector, GetAngleWithZeroVectorIsZero) {
    // Our choice: a zero-length vector gives 0.
    EXPECT_EQ(CalVector(1, 0, 0).getAngle(CalVector()), 0.0f);
    // Tried on the other side too. The cosine would be 0/0, so the result is a convention, and a
    // caller can't tell it from the 0 of parallel vectors without testing the lengths.
    EXPECT_EQ(CalVector().getAngle(CalVector(0, 1, 0)), 0.0f);
}

// ---------------------------------------------------------------------------
// getNormal

TEST(CalVector, GetNormalIsUnitCross) {
    // x cross 5y is 5z, scaled to +z. Swapping the operands flips the sign, and the last two cases
    // go on through the cycle y, z, x so that each component is checked.
    EXPECT_VEC_NEAR(CalVector(1, 0, 0).getNormal(CalVector(0, 5, 0)), CalVector(0, 0, 1), 0.0f);
    EXPECT_VEC_NEAR(CalVector(0, 5, 0).getNormal(CalVector(1, 0, 0)), CalVector(0, 0, -1), 0.0f);
    EXPECT_VEC_NEAR(CalVector(0, 2, 0).getNormal(CalVector(0, 0, 3)), CalVector(1, 0, 0), 0.0f);
    EXPECT_VEC_NEAR(CalVector(0, 0, 2).getNormal(CalVector(3, 0, 0)), CalVector(0, 1, 0), 0.0f);

    const CalVector a(1, 2, 3), b(-2, 0.5f, 4);
    // Here the cross product is (6.5, -10, 4.5) with a length of about 12.75, so all three
    // components take part and the division by the length is inexact.
    const CalVector n = a.getNormal(b);
    EXPECT_NEAR(n.length(), 1.0f, kTol);
    // Cross product formula: (ay bz - az by, az bx - ax bz, ax by - ay bx).
    CalVector c(2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f - 2 * -2);
    c.normalize();
    EXPECT_VEC_NEAR(n, c, kTol);
}

TEST(CalVector, GetNormalParallelOrOppositeIsExactZero) {
    // Parallel vectors have a zero cross product and so no normal. For (1, 2, 3) and (2, 4, 6) the
    // terms are 12 - 12, 6 - 6 and 4 - 4, which cancel exactly in float. The result must be the
    // zero vector, not a normalised rounding error.
    EXPECT_TRUE(isExactZero(CalVector(1, 0, 0).getNormal(CalVector(-3, 0, 0))));
    EXPECT_TRUE(isExactZero(CalVector(1, 0, 0).getNormal(CalVector(2, 0, 0))));
    EXPECT_TRUE(isExactZero(CalVector(1, 2, 3).getNormal(CalVector(2, 4, 6))));
    EXPECT_TRUE(isExactZero(CalVector(1, 2, 3).getNormal(CalVector(-0.5f, -1, -1.5f))));
    EXPECT_TRUE(isExactZero(CalVector(1, 2, 3).getNormal(CalVector())));
    EXPECT_TRUE(isExactZero(CalVector().getNormal(CalVector())));
    const CalVector n = CalVector(1, 0, 0).getNormal(CalVector(-3, 0, 0));
    // The raw y term would be 0 * -3 - 1 * 0, that is -0 - 0, which is -0 in floating point.
    // isExactZero doesn't notice that sign, so it is checked here.
    EXPECT_FALSE(std::signbit(n.x) || std::signbit(n.y) || std::signbit(n.z));
}

// ---------------------------------------------------------------------------
// transform

namespace {
// Puts the rotation in the upper left 3x3 block and the translation in the fourth row, where row
// vectors need it. The last column is (0, 0, 0, 1).
D3DMATRIX affine(const Mat3& r, const CalVector& t) {
    D3DMATRIX m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[i][j] = r[i][j];
        m.m[i][3] = 0.0f;
    }
    m.m[3][0] = t.x;
    m.m[3][1] = t.y;
    m.m[3][2] = t.z;
    m.m[3][3] = 1.0f;
    return m;
}
}  // namespace

TEST(CalVector, TransformOfOriginIsTranslationRow) {
    const Mat3 r = matrixOf(CalQuaternion(CalVector(0, 0, 1), 0.7f));
    const D3DMATRIX m = affine(r, CalVector(3.5f, -2.0f, 10.0f));
    CalVector v;
    // For the origin the rotation adds nothing, so exactly the translation row must come out. The
    // call both changes v and returns the result, and the two are compared.
    const CalVector ret = v.transform(&m);
    EXPECT_VEC_NEAR(v, CalVector(3.5f, -2.0f, 10.0f), 0.0f);
    EXPECT_VEC_NEAR(ret, v, 0.0f);
}

TEST(CalVector, TransformIsRowVectorTimesMatrix) {
    D3DMATRIX m{};
    float k = 1.0f;
    // Numbers the cells 1 to 12 row by row; the fourth column is cleared below. This leaves the
    // rows (1, 2, 3), (5, 6, 7) and (9, 10, 11), which are not symmetric, so mixing up rows and
    // columns would show. The expected x is 1 + 10 + 27 + 100 = 138, with y = 244 and z = 350.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = k++;
    m._41 = 100.0f;
    m._42 = 200.0f;
    m._43 = 300.0f;
    m._44 = 1.0f;
    m._14 = m._24 = m._34 = 0.0f;
    CalVector v(1.0f, 2.0f, 3.0f);
    const CalVector ret = v.transform(&m);
    // (1,2,3,1) * m: column j = 1*m[0][j] + 2*m[1][j] + 3*m[2][j] + m[3][j]
    const CalVector expected(1 * m._11 + 2 * m._21 + 3 * m._31 + m._41,
                             1 * m._12 + 2 * m._22 + 3 * m._32 + m._42,
                             1 * m._13 + 2 * m._23 + 3 * m._33 + m._43);
    EXPECT_VEC_NEAR(v, expected, 0.0f);
    EXPECT_VEC_NEAR(ret, expected, 0.0f);
}

TEST(CalVector, TransformRotationMatchesRowTimes) {
    Random r;
    for (int i = 0; i < 50; ++i) {
        const Mat3 rot = matrixOf(r.unitQuaternion());
        const CalVector t = r.vector();
        const D3DMATRIX m = affine(rot, t);
        const CalVector p = r.vector();
        // transform overwrites its vector, and p is still needed for the expected value.
        CalVector v = p;
        v.transform(&m);
        EXPECT_VEC_NEAR(v, rowTimes(p, rot) + t, 1e-4f);
    }
}

// ---------------------------------------------------------------------------
// CalQuaternion basics

TEST(CalQuaternion, DefaultIsIdentity) {
    CalQuaternion q;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    CalVector v(1.0f, -2.0f, 3.0f);
    v *= q;
    EXPECT_VEC_NEAR(v, CalVector(1.0f, -2.0f, 3.0f), 0.0f);
}

TEST(CalQuaternion, ComponentConstructorAndCopy) {
    CalQuaternion q(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
    EXPECT_EQ(q.z, 3.0f);
    EXPECT_EQ(q.w, 4.0f);
    CalQuaternion c(q);
    CalQuaternion a;
    a = q;
    EXPECT_QUAT_NEAR(c, q, 0.0f);
    EXPECT_QUAT_NEAR(a, q, 0.0f);
}

TEST(CalQuaternion, AxisAngleConstructor) {
    // The constructor uses half the angle: the axis times sin(angle / 2) in x, y, z and cos(angle
    // / 2) in w. A quarter turn gives sin and cos of pi/4, 0.7071068 each.
    const CalQuaternion q(CalVector(0, 0, 1), static_cast<float>(kPi / 2));
    EXPECT_QUAT_NEAR(q, CalQuaternion(0, 0, 0.7071068f, 0.7071068f), 1e-6f);
    const CalQuaternion r(CalVector(1, 0, 0), 1.0f);
    EXPECT_QUAT_NEAR(r, CalQuaternion(std::sin(0.5f), 0, 0, std::cos(0.5f)), 1e-7f);
    // The axis is not normalised by the constructor.
    const CalQuaternion s(CalVector(0, 2, 0), static_cast<float>(kPi));
    // The axis has length 2, so y is 2 * sin(pi / 2) = 2 and the quaternion is not unit. A caller
    // that wants a pure rotation must pass a unit axis.
    EXPECT_NEAR(s.y, 2.0f, 1e-6f);
    EXPECT_NEAR(s.w, 0.0f, 1e-6f);
}

TEST(CalQuaternion, HamiltonProductThisOnTheLeft) {
    const CalQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
    EXPECT_QUAT_NEAR(hamilton(i, j), k, 0.0f);                           // ij = k
    EXPECT_QUAT_NEAR(hamilton(j, i), CalQuaternion(0, 0, -1, 0), 0.0f);  // ji = -k
    EXPECT_QUAT_NEAR(hamilton(j, k), i, 0.0f);                           // jk = i
    EXPECT_QUAT_NEAR(hamilton(k, i), j, 0.0f);                           // ki = j
    EXPECT_QUAT_NEAR(hamilton(i, i), CalQuaternion(0, 0, 0, -1), 0.0f);  // i^2 = -1

    const CalQuaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
    // Traced for x: 4 * 5 + 1 * 8 + 2 * 7 - 3 * 6 = 24. No factor is a unit quaternion, so this
    // also shows that *= does not normalise its result.
    const CalQuaternion p = hamilton(a, b);
    EXPECT_FLOAT_EQ(p.x, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
    EXPECT_FLOAT_EQ(p.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x);
    EXPECT_FLOAT_EQ(p.z, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w);
    EXPECT_FLOAT_EQ(p.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    EXPECT_QUAT_NEAR(p, CalQuaternion(24, 48, 48, -6), 0.0f);
}

TEST(CalQuaternion, Conjugate) {
    CalQuaternion q(1, -2, 3, 4);
    // Changes q in place: x, y and z are negated and w is kept. For a unit quaternion this is the
    // inverse rotation.
    q.conjugate();
    EXPECT_QUAT_NEAR(q, CalQuaternion(-1, 2, -3, 4), 0.0f);
}

TEST(CalQuaternion, NormalizeInPlaceAndReturnsCopy) {
    CalQuaternion q(1, 2, 2, 4);  // length 5
    const CalQuaternion c = q.Normalize();
    EXPECT_QUAT_NEAR(q, CalQuaternion(0.2f, 0.4f, 0.4f, 0.8f), 1e-7f);
    EXPECT_QUAT_NEAR(c, q, 0.0f);
}

TEST(CalQuaternion, NormalizeZeroProducesNoNaN) {
    CalQuaternion q(0, 0, 0, 0);
    // The test fixes just the absence of NaN. It does not say which value a zero quaternion ends
    // up with, so callers shouldn't count on one.
    q.Normalize();
    EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
}

// ---------------------------------------------------------------------------
// The rotation convention

TEST(RotationConvention, WorkedExample) {
    // One quaternion turns opposite ways depending on whether it is applied through matrixOf or
    // through *=. Code that passes rotations between the two has to conjugate the quaternion or
    // transpose the matrix.
    const CalQuaternion q(CalVector(0, 0, 1), static_cast<float>(kPi / 2));
    // Matrix convention: +x goes to +y.
    EXPECT_VEC_NEAR(rowTimes(CalVector(1, 0, 0), matrixOf(q)), CalVector(0, 1, 0), kTol);
    // Vector convention: +x goes to -y.
    CalVector v(1, 0, 0);
    v *= q;
    EXPECT_VEC_NEAR(v, CalVector(0, -1, 0), kTol);
}

TEST(RotationConvention, InPlaceRotationIsTransposeOfMatrix) {
    Random r;
    for (int i = 0; i < 200; ++i) {
        const CalQuaternion q = r.unitQuaternion();
        const CalVector p = r.vector();
        const Mat3 m = matrixOf(q);
        // v *= q gives v * transpose(M) ...
        EXPECT_VEC_NEAR(rotated(p, q), rowTimes(p, transposed(m)), 1e-4f);
        // ... which undoes the matrix rotation.
        EXPECT_VEC_NEAR(rotated(rowTimes(p, m), q), p, 1e-4f);
        // Length is preserved for unit q.
        EXPECT_NEAR(rotated(p, q).length(), p.length(), 1e-4f);
    }
}

TEST(RotationConvention, InPlaceRotationIsConjQVQ) {
    Random r;
    for (int i = 0; i < 50; ++i) {
        CalQuaternion q = r.unitQuaternion();
        q.x *= 1.5f;  // not unit: the formula is applied as written
        q.w *= 0.5f;
        const CalVector p = r.vector();
        // With a quaternion that is not unit, conjugate and inverse differ, so this tells conj(q)
        // * v * q apart from a version that normalises or divides. The vector goes in as a
        // quaternion with w = 0, and the w of the product is dropped.
        CalQuaternion cq = q;
        cq.conjugate();
        const CalQuaternion res = hamilton(hamilton(cq, CalQuaternion(p.x, p.y, p.z, 0)), q);
        EXPECT_VEC_NEAR(rotated(p, q), CalVector(res.x, res.y, res.z), 1e-4f);
    }
}

TEST(RotationConvention, Composition) {
    Random r;
    for (int i = 0; i < 200; ++i) {
        const CalQuaternion a = r.unitQuaternion();
        const CalQuaternion b = r.unitQuaternion();
        const CalVector p = r.vector();
        CalVector v = p;
        // Turning by a and then by b gives conj(b) * (conj(a) * v * a) * b, which is conj(a * b) *
        // v * (a * b). With *= the left factor therefore acts first. The matrices go the other way
        // round, because matrixOf gives the transpose of that rotation.
        v *= a;
        v *= b;
        EXPECT_VEC_NEAR(v, rotated(p, hamilton(a, b)), 1e-4f);
        // Matrix of a*b equals matrix of b times matrix of a.
        EXPECT_MAT_NEAR(matrixOf(hamilton(a, b)), mul(matrixOf(b), matrixOf(a)), 1e-5f);
    }
}

TEST(RotationConvention, KnownAxisRotations) {
    const float h = static_cast<float>(kPi / 2);
    // Vector convention turns the inverse way about each axis.
    EXPECT_VEC_NEAR(rotated(CalVector(0, 1, 0), CalQuaternion(CalVector(1, 0, 0), h)),
                    CalVector(0, 0, -1), kTol);
    // A right-handed quarter turn about +y takes +z to +x, so the inverse way gives -x. About +z
    // it takes +y to -x, so the next check expects +x.
    EXPECT_VEC_NEAR(rotated(CalVector(0, 0, 1), CalQuaternion(CalVector(0, 1, 0), h)),
                    CalVector(-1, 0, 0), kTol);
    EXPECT_VEC_NEAR(rotated(CalVector(0, 1, 0), CalQuaternion(CalVector(0, 0, 1), h)),
                    CalVector(1, 0, 0), kTol);
    // Matrix convention turns the standard (right-handed) way.
    EXPECT_VEC_NEAR(rowTimes(CalVector(0, 1, 0), matrixOf(CalQuaternion(CalVector(1, 0, 0), h))),
                    CalVector(0, 0, 1), kTol);
}

// The world update relies on this pair of conventions: the
// quaternion path (v = offset *= parentWorld; worldRot = conj(local) *
// parentWorld) agrees with the row-vector matrix path
// (world = M(local) T(offset) * parentWorld).
TEST(RotationConvention, WorldUpdateQuaternionPathMatchesMatrixPath) {
    Random r;
    // offset is given in the frame of the parent, and rot is the node's rotation relative to the
    // parent.
    struct Node {
        CalVector offset;
        CalQuaternion rot;
    };
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Node> chain;
        chain.push_back({CalVector(), CalQuaternion()});  // root: identity at origin
        for (int i = 0; i < 5; ++i) chain.push_back({r.vector(), r.unitQuaternion()});

        // Quaternion path.
        CalVector qPos = chain[0].offset;
        // The loop keeps this relation: v *= qRot gives the same vector as rowTimes(v, mRot), so
        // mRot is the transpose of matrixOf(qRot). The identity at the root starts it off.
        CalQuaternion qRot = chain[0].rot;
        // Matrix path: accumulated rotation and translation (p * R + T).
        Mat3 mRot = matrixOf(chain[0].rot);
        CalVector mPos = chain[0].offset;
        for (size_t i = 1; i < chain.size(); ++i) {
            // Rotate by the parent first, then add the parent's position; the other order would
            // turn that position as well. qPos and qRot must still hold the parent's values here,
            // so they are replaced after both have been used.
            CalVector v = chain[i].offset;
            v *= qRot;
            v += qPos;
            CalQuaternion q = chain[i].rot;
            // Conjugating turns v *= q into v * matrixOf(rot). Multiplying by qRot on the right
            // then applies the parent after the local rotation, which matches mul(matrixOf(rot),
            // mRot) below.
            q.conjugate();
            q *= qRot;
            qPos = v;
            qRot = q;

            // local = M(rot) then translate by offset; world = local * parentWorld.
            mPos = rowTimes(chain[i].offset, mRot) + mPos;
            mRot = mul(matrixOf(chain[i].rot), mRot);

            // The tolerance is wider because rounding error adds up over five links and positions
            // can reach several tens. A wrong rotation at one node shows up in the position of the
            // next.
            EXPECT_VEC_NEAR(qPos, mPos, 1e-3f);
        }
    }
}

// ---------------------------------------------------------------------------
// x-alignment rotation

TEST(XAlignment, PlusXIsIdentity) {
    // The length of 4 shows that the input needn't be unit. No turn is needed, so the result must
    // be the exact identity.
    const CalQuaternion q = xAlignmentRotation(CalVector(4, 0, 0));
    EXPECT_QUAT_NEAR(q, CalQuaternion(0, 0, 0, 1), 0.0f);
}

TEST(XAlignment, MinusXIsHalfTurnAboutY) {
    // For -x the shortest turn is not unique: every axis perpendicular to x will do, and x cross d
    // is zero and names none. The expected choice is +y, with a positive sign.
    const CalQuaternion q = xAlignmentRotation(CalVector(-1, 0, 0));
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, 0.0f, 1e-6f);
    EXPECT_VEC_NEAR(rowTimes(CalVector(1, 0, 0), matrixOf(q)), CalVector(-1, 0, 0), kTol);
    // A half-turn about +y also flips z and keeps y.
    EXPECT_VEC_NEAR(rowTimes(CalVector(0, 1, 0), matrixOf(q)), CalVector(0, 1, 0), kTol);
    EXPECT_VEC_NEAR(rowTimes(CalVector(0, 0, 1), matrixOf(q)), CalVector(0, 0, -1), kTol);
}

TEST(XAlignment, PlusZ) {
    const CalQuaternion q = xAlignmentRotation(CalVector(0, 0, 2));
    EXPECT_VEC_NEAR(rowTimes(CalVector(1, 0, 0), matrixOf(q)), CalVector(0, 0, 1), kTol);
    // Minimal rotation: about -y (x cross z = -y), by pi/2.
    const float s = std::sqrt(0.5f);
    // The half angle is pi/4, so sin and cos are both sqrt(0.5), and the axis -y puts the minus
    // sign on y.
    EXPECT_QUAT_NEAR(q, CalQuaternion(0, -s, 0, s), 1e-6f);
}

TEST(XAlignment, TableOfDirections) {
    // The entries 1e-4 away from +x and -x are the delicate ones. There x cross d is tiny, so an
    // axis taken from it could lose its precision, and a cutoff for the exact -x case set too wide
    // would miss the target.
    const std::vector<CalVector> dirs = {
        // The placement direction templates.
        {1, 0, 0}, {-1, 0, 0}, {0.5f, 0, 0.86f}, {0.5f, 0, -0.86f},
        {0.33f, 0, 0.94f}, {0.33f, 0.8084f, -0.47f}, {0.33f, -0.8084f, -0.47f},
        {0, -0.86f, -0.5f}, {0, 0.86f, -0.5f}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0},
        {-0.5f, 0, 0.86f}, {-0.5f, 0, -0.86f}, {-0.33f, 0.8084f, -0.47f},
        {-0.33f, -0.8084f, -0.47f}, {-0.33f, 0, 0.94f},
        // Assorted others, including near +-x and unnormalised lengths.
        {6.0f, 0, 0}, {-9.6f, 0, 0}, {1, 1e-4f, 0}, {-1, 0, 1e-4f}, {3, -4, 12},
        {-2, 7, -1}, {0.001f, 0.002f, -0.003f}, {-100, -100, 100},
    };
    for (const CalVector& d : dirs) {
        SCOPED_TRACE(::testing::Message() << "d = (" << d.x << ", " << d.y << ", " << d.z << ")");
        const CalQuaternion q = xAlignmentRotation(d);
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1.0f, 1e-6f);
        // The image of +x has length 1, so it is compared with the unit vector of d. The check for
        // the way back scales its tolerance by the length of d, which runs from about 0.004 to
        // 173.
        CalVector n = d;
        n.normalize();
        EXPECT_VEC_NEAR(rowTimes(CalVector(1, 0, 0), matrixOf(q)), n, kTol);
        // In the vector convention the same quaternion turns d back onto +x.
        EXPECT_VEC_NEAR(rotated(d, q), CalVector(d.length(), 0, 0), 1e-4f * d.length());
    }
}

TEST(XAlignment, RandomDirections) {
    Random r;
    for (int i = 0; i < 500; ++i) {
        const CalVector d = r.vector();
        // The zero vector has no direction to compare with; ZeroVectorGivesIdentity covers it.
        if (d.length() == 0.0f) continue;
        const CalQuaternion q = xAlignmentRotation(d);
        CalVector n = d;
        n.normalize();
        EXPECT_VEC_NEAR(rowTimes(CalVector(1, 0, 0), matrixOf(q)), n, kTol);
        // Minimal rotation: the rotation axis is perpendicular to x and d.
        EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    }
}

TEST(XAlignment, ZeroVectorGivesIdentity) {
    // Gives the same answer as a vector along +x, so a caller who must tell them apart has to test
    // the length first.
    const CalQuaternion q = xAlignmentRotation(CalVector());
    EXPECT_QUAT_NEAR(q, CalQuaternion(0, 0, 0, 1), 0.0f);
}

// ---------------------------------------------------------------------------
// fullTurnAngle

TEST(FullTurnAngle, Axes) {
    // The arguments are x and then y, the reverse of atan2.
    EXPECT_EQ(fullTurnAngle(1.0, 0.0), 0.0);
    EXPECT_EQ(fullTurnAngle(5.0, -0.0), 0.0);
    EXPECT_EQ(fullTurnAngle(-1.0, 0.0), 3.141629);
    // atan2 would give -pi for a y of -0.0 with a negative x. Here the sign of zero must not
    // matter, and the result stays in the positive range.
    EXPECT_EQ(fullTurnAngle(-7.0, -0.0), 3.141629);
    EXPECT_EQ(fullTurnAngle(0.0, 1.0), 1.5708145);
    EXPECT_EQ(fullTurnAngle(-0.0, 2.0), 1.5708145);
    EXPECT_EQ(fullTurnAngle(0.0, -1.0), 4.7124435);
    EXPECT_EQ(fullTurnAngle(-0.0, -3.0), 4.7124435);
}

TEST(FullTurnAngle, Quadrants) {
    const double t = std::atan2(1.0, 1.0);  // pi/4
    EXPECT_EQ(fullTurnAngle(1.0, 1.0), t);
    EXPECT_EQ(fullTurnAngle(-1.0, 1.0), 3.141629 - t);
    EXPECT_EQ(fullTurnAngle(-1.0, -1.0), t + 3.141629);
    EXPECT_EQ(fullTurnAngle(1.0, -1.0), 6.283258 - t);
    EXPECT_DOUBLE_EQ(fullTurnAngle(1.0, -1.0), 6.283258 - kPi / 4);

    // The angle u of the absolute values is folded into the quadrants as u, P - u, u + P and 2P -
    // u, with P = 3.141629. For (-3, 4), u is about 0.927295 and the result about 2.214334. The
    // comparisons are exact, so using a closer value of pi would fail them.
    const double u = std::atan2(4.0, 3.0);
    EXPECT_EQ(fullTurnAngle(3.0, 4.0), u);
    EXPECT_EQ(fullTurnAngle(-3.0, 4.0), 3.141629 - u);
    EXPECT_EQ(fullTurnAngle(-3.0, -4.0), u + 3.141629);
    EXPECT_EQ(fullTurnAngle(3.0, -4.0), 6.283258 - u);
}

TEST(FullTurnAngle, ZeroAndNaNGiveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(fullTurnAngle(0.0, 0.0), 0.0);
    EXPECT_EQ(fullTurnAngle(-0.0, -0.0), 0.0);
    EXPECT_EQ(fullTurnAngle(nan, 0.0), 0.0);
    EXPECT_EQ(fullTurnAngle(0.0, nan), 0.0);
    EXPECT_EQ(fullTurnAngle(nan, nan), 0.0);
    // One NaN is enough to give 0, even when the other argument is an ordinary number.
    EXPECT_EQ(fullTurnAngle(1.0, nan), 0.0);
    EXPECT_EQ(fullTurnAngle(nan, -1.0), 0.0);
}

TEST(FullTurnAngle, RangeAndMonotonic) {
    // Starts below the range so that the first angle, 0, passes the order check.
    double prev = -1.0;
    for (int i = 0; i < 360; ++i) {
        const double a = i * kPi / 180.0;
        // Goes round the circle in whole degrees. Computed cosines and sines at 90, 180 and 270
        // degrees are tiny values rather than exact zeros, so this tests the quadrant formulas
        // right next to the axes; Axes covers the exact zeros.
        const double f = fullTurnAngle(std::cos(a), std::sin(a));
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 6.283258);
        // The fourth quadrant subtracts from 2P, which doubles the difference to about 7.3e-5.
        // That still fits the tolerance, but a much tighter one would fail there.
        EXPECT_NEAR(f, a, 1e-4);  // P differs from pi by 3.7e-5
        // Guards the seams between quadrants, where the formula changes and a mismatched constant
        // could make the angle step back.
        EXPECT_GE(f, prev);
        prev = f;
    }
}

TEST(FullTurnAngle, ConstantsAreConsistent) {
    // The quarter, three-quarter and full turn all derive from 3.141629, so changing one of them
    // means changing them all. EXPECT_DOUBLE_EQ leaves room for the last-digit rounding of the
    // products.
    EXPECT_DOUBLE_EQ(3.141629 / 2, 1.5708145);
    EXPECT_DOUBLE_EQ(3.141629 * 1.5, 4.7124435);
    EXPECT_DOUBLE_EQ(3.141629 * 2, 6.283258);
}
