/*
 * Checks how atoms and links are drawn by reading back the Direct3D calls that a recording device
 * has logged. A test sets up atoms or a bare cylinder, clears the log, calls DrawLinkCylinder,
 * DrawStickLink or DrawAtom, and then inspects the calls. The helper cylinders() pairs each strip
 * draw with the last world transform before it, so the log has to be cleared first or earlier
 * draws would be counted too. StickTest adds a two-atom tree whose child carries the link under
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "RenderFixture.h"
#include "model/NodeFlags.h"
#include "render/AtomDrawing.h"
#include "render/StickLink.h"

namespace {

using LinkDrawingTest = RenderTest;

// One drawn cylinder, read from the rows of its world matrix: the fourth row is where the local
// origin lands and the first row where the unit x axis lands, so from + axis is the far end.
struct Cylinder {
    CalVector from;
    CalVector axis;  // to − from
    float radius;    // radius factor: length of the stretched y axis
};

// The row counts from 0, so row 1 is the image of the local y axis. Only the three spatial columns
// enter the length.
float rowLength(const D3DMATRIX& m, int row) {
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// Every unit-cylinder draw with the world transform in force for it.
std::vector<Cylinder> cylinders(const vireo::RecordingDevice& device) {
    std::vector<Cylinder> out;
    D3DMATRIX world{};
    for (const vireo::DeviceCall& call : device.calls()) {
        // A transform holds for the draws after it until the next one replaces it. The name is
        // tested first, so the arguments of other calls are not read here.
        if (call.name == "SetTransform" && call.args.at(0) == double(D3DTS_WORLD)) world = loggedMatrix(call);
        if (call.name == "DrawPrimitiveUP") {
            EXPECT_EQ(call.args.at(0), double(D3DPT_TRIANGLESTRIP));
            // A strip of 72 triangles needs 72 + 2 = 74 vertices, that is 37 pairs around the
            // tube. The 32 is the size of one vertex in bytes.
            EXPECT_EQ(call.args.at(1), 72);
            EXPECT_EQ(call.args.at(2), 32);
            // The radius is a factor on the mesh, not a length: the mesh has radius 0.3, so a
            // factor of 0.5 draws a tube of radius 0.15.
            out.push_back(Cylinder{CalVector(world._41, world._42, world._43),
                                   CalVector(world._11, world._12, world._13), rowLength(world, 1)});
        }
    }
    return out;
}

float dot(const CalVector& a, const CalVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

::testing::AssertionResult vectorNear(const CalVector& a, const CalVector& b, float tolerance = 1e-4f) {
    // Each component is compared on its own, so two points that pass can be up to about 1.7 times
    // the tolerance apart. A NaN fails the comparison and is reported as a failure.
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

struct Stick {
    AtomNode* root;
    AtomNode* child;
};

class StickTest : public RenderTest {
protected:
    // The root is always a carbon; only the child's element varies. Clearing the log at the end
    // drops whatever building the tree recorded.
    Stick build(int childElement = element::O) {
        AtomNode* root = add(nullptr, element::C);
        AtomNode* child = add(root, childElement);
        clear();
        return Stick{root, child};
    }
};

TEST_F(StickTest, CylindersPerLinkOrder) {
    const Stick s = build();
    const CalVector a = s.child->state.worldPosition;
    const CalVector b = s.root->state.worldPosition;
    // Both halves run from their atom to this point, so the axis expected for a half is mid − end.
    const CalVector mid = a + (b - a) / 2.0f;
    CalVector link = b - a;
    // From here on link is a direction only. The check on its former length stops the test on a
    // degenerate link, where the axis and offset checks would mean little.
    ASSERT_GT(link.normalize(), 1.0f);

    struct Case {
        int order;
        std::vector<float> radii;  // of one half, in drawing order
        float offset;              // distance of the outer cylinders from the centre line
    };
    // Orders 0 and 4 have no radii, so the loops over cylinders do nothing for them; what remains
    // checked is that both materials are still set and no cylinder is drawn. For order 3 the
    // thicker middle cylinder comes second.
    const Case cases[] = {
        {1, {1.0f}, 0.0f},
        {2, {0.5f, 0.5f}, 0.3f},
        {3, {0.33f, 0.5f, 0.33f}, 0.45f},
        {0, {}, 0.0f},
        {4, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        s.child->record.linkOrder = c.order;
        clear();
        DrawStickLink(scene, s.child, &device);
        EXPECT_EQ(device.callsNamed("SetMaterial").size(), 2u);
        const std::vector<Cylinder> drawn = cylinders(device);
        const std::size_t n = c.radii.size();
        // This has to stop the test on a mismatch, because the loops below index up to 2n − 1.
        ASSERT_EQ(drawn.size(), 2 * n);
        for (std::size_t half = 0; half < 2; ++half) {
            const CalVector end = half == 0 ? a : b;
            for (std::size_t i = 0; i < n; ++i) {
                // The child's half comes first in the list, then the parent's: for order 3, half 1
                // with i = 2 gives index 5, the last of six.
                const Cylinder& cyl = drawn[half * n + i];
                EXPECT_NEAR(cyl.radius, c.radii[i], 1e-5);
                // Each half reaches the middle (a link along -x turns by 3.14, not quite pi).
                EXPECT_TRUE(vectorNear(cyl.axis, mid - end, 0.01f));
                const CalVector offset = cyl.from - end;
                EXPECT_NEAR(std::abs(dot(offset, link)), 0.0f, 1e-4);  // beside the link, not along it
                // A single cylinder and the middle one of three lie on the centre line; with two
                // cylinders neither does.
                const bool centred = n == 1 || (n == 3 && i == 1);
                EXPECT_NEAR(offset.length(), centred ? 0.0f : c.offset, 1e-4);
            }
            if (n >= 2) {
                // The outer cylinders lie mirrored about the atom, so their starts average to its
                // position and their sum is twice that.
                EXPECT_TRUE(vectorNear(drawn[half * n].from + drawn[half * n + n - 1].from, end * 2.0f));
            }
        }
        if (n >= 2) {
            // Both halves lie side by side the same way.
            EXPECT_TRUE(vectorNear(drawn[0].from - a, drawn[n].from - b));
        }
    }

    // The offsets are taken from the atom's frame.
    s.child->record.linkOrder = 2;
    clear();
    DrawStickLink(scene, s.child, &device);
    // For order 2 the first cylinder is shifted by 0.3 along the atom's own z axis, which the
    // world rotation turns into scene directions.
    CalVector u(0.0f, 0.0f, 0.3f);
    u *= s.child->state.worldRotation;
    EXPECT_TRUE(vectorNear(cylinders(device)[0].from, a + u));
}

TEST_F(StickTest, HalvesTakeTheMaterialsOfTheirAtomsAndTheLinkTint) {
    const Stick s = build();
    const D3DCOLORVALUE own = s.child->state.material.Diffuse;
    const D3DCOLORVALUE parent = s.root->state.material.Diffuse;
    // If both atoms had the same green, swapping the two halves could go unnoticed in the cases
    // that compare diffuse colours.
    ASSERT_NE(own.g, parent.g);
    const float grey = 127.0f / 255.0f;
    struct Case {
        int linkFlags;
        float emissive[4];
        bool selected;
    };
    // Current outranks Selected: with both set the tint is grey and the diffuse colour stays the
    // atom's. Only Selected without Current replaces the rest of the material as well.
    const Case cases[] = {
        {NodeFlag::Initial, {0, 0, 0, 1}, false},
        {NodeFlag::Initial | NodeFlag::Current, {grey, grey, grey, 1}, false},
        {NodeFlag::Initial | NodeFlag::Current | NodeFlag::Selected, {grey, grey, grey, 1}, false},
        {NodeFlag::Initial | NodeFlag::Selected, {127.0f / 255.0f, 102.0f / 255.0f, 0, 1}, true},
    };
    s.child->state.material.Emissive = {0.2f, 0.2f, 0.2f, 0.2f};  // the atom's own tint is not the link's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linkFlags);
        s.child->state.linkFlags = c.linkFlags;
        clear();
        DrawStickLink(scene, s.child, &device);
        const std::vector<vireo::DeviceCall> materials = device.callsNamed("SetMaterial");
        ASSERT_EQ(materials.size(), 2u);
        for (int half = 0; half < 2; ++half) {
            // The logged arguments follow the fields of the Direct3D material: diffuse at 0 to 3,
            // ambient at 4 to 7, specular at 8 to 11, emissive at 12 to 15 and power at 16.
            const std::vector<double>& m = materials[half].args;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[12 + k], c.emissive[k], 1e-6);
            const D3DCOLORVALUE& diffuse = half == 0 ? own : parent;
            if (c.selected) {
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], 140.0 / 255.0, 1e-6);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[4 + k], 76.0 / 255.0, 1e-6);
                for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[8 + k], 1.0, 1e-6);
                EXPECT_NEAR(m[16], 100.0, 1e-6);
            } else {
                EXPECT_NEAR(m[0], diffuse.r, 1e-6);
                EXPECT_NEAR(m[1], diffuse.g, 1e-6);
                EXPECT_NEAR(m[2], diffuse.b, 1e-6);
            }
        }
        // The atom's half is drawn in its material, then the parent's half.
        std::vector<std::string> order;
        // Transforms and other calls are left out, since only the interleaving matters. The link
        // built here is a single one, which gives one draw per material.
        for (const vireo::DeviceCall& call : device.calls())
            if (call.name == "SetMaterial" || call.name == "DrawPrimitiveUP") order.push_back(call.name);
        EXPECT_EQ(order, (std::vector<std::string>{"SetMaterial", "DrawPrimitiveUP", "SetMaterial",
                                                   "DrawPrimitiveUP"}));
    }
}

TEST_F(StickTest, MarkerAtomDrawsOnlyItsOwnHalf) {
    const Stick s = build(element::Marker);
    for (int order : {1, 2, 3}) {
        s.child->record.linkOrder = order;
        clear();
        DrawStickLink(scene, s.child, &device);
        EXPECT_EQ(device.callsNamed("SetMaterial").size(), 1u);
        const std::vector<Cylinder> drawn = cylinders(device);
        // One half of a link of order 1, 2 or 3 has as many cylinders as the order, and the
        // parent's half is missing altogether.
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(order));
        const CalVector a = s.child->state.worldPosition;
        // The limit leaves room for the widest sideways shift, 0.45 for the outer cylinders of a
        // triple link.
        for (const Cylinder& c : drawn) EXPECT_LT((c.from - a).length(), 0.5f);
    }
}

// The closure hangs on the start and the start on the root, so for the closure it is a ring size
// two levels up that suppresses the link. Once that size is zero, the closure's link is drawn with
// both halves again.
TEST_F(StickTest, LinksDrawnFromTheOtherRingAreSkipped) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* start = add(root, element::C);
    AtomNode* closure = add(start, element::C);
    start->state.ringRole = RingRole::Start;
    closure->state.ringRole = RingRole::Closure;
    root->record.ringSize = 6;  // the ring is fused onto the root's ring
    for (AtomNode* atom : {start, closure}) {
        clear();
        DrawStickLink(scene, atom, &device);
        EXPECT_TRUE(device.calls().empty()) << device.text();
    }
    root->record.ringSize = 0;
    clear();
    DrawStickLink(scene, closure, &device);
    EXPECT_EQ(cylinders(device).size(), 2u);

    clear();
    DrawStickLink(scene, root, &device);  // no parent
    EXPECT_TRUE(device.calls().empty());
}

// For a link along −x the cross product of +x and the direction is zero and gives no axis to turn
// about, so a fixed turn about y is expected in this one case.
TEST_F(LinkDrawingTest, CylinderAlongMinusXIsAHalfTurnAboutY) {
    clear();
    DrawLinkCylinder(scene, &device, CalVector(5.0f, 0.0f, 0.0f), CalVector(1.0f, 0.0f, 0.0f), 0.5f);
    std::vector<Cylinder> drawn = cylinders(device);
    ASSERT_EQ(drawn.size(), 1u);
    // The link is 4 long, so the turn by 3.14 leaves a z of 4 × sin 3.14 ≈ 0.0064. That is far
    // above the tolerance of 1e-5, so a turn by exactly pi would fail the z check below.
    EXPECT_NEAR(drawn[0].axis.x, 4.0f * std::cos(3.14f), 1e-5);
    EXPECT_EQ(drawn[0].axis.y, 0.0f);
    EXPECT_NEAR(std::abs(drawn[0].axis.z), 4.0f * std::sin(3.14f), 1e-5);  // 3.14, not pi
    EXPECT_NEAR(drawn[0].radius, 0.5f, 1e-5);
    EXPECT_TRUE(vectorNear(drawn[0].from, CalVector(5.0f, 0.0f, 0.0f)));

    // Any other direction turns +x onto it.
    for (const CalVector& d : {CalVector(-1.0f, 0.001f, 0.0f), CalVector(0.0f, 0.0f, -3.0f), CalVector(2.0f, 0.0f, 0.0f),
                               CalVector(1.0f, -2.0f, 2.0f)}) {
        clear();
        // With the start at (1, 1, 1) instead of the origin, the axis equals d only if the start
        // is subtracted from the end.
        DrawLinkCylinder(scene, &device, CalVector(1.0f, 1.0f, 1.0f), CalVector(1.0f, 1.0f, 1.0f) + d, 1.0f);
        drawn = cylinders(device);
        ASSERT_EQ(drawn.size(), 1u);
        // The direction (−1, 0.001, 0) is nearly −x but still needs the general turn: the fixed
        // half turn would leave y at 0, ten times the tolerance away.
        EXPECT_TRUE(vectorNear(drawn[0].axis, d));
        // Length must not affect thickness: (1, −2, 2) is 3 long and still has radius factor 1.
        EXPECT_NEAR(drawn[0].radius, 1.0f, 1e-5);
    }
}

TEST_F(LinkDrawingTest, CylinderBaseAndWorldRestore) {
    D3DXMATRIX before;
    D3DXMatrixTranslation(&before, 10.0f, 0.0f, 0.0f);
    device.SetTransform(D3DTS_WORLD, &before);
    // The two candidate base matrices shift along different axes, x by 10 and y by 5, so the start
    // of the drawn cylinder tells which one was used.
    D3DXMatrixTranslation(&scene->lastSceneTransform, 0.0f, 5.0f, 0.0f);

    for (bool sceneSpace : {true, false}) {
        clear();
        DrawLinkCylinder(scene, &device, CalVector(), CalVector(2.0f, 0.0f, 0.0f), 1.0f, sceneSpace);
        const std::vector<Cylinder> drawn = cylinders(device);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_TRUE(vectorNear(drawn[0].from, sceneSpace ? CalVector(0.0f, 5.0f, 0.0f) : CalVector(10.0f, 0.0f, 0.0f)));
        // Whichever base was used, the device must get its former world matrix back, and that
        // restore has to be the last call, after the draw.
        EXPECT_TRUE(matrixNear(device.transform(D3DTS_WORLD), before));
        EXPECT_EQ(device.calls().back().name, "SetTransform");
    }

    MeshBuffers* cylinder = resources->unitCylinder;
    // The mesh pointer belongs to resources that outlive this block, so it is put back at the end.
    // The check in between is an EXPECT, which does not leave the test and so cannot skip the
    // restore.
    resources->unitCylinder = nullptr;
    clear();
    DrawLinkCylinder(scene, &device, CalVector(), CalVector(2.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_TRUE(device.calls().empty());
    resources->unitCylinder = cylinder;
}

TEST_F(LinkDrawingTest, UnitCylinderVertices) {
    MeshBuffers* mesh = resources->unitCylinder;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->formatA, 0x1C4);
    EXPECT_EQ(mesh->formatB, 0x112);
    EXPECT_EQ(mesh->capacity, 74u);
    const vireo::VertexBuffer* buffer = engine().renderer().buffers().find(mesh->bufferB);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->stride, 32u);
    ASSERT_GE(buffer->data.size(), 74u * 32u);
    // A vertex is eight floats: position at 0 to 2, normal at 3 to 5, then two zeros. The size
    // check above keeps the copy within the buffer.
    std::vector<float> v(74 * 8);
    std::memcpy(v.data(), buffer->data.data(), 74 * 32);

    for (int i = 0; i < 74; ++i) {
        SCOPED_TRACE(i);
        const float* p = &v[i * 8];
        // Even vertices lie at the x = 0 end and odd ones at x = 1, so the strip zigzags along the
        // tube.
        EXPECT_EQ(p[0], i % 2 == 0 ? 0.0f : 1.0f);
        EXPECT_NEAR(std::hypot(p[1], p[2]), 0.3f, 1e-5);
        EXPECT_NEAR(std::hypot(p[4], p[5]), 1.0f, 1e-5);  // the normal is the unit radius
        EXPECT_NEAR(p[3], 0.0f, 1e-6);
        EXPECT_NEAR(p[1], 0.3f * p[4], 1e-6);
        EXPECT_NEAR(p[2], 0.3f * p[5], 1e-6);
        EXPECT_EQ(p[6], 0.0f);
        EXPECT_EQ(p[7], 0.0f);
    }
    // The first radius is (1, 0, 0) × (0, 0.9, 0.3), normalised; the last pair repeats the first exactly.
    const float h = std::hypot(0.9f, 0.3f);
    // The cross product is (0, −0.3, 0.9) and h is about 0.949, so the first normal is about (0,
    // −0.316, 0.949).
    EXPECT_NEAR(v[4], -0.3f / h, 1e-6);
    EXPECT_NEAR(v[5], 0.9f / h, 1e-6);
    // Vertex 72 opens the 37th pair. Thirty-six steps of 6.28 / 36 stop just short of a full
    // circle, so only a repeat of the first pair closes the seam exactly.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(v[72 * 8 + k], v[k]);
    // Neighbouring pairs are 6.28 / 36 apart.
    const float step = std::acos(v[4] * v[2 * 8 + 4] + v[5] * v[2 * 8 + 5]);
    EXPECT_NEAR(step, 6.28f / 36.0f, 1e-4);

    clear();
    DrawLinkCylinder(scene, &device, CalVector(), CalVector(1.0f, 0.0f, 0.0f), 1.0f);
    const std::vector<vireo::DeviceCall> draws = device.callsNamed("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices.size(), 74u * 32u);
}

TEST_F(StickTest, DrawAtomDispatchesOnTheViewStyle) {
    const Stick s = build();
    struct Case {
        int style;
        // Spheres are counted by indexed draws and cylinders by strip draws. The ambient reads
        // reveal the drawer behind styles 1 and 3, which makes neither kind of draw.
        std::size_t spheres, cylinders, ambientReads;
    };
    // The style is not a free mix of bits: 6 draws nothing although it joins 2 and 4, while 3 acts
    // like 1. Only 2 adds link cylinders.
    const Case cases[] = {
        {2, 1, 2, 0}, {4, 1, 0, 0}, {1, 0, 0, 1}, {9, 0, 0, 0}, {0x11, 0, 0, 0}, {0x21, 0, 0, 0}, {0, 0, 0, 0},
        {3, 0, 0, 1}, {8, 0, 0, 0}, {6, 0, 0, 0},
    };
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        scene->viewStyle = c.style;
        // DrawAtom overwrites both values in the atom itself, so they are spoilt again for each
        // style; otherwise later cases would pass on what the first one left.
        s.child->state.material.Power = 7.0f;
        s.child->state.material.Diffuse.a = 0.25f;
        clear();
        DrawAtom(scene, s.child, &device, world);
        // The material and the world matrix are set even for styles that draw nothing, and the
        // indexing below relies on it.
        ASSERT_GE(device.calls().size(), 2u);
        EXPECT_EQ(device.calls()[0].name, "SetMaterial");
        EXPECT_EQ(device.calls()[0].args[3], 1.0);    // diffuse alpha
        EXPECT_EQ(device.calls()[0].args[16], 25.0);  // power
        EXPECT_EQ(s.child->state.material.Power, 25.0f);
        EXPECT_EQ(s.child->state.material.Diffuse.a, 1.0f);
        EXPECT_EQ(device.calls()[1].name, "SetTransform");
        EXPECT_TRUE(matrixNear(loggedMatrix(device.calls()[1]), world));
        EXPECT_EQ(device.callsNamed("DrawIndexedPrimitiveUP").size(), c.spheres);
        EXPECT_EQ(cylinders(device).size(), c.cylinders);
        std::size_t ambient = 0;
        for (const vireo::DeviceCall& call : device.callsNamed("GetRenderState"))
            if (call.args[0] == double(D3DRS_AMBIENT)) ++ambient;
        EXPECT_EQ(ambient, c.ambientReads);
    }
}

// The delete mark adds a second material in style 2 and has no effect on the materials in style 4.
// The sphere is drawn once either way, so the preview recolours it instead of adding another.
TEST_F(StickTest, DeletionPreviewOnlyInBallsAndSticks) {
    const Stick s = build();
    s.child->state.atomFlags |= NodeFlag::DeleteMark;
    D3DXMATRIX world = identity();
    for (int style : {2, 4}) {
        SCOPED_TRACE(style);
        scene->viewStyle = style;
        clear();
        DrawAtom(scene, s.child, &device, world);
        const std::vector<vireo::DeviceCall> materials = device.callsNamed("SetMaterial");
        if (style == 2) {
            ASSERT_EQ(materials.size(), 4u);  // own, preview, then the two link halves
            const std::vector<double>& m = materials[1].args;
            EXPECT_NEAR(m[3], 0.9, 1e-6);
            EXPECT_NEAR(m[12], 76.0 / 255.0, 1e-6);
            EXPECT_NEAR(m[13], 178.0 / 255.0, 1e-6);
            EXPECT_NEAR(m[14], 1.0, 1e-6);
            EXPECT_NEAR(m[15], 1.0, 1e-6);
            EXPECT_EQ(s.child->state.material.Diffuse.a, 1.0f);  // a copy: the atom keeps its own
        } else {
            EXPECT_EQ(materials.size(), 1u);
        }
        EXPECT_EQ(device.callsNamed("DrawIndexedPrimitiveUP").size(), 1u);
    }
}

TEST_F(StickTest, NoSphereForMarkersAndStandIns) {
    const Stick marker = build(element::Marker);
    AtomNode* closure = add(marker.root, element::C);
    closure->state.ringRole = RingRole::Closure;
    for (int style : {2, 4}) {
        scene->viewStyle = style;
        for (AtomNode* atom : {marker.child, closure}) {
            clear();
            DrawAtom(scene, atom, &device, identity());
            EXPECT_EQ(device.callsNamed("DrawIndexedPrimitiveUP").size(), 0u);
        }
        clear();
        // An ordinary atom must still get its sphere; without this check, drawing no spheres at
        // all would pass.
        DrawAtom(scene, marker.root, &device, identity());
        EXPECT_EQ(device.callsNamed("DrawIndexedPrimitiveUP").size(), 1u);
    }
}

}  // namespace
