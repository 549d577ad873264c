/*
 * Tests the Direct3D maths, matrix stack, sphere mesh, string, box, rectangle, text conversion and
 * critical section calls. The geometric checks work out their expectations in double precision
 * with small helpers of their own and compare within a tolerance. Sphere tests draw into a
 * RecordingDevice, read its log back as Draw records and turn those into triangles, which then go
 * through the same winding and culling checks as a hand-built cylinder. The remaining tests
 * compare against literal results, with weight on limits: null pointers, empty input, extreme
 * integers and output that overlaps input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "d3d8/d3dx8.h"
#include "engine/RecordingDevice.h"
#include "vireo/Box3d.h"
#include "vireo/CComString.h"
#include "win32/CriticalSection.h"
#include "win32/Rect.h"
#include "win32/WideText.h"

namespace {

// ---------------------------------------------------------------------------------------
// Small vector helpers, written out here so the checks do not lean on the code under test.

struct V3 {
    // Double, so that the rounding of an expected value stays far below the tolerances used for
    // the float results.
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
// The vector must not be zero, or the division yields NaN components.
V3 unit(V3 a) { return a * (1.0 / length(a)); }

// Quaternion of a right-handed turn: the unit axis times sin(angle/2), with cos(angle/2) in w. A
// quarter turn about z gives about (0, 0, 0.7071, 0.7071). The axis may have any length but zero.
D3DXQUATERNION axisAngle(V3 axis, double angle) {
    const V3 a = unit(axis);
    const double s = std::sin(angle / 2);
    return {float(a.x * s), float(a.y * s), float(a.z * s), float(std::cos(angle / 2))};
}

// Right-handed turn of v by angle about axis (Rodrigues).
V3 turn(V3 v, V3 axis, double angle) {
    // For (1, 0, 0) turned a quarter about z, the cosine term vanishes, k·v is 0, and the cross
    // product leaves (0, 1, 0).
    const V3 k = unit(axis);
    return v * std::cos(angle) + cross(k, v) * std::sin(angle) + k * (dot(k, v) * (1 - std::cos(angle)));
}

// Multiplies p as a row vector with w = 1 and then divides by the resulting w, so projective
// matrices work too as long as w does not come out as 0.
V3 transformPoint(V3 p, const D3DXMATRIX& m) {
    D3DXVECTOR3 v;
    v.x = float(p.x);
    v.y = float(p.y);
    v.z = float(p.z);
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, &v, &m);
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// The tolerance is absolute and applies to each component, so tests with larger coordinates pass a
// wider one.
void expectNear(V3 actual, V3 expected, double tolerance = 1e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A tolerance of 0 demands equal values, which the tests use where elements should be copied or
// repeated rather than recomputed another way.
void expectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, double tolerance = 1e-5) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "row " << r << " column " << c;
    }
}

// Element 4r + c of the list becomes m[r][c]. A translation therefore stands in elements 12 to 14,
// the fourth row.
D3DXMATRIX fromRows(std::array<float, 16> v) {
    D3DXMATRIX m;
    std::memcpy(m.m, v.data(), sizeof(m.m));
    return m;
}

D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// This and the helpers around it call the functions under test. Their results are checked
// elsewhere against fromRows literals or turn(), so an error in them does not go unnoticed by
// agreeing with itself.
D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXMATRIX rotation(const D3DXQUATERNION& q) {
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

// With row vectors the product applies a first and b second.
D3DXMATRIX product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &a, &b);
    return m;
}

// A general matrix with a projective last column, invertible.
const D3DXMATRIX kGeneralA = fromRows({2, 1, 0, 0.5f, -1, 3, 2, 0, 0.5f, 0, 1, -1, 4, -2, 1, 2});
const D3DXMATRIX kGeneralB = fromRows({0, 1, 2, 0, 1, 0, -1, 3, 2, 2, 0, 1, -3, 1, 1, 1});

// ---------------------------------------------------------------------------------------
// Matrices

TEST(D3DXMath, MultiplyAppliesTheFirstMatrixFirst) {
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    const D3DXMATRIX move = translation(1, 2, 3);
    // Translate, then scale: (1+1, 2, 3) scaled.
    expectNear(transformPoint({1, 0, 0}, product(move, scale)), {4, 6, 12});
    // Scale, then translate.
    expectNear(transformPoint({1, 0, 0}, product(scale, move)), {3, 2, 3});
}

TEST(D3DXMath, MultiplyMatchesTheRowColumnSums) {
    const D3DXMATRIX m = product(kGeneralA, kGeneralB);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // Summed in double and rounded once. EXPECT_FLOAT_EQ allows four units in the last
            // place, so a float implementation need not add in this order or precision.
            for (int k = 0; k < 4; ++k) sum += double(kGeneralA.m[r][k]) * kGeneralB.m[k][c];
            EXPECT_FLOAT_EQ(m.m[r][c], float(sum));
        }
    }
}

TEST(D3DXMath, MultiplyMayWriteOverEitherInput) {
    // Both expected products are made with a separate output before overlap comes into play. A
    // multiplication that wrote its result element by element into an input would read values it
    // had already replaced.
    const D3DXMATRIX expectedAB = product(kGeneralA, kGeneralB);
    const D3DXMATRIX expectedAA = product(kGeneralA, kGeneralA);

    D3DXMATRIX a = kGeneralA;
    EXPECT_EQ(D3DXMatrixMultiply(&a, &a, &kGeneralB), &a);
    expectMatrixNear(a, expectedAB, 0);

    D3DXMATRIX b = kGeneralB;
    EXPECT_EQ(D3DXMatrixMultiply(&b, &kGeneralA, &b), &b);
    expectMatrixNear(b, expectedAB, 0);

    D3DXMATRIX both = kGeneralA;
    // The hardest overlap: the output is both inputs at once.
    D3DXMatrixMultiply(&both, &both, &both);
    expectMatrixNear(both, expectedAA, 0);
}

TEST(D3DXMath, ScalingAndTranslationPlaceTheirValues) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 3, 4);
    expectMatrixNear(s, fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}), 0);
    // The offsets belong in the fourth row because points are row vectors; in the fourth column
    // they would change w instead.
    expectMatrixNear(translation(5, 6, 7), fromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}), 0);
}

// The axis needs no unit length, since axisAngle and turn both normalise it.
struct RotationCase {
    V3 axis;
    double angle;
    V3 point;
};

TEST(D3DXMath, RotationQuaternionTurnsRowVectorsRightHanded) {
    // The quarter turn about z carries +x onto +y.
    const D3DXQUATERNION quarterZ{0, 0, 0.7071068f, 0.7071068f};
    expectNear(transformPoint({1, 0, 0}, rotation(quarterZ)), {0, 1, 0});

    // Turns about the coordinate axes come first, then oblique axes of other lengths, the last one
    // with a negative angle to catch a lost sign.
    const RotationCase cases[] = {
        {{1, 0, 0}, 1.5707963, {0, 1, 0}},  {{0, 1, 0}, 1.5707963, {0, 0, 1}},
        {{0, 0, 1}, 3.14159265, {1, 2, 3}}, {{1, 2, -2}, 0.7, {-0.5, 4, 1}},
        {{-3, 1, 5}, 2.9, {1, 1, 1}},       {{0.2, -0.4, 0.1}, -1.2, {2, -1, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        const D3DXMATRIX m = rotation(axisAngle(c.axis, c.angle));
        expectNear(transformPoint(c.point, m), turn(c.point, c.axis, c.angle));
        // A pure rotation neither moves nor projects, so the last row and column must be those of
        // the identity.
        EXPECT_FLOAT_EQ(m._14, 0);
        EXPECT_FLOAT_EQ(m._24, 0);
        EXPECT_FLOAT_EQ(m._34, 0);
        EXPECT_FLOAT_EQ(m._41, 0);
        EXPECT_FLOAT_EQ(m._42, 0);
        EXPECT_FLOAT_EQ(m._43, 0);
        EXPECT_FLOAT_EQ(m._44, 1);
    }
}

TEST(D3DXMath, RotationOfAProductQuaternionIsTheReversedMatrixProduct) {
    // Hamilton product a·b.
    const D3DXQUATERNION a = axisAngle({1, 2, 3}, 0.9);
    const D3DXQUATERNION b = axisAngle({-2, 0, 1}, 1.7);
    const D3DXQUATERNION ab{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    // The quaternion product a·b turns by b first and then by a. Row-vector matrices apply the
    // left factor first, so b's matrix stands on the left.
    expectMatrixNear(rotation(ab), product(rotation(b), rotation(a)));
}

TEST(D3DXMath, AffineTransformationRotatesThenTranslates) {
    const D3DXQUATERNION q = axisAngle({0, 0, 1}, 1.5707963);
    D3DXVECTOR3 t;
    t.x = 10;
    t.y = 0;
    t.z = 0;
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixAffineTransformation(&m, 1, nullptr, &q, &t), &m);
    // Turned onto +y first, then moved: translating first would give (0, 11, 0).
    expectNear(transformPoint({1, 0, 0}, m), {10, 1, 0});
    expectMatrixNear(m, product(rotation(q), translation(10, 0, 0)));
}

struct AffineCase {
    float scaling;
    bool withCentre, withRotation, withTranslation;
};

// Expects the order scale about the origin, turn about the centre, then move. For scaling 0.5 the
// point (1, 2, 3) becomes (0.5, 1, 1.5), is turned as the offset (-0.5, 3, 1) from the centre, and
// is moved last.
TEST(D3DXMath, AffineTransformationScalesTurnsAboutTheCentreAndMoves) {
    const V3 centre{1, -2, 0.5};
    const V3 axis{1, 1, -2};
    const double angle = 1.1;
    const V3 move{3, 4, -5};
    D3DXVECTOR3 c, t;
    c.x = float(centre.x), c.y = float(centre.y), c.z = float(centre.z);
    t.x = float(move.x), t.y = float(move.y), t.z = float(move.z);
    const D3DXQUATERNION q = axisAngle(axis, angle);

    // The cases leave out each optional pointer in turn. The one with a centre but no rotation
    // shows that a centre alone changes nothing: (1, 2, 3) simply moves to (4, 6, -2).
    const AffineCase cases[] = {
        {1, false, false, false}, {2, false, false, false}, {1, false, true, true}, {0.5f, true, true, true},
        {3, true, true, false},   {1, true, false, true},   {2, false, true, false},
    };
    const V3 points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.scaling << k.withCentre << k.withRotation << k.withTranslation);
        D3DXMATRIX m;
        D3DXMatrixAffineTransformation(&m, k.scaling, k.withCentre ? &c : nullptr, k.withRotation ? &q : nullptr,
                                       k.withTranslation ? &t : nullptr);
        for (const V3 p : points) {
            V3 expected = p * k.scaling;
            if (k.withRotation) {
                // A null centre means that the turn is about the origin.
                const V3 about = k.withCentre ? centre : V3{0, 0, 0};
                expected = turn(expected - about, axis, angle) + about;
            }
            if (k.withTranslation) expected = expected + move;
            // Wider than the default because scaling by 3 brings coordinates up to 12, and several
            // float steps add their rounding.
            expectNear(transformPoint(p, m), expected, 1e-4);
        }
    }
}

// Both orders are checked, for two projective matrices and for an affine one that scales, turns
// and moves.
TEST(D3DXMath, InverseTimesMatrixIsTheIdentity) {
    D3DXMATRIX affine;
    const D3DXQUATERNION q = axisAngle({2, -1, 1}, 0.8);
    D3DXVECTOR3 t;
    t.x = 4, t.y = -3, t.z = 7;
    D3DXMatrixAffineTransformation(&affine, 2.5f, nullptr, &q, &t);
    for (const D3DXMATRIX& m : {kGeneralA, kGeneralB, affine}) {
        D3DXMATRIX inverse;
        ASSERT_EQ(D3DXMatrixInverse(&inverse, nullptr, &m), &inverse);
        expectMatrixNear(product(inverse, m), identity(), 1e-5);
        expectMatrixNear(product(m, inverse), identity(), 1e-5);
    }
}

TEST(D3DXMath, InverseGivesTheDeterminantAndMayOverwriteItsInput) {
    // The determinant is 2·3·4 = 24, and the translation does not enter it. The inverse scales by
    // the reciprocals, so its last row is the negated offset scaled likewise: -1/2, -2/3 and -3/4.
    D3DXMATRIX m = fromRows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    float determinant = 0;
    ASSERT_EQ(D3DXMatrixInverse(&m, &determinant, &m), &m);
    EXPECT_FLOAT_EQ(determinant, 24);
    expectMatrixNear(m, fromRows({0.5f, 0, 0, 0, 0, 1.0f / 3, 0, 0, 0, 0, 0.25f, 0, -0.5f, -2.0f / 3, -0.75f, 1}));

    // A swap of two rows turns the sign of the determinant.
    const D3DXMATRIX swapped = fromRows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    D3DXMATRIX out;
    D3DXMatrixInverse(&out, &determinant, &swapped);
    EXPECT_FLOAT_EQ(determinant, -1);
}

TEST(D3DXMath, InverseOfASingularMatrixIsNull) {
    // A scale of 0 along y squashes space flat, which no matrix can undo.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    // Two equal rows.
    const D3DXMATRIX twin = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 0, 1});
    for (const D3DXMATRIX& m : {flat, twin}) {
        D3DXMATRIX out = identity();
        // Starts at a value that neither matrix has as its determinant, so the check proves that 0
        // is written even when the call returns null.
        float determinant = 99;
        EXPECT_EQ(D3DXMatrixInverse(&out, &determinant, &m), nullptr);
        EXPECT_FLOAT_EQ(determinant, 0);
    }
}

TEST(D3DXMath, Vec3TransformKeepsAllFourComponents) {
    // A projective matrix: w takes z.
    const D3DXMATRIX m = fromRows({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 1, 10, 20, 30, 0});
    // The input is (1, 2, 4) with w = 1: x = 1 + 10, y = 4 + 20, z = 12 + 30, and w = 4 from the
    // last column. The 4 must be returned, not divided out.
    D3DXVECTOR3 v;
    v.x = 1, v.y = 2, v.z = 4;
    D3DXVECTOR4 r;
    EXPECT_EQ(D3DXVec3Transform(&r, &v, &m), &r);
    EXPECT_FLOAT_EQ(r.x, 11);
    EXPECT_FLOAT_EQ(r.y, 24);
    EXPECT_FLOAT_EQ(r.z, 42);
    EXPECT_FLOAT_EQ(r.w, 4);
}

// ---------------------------------------------------------------------------------------
// Matrix stack

class MatrixStackTest : public testing::Test {
protected:
    // A failed ASSERT here skips the test body, but googletest still runs TearDown, which is why
    // that checks the pointer for null.
    void SetUp() override { ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), D3D_OK); }
    void TearDown() override {
        if (stack) {
            // A count of 0 shows that the fixture held the last reference.
            EXPECT_EQ(stack->Release(), 0u);
        }
    }
    ID3DXMatrixStack* stack = nullptr;
};

TEST_F(MatrixStackTest, StartsWithTheIdentity) {
    expectMatrixNear(*stack->GetTop(), identity(), 0);
}

TEST_F(MatrixStackTest, MultMatrixAppendsAndMultMatrixLocalPrepends) {
    const D3DXMATRIX turnZ = rotation(axisAngle({0, 0, 1}, 1.5707963));
    const D3DXMATRIX move = translation(5, 0, 0);

    // Appending applies the move after the turn: (1, 0, 0) turns to (0, 1, 0) and moves to (5, 1,
    // 0). Prepending, below, moves first to (6, 0, 0), which then turns to (0, 6, 0).
    stack->LoadMatrix(&turnZ);
    stack->MultMatrix(&move);
    expectMatrixNear(*stack->GetTop(), product(turnZ, move));
    expectNear(transformPoint({1, 0, 0}, *stack->GetTop()), {5, 1, 0});

    stack->LoadMatrix(&turnZ);
    stack->MultMatrixLocal(&move);
    expectMatrixNear(*stack->GetTop(), product(move, turnZ));
    expectNear(transformPoint({1, 0, 0}, *stack->GetTop()), {0, 6, 0});
}

TEST_F(MatrixStackTest, ChildWorldIsLocalTimesParentWorld) {
    // The world update's pattern: push, prepend the local matrix, read, pop.
    const D3DXMATRIX scene = translation(0, 0, 100);
    const D3DXMATRIX parentLocal = rotation(axisAngle({0, 0, 1}, 1.5707963));
    const D3DXMATRIX childLocal = translation(2, 0, 0);
    stack->MultMatrix(&scene);
    stack->Push();
    stack->MultMatrixLocal(&parentLocal);
    stack->Push();
    stack->MultMatrixLocal(&childLocal);
    expectMatrixNear(*stack->GetTop(), product(product(childLocal, parentLocal), scene));
    // The child's origin moves to (2, 0, 0), the parent's quarter turn carries it to (0, 2, 0),
    // and the scene adds 100 along z.
    expectNear(transformPoint({0, 0, 0}, *stack->GetTop()), {0, 2, 100});
    stack->Pop();
    // Popping the child must bring back the parent's matrix unchanged, or the next sibling would
    // inherit the child's offset.
    expectMatrixNear(*stack->GetTop(), product(parentLocal, scene));
    stack->Pop();
    expectMatrixNear(*stack->GetTop(), scene, 0);
}

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopRestoresIt) {
    stack->LoadMatrix(&kGeneralA);
    stack->Push();
    expectMatrixNear(*stack->GetTop(), kGeneralA, 0);
    // Overwrites the top entry only; the copy pushed from it must keep the general matrix for the
    // Pop to uncover.
    stack->LoadIdentity();
    expectMatrixNear(*stack->GetTop(), identity(), 0);
    stack->Pop();
    expectMatrixNear(*stack->GetTop(), kGeneralA, 0);
}

TEST_F(MatrixStackTest, PopOfTheLastEntryLeavesTheIdentity) {
    stack->LoadMatrix(&kGeneralA);
    // The stack never becomes empty: popping its last entry succeeds and resets that entry to the
    // identity, however often it is repeated.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stack->Pop(), D3D_OK);
        expectMatrixNear(*stack->GetTop(), identity(), 0);
    }
    // Still a working stack afterwards.
    stack->LoadMatrix(&kGeneralB);
    stack->Push();
    stack->LoadIdentity();
    stack->Pop();
    expectMatrixNear(*stack->GetTop(), kGeneralB, 0);
}

TEST_F(MatrixStackTest, NullMatricesAreRefused) {
    stack->LoadMatrix(&kGeneralA);
    EXPECT_EQ(stack->LoadMatrix(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(stack->MultMatrix(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(stack->MultMatrixLocal(nullptr), D3DERR_INVALIDCALL);
    // A refused call must leave the top as it was, not half written or reset.
    expectMatrixNear(*stack->GetTop(), kGeneralA, 0);
}

TEST_F(MatrixStackTest, StorageIsReusedOnceItHasGrown) {
    // Deeper than any first reservation, so the storage must grow once.
    constexpr int depth = 500;
    std::vector<D3DXMATRIX*> tops;
    // All pushes come before the first address is noted, because growing may move the entries.
    // tops[0] is then the deepest entry and the later ones lead back up.
    for (int i = 0; i < depth; ++i) stack->Push();
    for (int i = 0; i < depth; ++i) {
        tops.push_back(stack->GetTop());
        stack->Pop();
    }
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < depth; ++i) stack->Push();
        for (int i = 0; i < depth; ++i) {
            // The same address at the same depth in each round shows that the storage was neither
            // moved nor allocated anew. The pointers are compared and never read through.
            ASSERT_EQ(stack->GetTop(), tops[std::size_t(i)]) << "round " << round << " depth " << depth - i;
            stack->Pop();
        }
    }
}

TEST(MatrixStack, CreateRefusesANullOut) {
    EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------------------
// Sphere mesh

struct Vertex {
    // Six floats, 24 bytes, position before normal. Recorded bytes are copied straight into it, so
    // its layout has to match what the mesh draws.
    float x, y, z, nx, ny, nz;
};

// What a mesh draw handed the device, with the vertices read as the sphere's.
struct Draw {
    D3DPRIMITIVETYPE type;
    UINT minIndex, vertexCount, primitiveCount;
    D3DFORMAT indexFormat;
    UINT stride;
    DWORD shader;
    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
};

// The indexed draws the device logged, each with the vertex shader set before it.
std::vector<Draw> indexedDraws(const vireo::RecordingDevice& device) {
    std::vector<Draw> draws;
    // Carried along the log, because a draw call does not name its shader; a draw belongs to the
    // latest SetVertexShader before it.
    DWORD shader = 0;
    for (const vireo::DeviceCall& call : device.calls()) {
        if (call.name == "SetVertexShader") shader = DWORD(call.args.at(0));
        if (call.name != "DrawIndexedPrimitiveUP") continue;
        const std::vector<double>& a = call.args;
        // The log keeps arguments as doubles in call order, so each is cast back by position:
        // type, lowest index, vertex count, primitive count, index format, stride.
        Draw d{D3DPRIMITIVETYPE(a.at(0)), UINT(a.at(1)), UINT(a.at(2)), UINT(a.at(3)), D3DFORMAT(a.at(4)),
               UINT(a.at(5)), shader, {}, call.indices};
        // Bytes are read as vertices only when the stride fits. The count is the smaller of what
        // the call claimed and what was recorded, so a short buffer is not read past its end.
        if (d.stride == sizeof(Vertex)) {
            d.vertices.resize(std::min<std::size_t>(d.vertexCount, call.vertices.size() / sizeof(Vertex)));
            if (!d.vertices.empty())
                std::memcpy(d.vertices.data(), call.vertices.data(), d.vertices.size() * sizeof(Vertex));
        }
        draws.push_back(std::move(d));
    }
    return draws;
}

// The memory stamps (vertices, indices) each indexed draw was given.
std::vector<std::pair<std::uint64_t, std::uint64_t>> indexedStamps(const vireo::RecordingDevice& device) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stamps;
    for (const vireo::DeviceCall& call : device.callsNamed("DrawIndexedPrimitiveUP")) stamps.push_back(call.stamps);
    return stamps;
}

// Creates a sphere, draws its one subset and returns what the device logged. It uses EXPECT with
// early returns because googletest's ASSERT macros need a function returning void; on failure the
// caller gets an empty Draw.
Draw drawSphere(float radius, UINT slices, UINT stacks) {
    vireo::RecordingDevice device;
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateSphere(&device, radius, slices, stacks, &mesh, nullptr), D3D_OK);
    if (mesh == nullptr) return {};
    EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
    // Released before the log is read, so the triangles checked later come from the recording and
    // not from the live mesh.
    EXPECT_EQ(mesh->Release(), 0u);
    const std::vector<Draw> draws = indexedDraws(device);
    EXPECT_EQ(draws.size(), 1u);
    return draws.empty() ? Draw{} : draws.front();
}

V3 position(const Vertex& v) { return {v.x, v.y, v.z}; }

// The link cylinder as the plug-in builds it: from (0,0,0) to (1,0,0), radius 0.3, 36 segments,
// each r being n turned with the vector-convention rotation conj(q)·n·q.
std::vector<V3> unitCylinderStrip() {
    const V3 axis{1, 0, 0};
    // The cross product with the x axis gives a vector in the yz plane, at right angles to the
    // cylinder, from which the rim is turned.
    const V3 n = unit(cross(axis, unit(V3{0, 0.9, 0.3})));
    std::vector<V3> strip;
    for (int i = 0; i <= 36; ++i) {
        // 36 steps of 6.28/36 fall just short of a full circle. The last pair therefore goes back
        // to angle 0, which closes the strip exactly on its first pair.
        const double angle = i == 36 ? 0.0 : i * 6.28 / 36;
        const double s = std::sin(angle / 2), w = std::cos(angle / 2);
        const V3 u = axis * s;
        // conj(q)·v·q for unit q = (u, w): v·(w² − u·u) + 2u(u·v) − 2w(u × v).
        const V3 r = n * (w * w - dot(u, u)) + u * (2 * dot(u, n)) - cross(u, n) * (2 * w);
        // Each step adds the rim point at x = 0 and then the one at x = 1. The 37 steps give 74
        // vertices.
        strip.push_back(r * 0.3);
        strip.push_back(axis + r * 0.3);
    }
    return strip;
}

// The winding is the order a, b, c; outward is kept apart from it, so that the two can be
// compared. It need not have unit length.
struct Triangle {
    V3 a, b, c;
    V3 outward;  // away from the solid
};

// Strip triangle k is (k, k+1, k+2), with the first two swapped for odd k, as Direct3D
// keeps one winding through a strip.
std::vector<Triangle> cylinderTriangles() {
    const std::vector<V3> v = unitCylinderStrip();
    std::vector<Triangle> out;
    // Each vertex from the third on completes a triangle, so 74 vertices give 72.
    for (std::size_t k = 0; k + 2 < v.size(); ++k) {
        Triangle t = k % 2 == 0 ? Triangle{v[k], v[k + 1], v[k + 2], {}} : Triangle{v[k + 1], v[k], v[k + 2], {}};
        const V3 centroid = (t.a + t.b + t.c) * (1.0 / 3);
        // The cylinder lies along the x axis, so outward is the centroid's offset from that axis,
        // with x dropped.
        t.outward = V3{0, centroid.y, centroid.z};
        out.push_back(t);
    }
    return out;
}

std::vector<Triangle> sphereTriangles(const Draw& d) {
    std::vector<Triangle> out;
    // Takes whole triples only. An empty index list yields no triangles, since the bound adds to i
    // instead of subtracting from an unsigned size.
    for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        Triangle t{position(d.vertices[d.indices[i]]), position(d.vertices[d.indices[i + 1]]),
                   position(d.vertices[d.indices[i + 2]]), {}};
        // The sphere is centred on the origin, so the centroid itself points away from the solid.
        t.outward = (t.a + t.b + t.c) * (1.0 / 3);
        out.push_back(t);
    }
    return out;
}

// +1 when (b − a) × (c − a) points outward, −1 inward, 0 when degenerate.
int windingSign(const Triangle& t) {
    // The small band around 0 keeps rounding noise on a degenerate triangle from being taken for a
    // direction.
    const double d = dot(cross(t.b - t.a, t.c - t.a), unit(t.outward));
    return d > 1e-9 ? 1 : d < -1e-9 ? -1 : 0;
}

// Screen orientation as the viewer sees it: the camera at (0, −10, 0) looking along +y, the
// view swapping y and z into left-handed view space, then the perspective divide (y up).
// Returns true for clockwise, which D3DCULL_CW removes.
bool clockwiseOnScreen(const Triangle& t) {
    const auto project = [](V3 p) {
        // The distance along the view direction from a camera at y = -10. Points must lie in front
        // of it, which holds for shapes of about unit size.
        const double depth = p.y + 10;
        return std::pair<double, double>{p.x / depth, p.z / depth};
    };
    const auto [ax, ay] = project(t.a);
    const auto [bx, by] = project(t.b);
    const auto [cx, cy] = project(t.c);
    // The sign of the 2D cross product with y up. For (0, 0), (0, 1), (1, 0) it is 0·0 - 1·1 = -1:
    // up and then right, which is clockwise.
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) < 0;
}

// The outer side of the triangle's own plane faces the camera.
bool facesCamera(const Triangle& t) {
    // The normal is flipped to the outer side when needed, so this answer does not depend on the
    // winding that the culling test is there to judge.
    V3 normal = cross(t.b - t.a, t.c - t.a);
    if (dot(normal, t.outward) < 0) normal = normal * -1.0;
    // Triangles seen edge-on are left out, because their orientation on screen would hang on
    // rounding.
    return dot(normal, V3{0, -10, 0} - t.a) > 1e-9;
}

struct SphereCase {
    float radius;
    UINT slices, stacks;
};
// The 3x2 case is the smallest mesh these tests expect to be accepted: one ring of three vertices
// between two poles, 5 vertices and 6 faces.
const SphereCase kSphereCases[] = {{1.0f, 36, 36}, {0.45f, 3, 2}, {2.5f, 5, 3}, {0.1f, 8, 7}};

TEST(D3DXSphere, DrawsOneIndexedTriangleListOfPositionsAndNormals) {
    for (const auto& c : kSphereCases) {
        SCOPED_TRACE(testing::Message() << c.slices << "x" << c.stacks);
        const Draw d = drawSphere(c.radius, c.slices, c.stacks);
        // There are stacks - 1 rings and two poles. Two caps of `slices` triangles and stacks - 2
        // bands of twice as many make the face count below: 5x3 gives 12 vertices and 20 faces.
        const UINT vertices = c.slices * (c.stacks - 1) + 2;
        const UINT faces = 2 * c.slices * (c.stacks - 1);
        // In Direct3D 8 SetVertexShader also takes a vertex format code; this one is D3DFVF_XYZ |
        // D3DFVF_NORMAL, which agrees with the stride of 24.
        EXPECT_EQ(d.shader, 0x12u);
        EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(d.minIndex, 0u);
        EXPECT_EQ(d.vertexCount, vertices);
        EXPECT_EQ(d.primitiveCount, faces);
        EXPECT_EQ(d.indexFormat, D3DFMT_INDEX16);
        EXPECT_EQ(d.stride, 24u);
        // An index past the vertex count would make later tests read outside the vertex array.
        for (const WORD i : d.indices) ASSERT_LT(i, vertices);
    }
}

TEST(D3DXSphere, MeshReportsItsCounts) {
    vireo::RecordingDevice device;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateSphere(&device, 1.0f, 36, 36, &mesh, nullptr), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 36u * 35 + 2);
    EXPECT_EQ(mesh->GetNumFaces(), 2u * 36 * 35);
    EXPECT_EQ(device.calls().size(), 0u);  // creating draws nothing
    // An unknown group is not an error: the call succeeds and must leave the log empty.
    EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
    EXPECT_EQ(device.calls().size(), 0u);  // only group 0 has triangles
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST(D3DXSphere, EachSphereDrawsUnderOneStampOfItsOwn) {
    vireo::RecordingDevice device;
    ID3DXMesh* a = nullptr;
    ID3DXMesh* b = nullptr;
    ASSERT_EQ(D3DXCreateSphere(&device, 1.0f, 8, 4, &a, nullptr), D3D_OK);
    ASSERT_EQ(D3DXCreateSphere(&device, 1.0f, 8, 4, &b, nullptr), D3D_OK);
    // Drawn alternately and twice, so that a stamp renewed at each draw would show up as well as
    // one shared between the meshes.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(a->DrawSubset(0), D3D_OK);
        EXPECT_EQ(b->DrawSubset(0), D3D_OK);
    }
    a->Release();
    b->Release();
    using Stamps = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // The two spheres have identical shapes yet must differ in stamp, and each must repeat its own
    // in the second round.
    EXPECT_EQ(indexedStamps(device), (Stamps{{1, 1}, {2, 2}, {1, 1}, {2, 2}}));
}

TEST(D3DXSphere, VerticesLieOnTheSphereWithOutwardUnitNormals) {
    for (const auto& c : kSphereCases) {
        SCOPED_TRACE(testing::Message() << c.slices << "x" << c.stacks);
        const Draw d = drawSphere(c.radius, c.slices, c.stacks);
        for (const Vertex& v : d.vertices) {
            const V3 p = position(v);
            const V3 n{v.nx, v.ny, v.nz};
            EXPECT_NEAR(length(p), c.radius, 1e-5);
            EXPECT_NEAR(length(n), 1.0, 1e-5);
            // On a sphere about the origin the unit normal is the position divided by the radius,
            // so a flipped normal fails here although its length is right.
            expectNear(n, p * (1.0 / c.radius));
        }
    }
}

TEST(D3DXSphere, SurfaceIsClosedAndConsistentlyWound) {
    for (const auto& c : kSphereCases) {
        SCOPED_TRACE(testing::Message() << c.slices << "x" << c.stacks);
        const Draw d = drawSphere(c.radius, c.slices, c.stacks);
        // Each directed edge once, and its reverse once: a closed surface with one winding.
        std::map<std::pair<WORD, WORD>, int> edges;
        for (std::size_t i = 0; i + 2 < d.indices.size(); i += 3) {
            // A triangle (a, b, c) contributes the edges a-b, b-c and c-a. They are keyed by
            // index, so the mesh must share its vertices: a seam of duplicated points would leave
            // edges without a reverse.
            for (int e = 0; e < 3; ++e) ++edges[{d.indices[i + e], d.indices[i + (e + 1) % 3]}];
        }
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
        }
        // The signed volume is positive and close to the ball's for a fine mesh.
        double volume = 0;
        // Each term is the signed volume of the tetrahedron from the origin to the triangle. The
        // terms add up to a positive volume when the winding is outward.
        for (const Triangle& t : sphereTriangles(d)) volume += dot(t.a, cross(t.b, t.c)) / 6;
        EXPECT_GT(volume, 0);
        if (c.slices == 36) {
            // Radius 1 gives about 4.189. A mesh with its corners on the sphere encloses slightly
            // less, which the tolerance allows for; the coarse cases miss far too much to be
            // compared.
            EXPECT_NEAR(volume, 4.0 / 3 * 3.14159265 * std::pow(c.radius, 3), 0.05);
        }
    }
}

TEST(D3DXSphere, WoundLikeTheLinkCylinder) {
    const std::vector<Triangle> cylinder = cylinderTriangles();
    ASSERT_EQ(cylinder.size(), 72u);
    // The first cylinder triangle sets the reference sign, and the loop below proves that the
    // whole strip shares it before any sphere is measured against it.
    const int cylinderSign = windingSign(cylinder.front());
    ASSERT_NE(cylinderSign, 0);
    for (const Triangle& t : cylinder) ASSERT_EQ(windingSign(t), cylinderSign);

    for (const auto& c : kSphereCases) {
        SCOPED_TRACE(testing::Message() << c.slices << "x" << c.stacks);
        for (const Triangle& t : sphereTriangles(drawSphere(c.radius, c.slices, c.stacks))) {
            // Spheres and links must agree, because a single cull mode can only suit both if they
            // are wound alike.
            ASSERT_EQ(windingSign(t), cylinderSign);
        }
    }
}

TEST(D3DXSphere, OuterSideSurvivesClockwiseCulling) {
    const auto check = [](const std::vector<Triangle>& triangles) {
        int seen = 0;
        for (const Triangle& t : triangles) {
            // Triangles on the far side are meant to be culled, so only those turned towards the
            // camera are judged.
            if (!facesCamera(t)) continue;
            ++seen;
            EXPECT_FALSE(clockwiseOnScreen(t));
        }
        // Guards against passing with nothing checked, as would happen with an empty triangle
        // list.
        EXPECT_GT(seen, 0);
    };
    {
        SCOPED_TRACE("cylinder");
        check(cylinderTriangles());
    }
    SCOPED_TRACE("sphere");
    check(sphereTriangles(drawSphere(1.0f, 36, 36)));
}

TEST(D3DXSphere, RefusesBadArguments) {
    vireo::RecordingDevice device;
    // Zero, negative and NaN radii, too few slices or stacks, and a mesh too large for its
    // indices: 1000x1000 would need 999002 vertices, while a 16-bit index reaches 65535. NaN needs
    // care because a test for radius <= 0 is false for it.
    const SphereCase bad[] = {{0.0f, 36, 36}, {-1.0f, 36, 36}, {NAN, 36, 36}, {1.0f, 2, 36},
                              {1.0f, 0, 36},  {1.0f, 36, 1},   {1.0f, 36, 0}, {1.0f, 1000, 1000}};
    for (const auto& c : bad) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.slices << "x" << c.stacks);
        // Starts as a non-null pointer that is never followed, so the check below proves that a
        // refused call stores null.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(&device);
        EXPECT_EQ(D3DXCreateSphere(&device, c.radius, c.slices, c.stacks, &mesh, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(&device);
    EXPECT_EQ(D3DXCreateSphere(nullptr, 1.0f, 36, 36, &mesh, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateSphere(&device, 1.0f, 36, 36, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------------------
// Host text

TEST(CComString, BuildsFromNarrowAndSixteenBitText) {
    EXPECT_STREQ(CComString("addatom").c_str(), "addatom");
    // The casts choose between the narrow and the 16-bit constructor; both must turn null into
    // empty text.
    EXPECT_EQ(CComString(static_cast<const char*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(CComString(static_cast<const char16_t*>(nullptr)).GetLength(), 0);
    EXPECT_EQ(CComString(u"0:5").str(), "0:5");
    // Non-ASCII comes out as UTF-8: é, Cyrillic, a surrogate pair, a lone surrogate.
    EXPECT_EQ(CComString(u"caf\u00E9").str(), "caf\xC3\xA9");
    EXPECT_EQ(CComString(u"\u0410\u044F").str(), "\xD0\x90\xD1\x8F");
    EXPECT_EQ(CComString(u"\U0001F600").str(), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // The lone surrogate becomes U+FFFD, the bytes EF BF BD. The literal is split because a hex
    // escape would otherwise swallow the following b as another digit.
    EXPECT_EQ(CComString(lone).str(), "a\xEF\xBF\xBD" "b");
}

TEST(CComString, CompareGivesTheSignOfTheFirstDifference) {
    // The result is exactly -1, 0 or 1, not just some value of the right sign as strcmp allows. A
    // prefix sorts before the longer text, and capitals before small letters.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"addatom", "addatom", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
        {"abc", "ab", 1},          {"", "", 0},        {"", "a", -1},     {"Addatom", "addatom", -1},
        {"\xE9", "e", 1},  // bytes compare unsigned
    };
    for (const auto& c : cases) EXPECT_EQ(CComString(c.a).Compare(c.b), c.expected) << c.a << " / " << c.b;
    // Null compares like empty text: equal to "" and less than "x".
    EXPECT_EQ(CComString("").Compare(nullptr), 0);
    EXPECT_EQ(CComString("x").Compare(nullptr), 1);
}

TEST(CComString, MakeLowerTouchesOnlyAsciiLetters) {
    // The characters @, [, ` and { stand directly beside the letter ranges in ASCII, so a bound
    // that is off by one would change them.
    CComString s("SetXML <Atom ID=\"A\"/> @[`{ Z");
    s.MakeLower();
    EXPECT_EQ(s.str(), "setxml <atom id=\"a\"/> @[`{ z");
    // Code page text (Cyrillic capitals in 1251, Latin-1 capitals) stays as it is.
    CComString high("\xC0\xC1\xDF\xC9\xFF\x80Q");
    high.MakeLower();
    EXPECT_EQ(high.str(), "\xC0\xC1\xDF\xC9\xFF\x80q");
}

TEST(CComString, FindReportsTheFirstIndexAtOrAfterStart) {
    const CComString s("12:34:56");
    // A negative start counts as 0, and one past the end finds nothing. Empty text is found at
    // index 8, the very end, but not at 9. INT_MAX catches a search that adds a length to start
    // and overflows.
    const struct {
        const char* sub;
        int start;
        int expected;
    } cases[] = {
        {":", 0, 2}, {":", 2, 2}, {":", 3, 5}, {":", 6, -1}, {"34", 0, 3}, {"56", 6, 6}, {"x", 0, -1},
        {":", -5, 2}, {":", 100, -1}, {":", INT_MAX, -1}, {"12:34:56:", 0, -1}, {"", 8, 8}, {"", 9, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(s.Find(c.sub, c.start), c.expected) << c.sub << " from " << c.start;
    EXPECT_EQ(s.Find(nullptr), -1);

    EXPECT_EQ(s.Find(':'), 2);
    EXPECT_EQ(s.Find(':', 3), 5);
    EXPECT_EQ(s.Find(':', 6), -1);
    EXPECT_EQ(s.Find('1', -3), 0);
    // Index 7 is the last character and still found; starting at 8, the length, there is nothing
    // left to search.
    EXPECT_EQ(s.Find('6', 7), 7);
    EXPECT_EQ(s.Find('6', 8), -1);
    EXPECT_EQ(s.Find('6', INT_MAX), -1);
    EXPECT_EQ(CComString("").Find('a'), -1);
}

TEST(CComString, LeftRightMidClampOutOfRangeCounts) {
    const CComString s("hello");
    // Negative counts give empty text and counts beyond the length give the whole text, out to
    // both ends of the int range.
    const struct {
        int count;
        const char* left;
        const char* right;
    } ends[] = {
        {0, "", ""}, {2, "he", "lo"}, {5, "hello", "hello"}, {6, "hello", "hello"}, {-1, "", ""},
        {INT_MAX, "hello", "hello"}, {INT_MIN, "", ""},
    };
    for (const auto& c : ends) {
        EXPECT_EQ(s.Left(c.count).str(), c.left) << c.count;
        EXPECT_EQ(s.Right(c.count).str(), c.right) << c.count;
    }
    // A negative first is raised to 0 while the count stays whole, so (-2, 2) gives "he" and not
    // "". With INT_MAX, first + count would overflow if it were added before clamping.
    const struct {
        int first;
        int count;
        const char* expected;
    } mids[] = {
        {1, 3, "ell"}, {0, 5, "hello"}, {3, 10, "lo"}, {5, 1, ""}, {6, 1, ""}, {-2, 2, "he"}, {2, 0, ""},
        {2, -3, ""},   {2, INT_MAX, "llo"}, {INT_MAX, INT_MAX, ""}, {INT_MIN, 3, "hel"},
    };
    for (const auto& c : mids) EXPECT_EQ(s.Mid(c.first, c.count).str(), c.expected) << c.first << "," << c.count;
    const struct {
        int first;
        const char* expected;
    } tails[] = {{0, "hello"}, {2, "llo"}, {5, ""}, {9, ""}, {-4, "hello"}, {INT_MAX, ""}, {INT_MIN, "hello"}};
    for (const auto& c : tails) EXPECT_EQ(s.Mid(c.first).str(), c.expected) << c.first;
    EXPECT_EQ(CComString("").Mid(0, 1).str(), "");
}

TEST(CComString, GetBufferSetLengthResizesWithZeros) {
    CComString s("ab");
    // Growing from 2 to 5 keeps "ab" and fills the rest with zeros; the terminator follows as the
    // sixth byte.
    char* buffer = s.GetBufferSetLength(5);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(std::memcmp(buffer, "ab\0\0\0", 6), 0);  // terminator included
    std::memcpy(buffer, "xyzw", 4);
    // The write through the pointer changed the string itself. Five characters are compared
    // explicitly, since the fifth is a zero that would end a C string.
    EXPECT_EQ(std::string(s.GetBuffer(), 5), std::string("xyzw\0", 5));
    s.GetBufferSetLength(2);
    EXPECT_EQ(s.str(), "xy");
    // A negative length is treated as 0.
    s.GetBufferSetLength(-3);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(*s.GetBufferSetLength(0), '\0');
}

TEST(CComString, FormatWritesLikePrintf) {
    CComString s("old");
    s.Format("%d:%s %.2f %g", -3, "abc", 2.0, 0.25);
    EXPECT_EQ(s.str(), "-3:abc 2.00 0.25");
    // An empty result must still replace the earlier text.
    s.Format("%s", "");
    EXPECT_EQ(s.GetLength(), 0);
    // Longer than any small fixed buffer.
    const std::string longText(5000, 'q');
    s.Format("<%s>", longText.c_str());
    EXPECT_EQ(s.str(), "<" + longText + ">");
    // An argument that is the text itself.
    CComString self("path/");
    // The %s argument points into the string being replaced, so the new text has to be finished
    // before the old buffer is changed or released.
    self.Format("%s%s", self.c_str(), "cloudg.x");
    EXPECT_EQ(self.str(), "path/cloudg.x");
}

TEST(CComString, ConcatenationAndIndexing) {
    CComString folder("clouds/");
    const CComString file("cloudg.x");
    EXPECT_EQ((folder + file).str(), "clouds/cloudg.x");
    EXPECT_EQ((folder + "clouds2/").str(), "clouds/clouds2/");
    // Null adds nothing, both here and in the += below.
    EXPECT_EQ((folder + static_cast<const char*>(nullptr)).str(), "clouds/");
    folder += file;
    folder += ".cfg";
    folder += static_cast<const char*>(nullptr);
    EXPECT_EQ(folder.str(), "clouds/cloudg.x.cfg");
    CComString twice("ab");
    // The source is the destination's own buffer, which growing may move. The next append starts
    // in the middle of it: "abab" plus "bab" gives "ababbab".
    twice += twice;
    EXPECT_EQ(twice.str(), "abab");
    twice += twice.c_str() + 1;
    EXPECT_EQ(twice.str(), "ababbab");
    EXPECT_EQ(file[0], 'c');
    EXPECT_EQ(file[7], 'x');
    EXPECT_STREQ(static_cast<const char*>(file), "cloudg.x");
}

// ---------------------------------------------------------------------------------------
// Host box

TEST(Box3d, InitMakesACubeReachingSizeToEachSide) {
    _box3d box;
    box.init(D3DVECTOR{1, -2, 3}, 0.5f);
    EXPECT_FLOAT_EQ(box.min.x, 0.5f);
    EXPECT_FLOAT_EQ(box.min.y, -2.5f);
    EXPECT_FLOAT_EQ(box.min.z, 2.5f);
    EXPECT_FLOAT_EQ(box.max.x, 1.5f);
    EXPECT_FLOAT_EQ(box.max.y, -1.5f);
    EXPECT_FLOAT_EQ(box.max.z, 3.5f);
    EXPECT_FALSE(box.is_flat());

    _box3d negative;
    // A negative size must give the same box, not one with min and max exchanged, which is_flat
    // would report as flat.
    negative.init(D3DVECTOR{1, -2, 3}, -0.5f);
    EXPECT_FLOAT_EQ(negative.min.x, box.min.x);
    EXPECT_FLOAT_EQ(negative.max.z, box.max.z);
}

TEST(Box3d, AppendGivesTheUnion) {
    _box3d a, b;
    a.init(D3DVECTOR{0, 0, 0}, 1);
    b.init(D3DVECTOR{5, -4, 0.5f}, 0.25f);
    // Both orders are tried, because a union must not depend on which box comes first. The second
    // box spans x 4.75 to 5.25 and y -4.25 to -3.75, so it extends the first on two sides.
    for (const _box3d& u : {a.append(b), b.append(a)}) {
        EXPECT_FLOAT_EQ(u.min.x, -1);
        EXPECT_FLOAT_EQ(u.min.y, -4.25f);
        EXPECT_FLOAT_EQ(u.min.z, -1);
        EXPECT_FLOAT_EQ(u.max.x, 5.25f);
        EXPECT_FLOAT_EQ(u.max.y, 1);
        EXPECT_FLOAT_EQ(u.max.z, 1);
    }
    EXPECT_FLOAT_EQ(a.max.x, 1);  // the operands stay
}

TEST(Box3d, FlatWhenSomeAxisHasNoExtent) {
    _box3d point;
    point.init(D3DVECTOR{1, 2, 3}, 0);
    EXPECT_TRUE(point.is_flat());
    EXPECT_TRUE(_box3d{}.is_flat());
    // One box with no extent along each axis in turn, and a last one whose min z of 2 lies above
    // its max z of 1: an inverted axis counts as flat too.
    const _box3d sheets[] = {{{0, 0, 0}, {0, 1, 1}}, {{0, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 1, 0}},
                             {{0, 0, 2}, {1, 1, 1}}};
    for (const _box3d& s : sheets) EXPECT_TRUE(s.is_flat());
    EXPECT_FALSE((_box3d{{0, 0, 0}, {1, 1, 1}}).is_flat());
}

// ---------------------------------------------------------------------------------------
// Windows calls

TEST(Rect, EmptyWhenWidthOrHeightIsNotPositive) {
    // Width is right - left and height bottom - top, so {5, 0, 2, 5} has width -3 and is empty,
    // while negative coordinates alone do not make a rectangle empty.
    const struct {
        RECT r;
        bool empty;
    } cases[] = {
        {{0, 0, 1, 1}, false}, {{0, 0, 0, 5}, true},  {{0, 0, 5, 0}, true},
        {{5, 0, 2, 5}, true},  {{0, 5, 5, 2}, true},  {{-10, -10, -9, -9}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRectEmpty(&c.r) != 0, c.empty) << c.r.left << "," << c.r.top;
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(Rect, UnionIgnoresEmptyRectangles) {
    const RECT a{0, 0, 10, 10};
    const RECT b{20, -5, 30, 4};
    // Zero width but a height of 100, set far away: if it were not ignored, the union would
    // stretch to 100 and 200.
    const RECT emptyFar{100, 100, 100, 200};
    RECT out{7, 7, 7, 7};

    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ((std::array{out.left, out.top, out.right, out.bottom}), (std::array{0, -5, 30, 10}));

    EXPECT_TRUE(UnionRect(&out, &emptyFar, &a));
    EXPECT_EQ((std::array{out.left, out.top, out.right, out.bottom}), (std::array{0, 0, 10, 10}));
    EXPECT_TRUE(UnionRect(&out, &b, &emptyFar));
    EXPECT_EQ((std::array{out.left, out.top, out.right, out.bottom}), (std::array{20, -5, 30, 4}));

    // With nothing to unite the call returns false and still writes, clearing the earlier result
    // to zeros.
    EXPECT_FALSE(UnionRect(&out, &emptyFar, &emptyFar));
    EXPECT_EQ((std::array{out.left, out.top, out.right, out.bottom}), (std::array{0, 0, 0, 0}));

    RECT same = a;
    // The output is also the first input, so all four sides must come from the values read before
    // writing.
    EXPECT_TRUE(UnionRect(&same, &same, &b));
    EXPECT_EQ((std::array{same.left, same.top, same.right, same.bottom}), (std::array{0, -5, 30, 10}));
}

TEST(WideText, ConversionReportsSizesWithTheTerminator) {
    const char16_t* text = u"caf\u00E9";  // 5 bytes of UTF-8 and the terminator
    // A null buffer of size 0 asks for the size needed: three ASCII letters, two bytes for é and
    // the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 6);
    char small[5];
    // Five bytes would hold the letters but not the terminator, so the call fails with 0 instead
    // of cutting the text short.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, small, sizeof small, nullptr, nullptr), 0);
    char exact[6];
    // Starts at 1, so the check below proves that the call cleared it.
    BOOL usedDefault = 1;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, exact, sizeof exact, nullptr, &usedDefault), 6);
    EXPECT_STREQ(exact, "caf\xC3\xA9");
    EXPECT_EQ(usedDefault, 0);
    // An explicit length stops early.
    char part[8];
    // Two characters are converted and the terminator is added and counted, which makes 3.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, part, sizeof part, nullptr, nullptr), 3);
    EXPECT_STREQ(part, "ca");
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, part, sizeof part, nullptr, nullptr), 0);
    EXPECT_EQ(wideToNarrow(nullptr), "");
}

TEST(CriticalSection, OneThreadMayEnterTwice) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    EnterCriticalSection(&lock);
    EnterCriticalSection(&lock);  // would hang on a plain mutex
    LeaveCriticalSection(&lock);
    LeaveCriticalSection(&lock);
    // Fully released: another thread gets in.
    bool entered = false;
    std::thread other([&] {
        EnterCriticalSection(&lock);
        entered = true;
        LeaveCriticalSection(&lock);
    });
    other.join();
    // Read after join, which orders the other thread's write before this read. Had a leave gone
    // missing, the join would wait for ever.
    EXPECT_TRUE(entered);
    DeleteCriticalSection(&lock);
    EXPECT_EQ(lock.impl, nullptr);
}

TEST(CriticalSection, KeepsThreadsApart) {
    CRITICAL_SECTION lock;
    InitializeCriticalSection(&lock);
    long counter = 0;
    const auto work = [&] {
        // The section is entered twice in each round, so the test also fails if the inner leave
        // already lets the other thread in.
        for (int i = 0; i < 100000; ++i) {
            EnterCriticalSection(&lock);
            EnterCriticalSection(&lock);
            // Read and write are separate steps, so that two threads inside at once could both
            // store the same number and lose a count. Two threads of 100000 rounds must end at
            // exactly 200000.
            const long seen = counter;
            counter = seen + 1;
            LeaveCriticalSection(&lock);
            LeaveCriticalSection(&lock);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 200000);
    DeleteCriticalSection(&lock);
}

}  // namespace
