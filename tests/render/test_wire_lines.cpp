/*
 * Checks the flat lines that stand for an atom's links in the wire-frame view, by reading back
 * what a recording device was asked to draw. The fixture puts a root at (100, 100) on the screen,
 * child() hangs atoms on it, and draw() runs DrawWireLines for the root alone. lineDraws() then
 * turns the recorded calls into vertices, which expectPoints() compares with the strokes worked
 * out by stroke(). Screen rectangles are set by hand, so the expected pixels do not depend on a
 * camera. Where there is something to draw, the lines are issued twice, and the tests compare the
 * two draws.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderFixture.h"
#include "render/WireLines.h"

namespace {

// The positions are already in screen pixels, which is why each carries an rhw. The field order
// has to follow the vertex format: position, colour, then one pair of texture coordinates.
struct LineVertex {  // format 0x144
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
};
// lineDraws() copies raw bytes into this struct, so padding or a further field would shift each
// vertex after the first.
static_assert(sizeof(LineVertex) == 28);

struct Draw {
    unsigned lines;
    std::vector<LineVertex> vertices;
};

std::vector<Draw> lineDraws(const vireo::RecordingDevice& device) {
    std::vector<Draw> out;
    for (const vireo::DeviceCall& call : device.callsNamed("DrawPrimitiveUP")) {
        // The recorder keeps arguments as doubles in call order: primitive type, number of lines,
        // vertex stride.
        EXPECT_EQ(call.args.at(0), double(D3DPT_LINELIST));
        EXPECT_EQ(call.args.at(2), 28.0);
        Draw d;
        d.lines = static_cast<unsigned>(call.args.at(1));
        d.vertices.resize(call.vertices.size() / sizeof(LineVertex));
        std::memcpy(d.vertices.data(), call.vertices.data(), d.vertices.size() * sizeof(LineVertex));
        out.push_back(d);
    }
    return out;
}

// A centre (x, y) as a 20 × 20 screen square.
RECT square(int x, int y) {
    return RECT{x - 10, y - 10, x + 10, y + 10};
}

struct Point {
    float x, y;
};

class WireLinesTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Style 1 is the wire frame; frame() needs it to draw lines, while draw() calls
        // DrawWireLines directly.
        scene->viewStyle = 1;
        root = add(nullptr, element::C);
        root->state.screenRect = square(100, 100);
    }

    AtomNode* child(int code, int x, int y, int order) {
        AtomNode* atom = add(root, code);
        atom->state.screenRect = square(x, y);
        atom->record.linkOrder = order;
        return atom;
    }

    void draw() {
        // Drops the calls recorded so far, so a test sees just this pass. Render states set
        // beforehand stay in force, which the ambient tests rely on.
        clear();
        DrawWireLines(scene, root, &device);
    }

    // The vertices of one stroke from P = (100, 100) to q through the integer middle.
    static std::vector<Point> stroke(Point q, Point shift) {
        const Point p{100, 100};
        // The middle is cut to whole pixels toward the start point: a distance of 51 would put it
        // at 125, and one of -100 puts it at 50.
        const Point n{static_cast<float>(100 + static_cast<int>(q.x - 100) / 2),
                      static_cast<float>(100 + static_cast<int>(q.y - 100) / 2)};
        // A line list shares no vertices, so the middle appears twice, as the end of one half and
        // the start of the other. That makes four vertices per stroke and lets each half have its
        // own colour.
        return {{p.x + shift.x, p.y + shift.y}, {n.x + shift.x, n.y + shift.y},
                {n.x + shift.x, n.y + shift.y}, {q.x + shift.x, q.y + shift.y}};
    }

    AtomNode* root = nullptr;
};

// The angles use 3.141629 for pi, so shifted points may be off by a few ten-thousandths.
void expectPoints(const std::vector<LineVertex>& vertices, std::size_t first, const std::vector<Point>& points) {
    // Stops before reading past the end. The assertion leaves only this helper, and the calling
    // test goes on.
    ASSERT_GE(vertices.size(), first + points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(first + i);
        EXPECT_NEAR(vertices[first + i].x, points[i].x, 1e-3);
        EXPECT_NEAR(vertices[first + i].y, points[i].y, 1e-3);
    }
}

TEST_F(WireLinesTest, StrokesPerLinkOrder) {
    struct Case {
        int order;
        unsigned lines;
    };
    // A stroke is two lines, so orders 1 to 3 give 2, 4 and 6. Orders 0 and 4 have no strokes, and
    // then no draw call may be made at all.
    for (const Case& c : {Case{1, 2}, Case{2, 4}, Case{3, 6}, Case{0, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.order);
        AtomNode* atom = child(element::C, 200, 100, c.order);
        draw();
        const std::vector<Draw> draws = lineDraws(device);
        if (c.lines == 0) {
            EXPECT_TRUE(draws.empty());
        } else {
            ASSERT_EQ(draws.size(), 2u);
            EXPECT_EQ(draws[0].lines, c.lines);
            EXPECT_EQ(draws[1].lines, c.lines);
        }
        // The list is emptied before the delete, so the root keeps no pointer to the deleted atom
        // and the next case starts with one child.
        root->children.clear();
        delete atom;
    }
}

TEST_F(WireLinesTest, MultipleLinksAreShiftedFiveSidewaysAndNotThickened) {
    struct Case {
        Point q;
        int order;
        Point o;  // (5 sin a, 5 cos a) with a the angle of (dx, -dy)
    };
    // For (100, 200) the direction is (0, -100) once y is turned upward, so a is -90° and the
    // shift is (-5, 0).
    const Case cases[] = {
        {{200, 100}, 2, {0, 5}},
        {{100, 200}, 2, {-5, 0}},
        {{200, 100}, 3, {0, 5}},
        {{0, 100}, 3, {0, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y << " order " << c.order);
        AtomNode* atom = child(element::C, static_cast<int>(c.q.x), static_cast<int>(c.q.y), c.order);
        draw();
        const std::vector<Draw> draws = lineDraws(device);
        ASSERT_EQ(draws.size(), 2u);
        for (const Draw& d : draws) {
            // The strokes come in a fixed order, four vertices each: shifted one way, shifted the
            // other way, then the unshifted one of a triple link. Both draws must hold the same
            // points.
            expectPoints(d.vertices, 0, stroke(c.q, c.o));
            expectPoints(d.vertices, 4, stroke(c.q, {-c.o.x, -c.o.y}));
            if (c.order == 3) expectPoints(d.vertices, 8, stroke(c.q, {0, 0}));
        }
        root->children.clear();
        delete atom;
    }
}

TEST_F(WireLinesTest, SingleLinksAreThickenedByOneThenTwoPixels) {
    struct Case {
        Point q;
        Point step;  // sideways move per draw
    };
    const Case cases[] = {
        {{200, 100}, {0, -1}},  // horizontal: vertically
        {{0, 100}, {0, 1}},
        {{100, 200}, {1, 0}},   // vertical: horizontally
        {{100, 0}, {-1, 0}},
        {{200, 200}, {1, 0}},   // 45°: along x only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y);
        AtomNode* atom = child(element::C, static_cast<int>(c.q.x), static_cast<int>(c.q.y), 1);
        draw();
        const std::vector<Draw> draws = lineDraws(device);
        ASSERT_EQ(draws.size(), 2u);
        // The first draw is moved by one step and the second by two: a line to (200, 100) lies at
        // y = 99, then at y = 98. Neither lies on the exact centre line.
        expectPoints(draws[0].vertices, 0, stroke(c.q, c.step));
        expectPoints(draws[1].vertices, 0, stroke(c.q, {2 * c.step.x, 2 * c.step.y}));
        root->children.clear();
        delete atom;
    }
}

TEST_F(WireLinesTest, MixedChildrenKeepTheirOwnStrokes) {
    child(element::C, 200, 100, 2);
    child(element::C, 100, 200, 1);
    draw();
    const std::vector<Draw> draws = lineDraws(device);
    ASSERT_EQ(draws.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // One draw call holds the links of both children: four lines for the double link and two
        // for the single one. The single link's vertices therefore start at 8, and only they move
        // between the draws.
        EXPECT_EQ(draws[i].lines, 6u);
        expectPoints(draws[i].vertices, 0, stroke({200, 100}, {0, 5}));
        expectPoints(draws[i].vertices, 4, stroke({200, 100}, {0, -5}));
        expectPoints(draws[i].vertices, 8, stroke({100, 200}, {i + 1.0f, 0}));
    }
}

TEST_F(WireLinesTest, HalvesInTheirAtomsColoursAndTheViewportOrigin) {
    engine().viewport().setOrigin(10, 20);
    child(element::O, 200, 100, 1);
    draw();
    const std::vector<Draw> draws = lineDraws(device);
    ASSERT_EQ(draws.size(), 2u);
    const std::vector<LineVertex>& v = draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // The viewport origin is added to the screen position: 100 + 10 across, and 100 + 20 - 1 down,
    // where the 1 is the first draw's thickening step.
    EXPECT_NEAR(v[0].x, 110.0f, 1e-4);
    EXPECT_NEAR(v[0].y, 120.0f - 1.0f, 1e-4);
    EXPECT_NEAR(v[3].x, 210.0f, 1e-4);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t c = v[i].colour;
        EXPECT_EQ(c >> 24, 0xFFu);
        const std::uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        // The first two vertices are the root's half and the last two the child's, so the colour
        // changes at the doubled middle point. 139 and 140 are both accepted to allow for
        // rounding.
        if (i < 2) {  // the carbon's grey
            EXPECT_TRUE(r == g && g == b && (r == 139 || r == 140)) << std::hex << c;
        } else {  // the oxygen's red
            EXPECT_TRUE(r >= 239 && g == 0 && b == 0) << std::hex << c;
        }
    }
}

TEST_F(WireLinesTest, AmbientIsPutBackAndEdgeAntialiasLeftOn) {
    child(element::C, 200, 100, 1);
    device.SetRenderState(D3DRS_AMBIENT, 0x00123456);
    // Lighting is switched off first, so finding it on afterwards shows that the pass itself sets
    // it.
    device.SetRenderState(D3DRS_LIGHTING, FALSE);
    draw();
    EXPECT_EQ(device.renderState(D3DRS_AMBIENT), 0x00123456u);
    EXPECT_EQ(device.renderState(D3DRS_EDGEANTIALIAS), 1u);
    EXPECT_EQ(device.renderState(D3DRS_LIGHTING), 1u);
    // The lines themselves are drawn in full ambient light.
    bool sawFull = false;
    for (const vireo::DeviceCall& call : device.calls()) {
        // 4294967295 is 0xFFFFFFFF as a double. Walking the calls in order shows that it was set
        // before the first draw, which the final state cannot tell.
        if (call.name == "SetRenderState" && call.args[0] == double(D3DRS_AMBIENT) && call.args[1] == 4294967295.0)
            sawFull = true;
        if (call.name == "DrawPrimitiveUP") {
            EXPECT_TRUE(sawFull);
        }
    }

    // When the old ambient value cannot be read there is nothing to put back, so 0x00FFFFFF is
    // left instead.
    device.failAmbientRead = true;
    draw();
    EXPECT_EQ(device.renderState(D3DRS_AMBIENT), 0x00FFFFFFu);
}

TEST_F(WireLinesTest, AtomWithoutChildrenOnlySetsAndResetsTheStates) {
    device.SetRenderState(D3DRS_AMBIENT, 0x00ABCDEF);
    draw();
    EXPECT_TRUE(lineDraws(device).empty());
    // One read and four writes are made even with no lines to draw. The write that prepares this
    // test is not among them, because draw() clears the record first.
    const std::vector<std::string> expected = {"GetRenderState", "SetRenderState", "SetRenderState", "SetRenderState",
                                               "SetRenderState"};
    EXPECT_EQ(callNames(device), expected) << device.text();
    EXPECT_EQ(device.renderState(D3DRS_AMBIENT), 0x00ABCDEFu);
    EXPECT_EQ(device.renderState(D3DRS_EDGEANTIALIAS), 1u);
}

TEST_F(WireLinesTest, BuffersGrowOnceAndAreReused) {
    child(element::C, 200, 100, 1);
    child(element::C, 150, 150, 2);
    draw();
    ASSERT_NE(meshesOf(root), nullptr);
    const int handle = meshesOf(root)->wireLines.bufferA;
    // The single link takes 4 vertices and the double link 8; the capacity is twice that sum of
    // 12.
    EXPECT_EQ(meshesOf(root)->wireLines.capacity, 24u);
    EXPECT_EQ(engine().renderer().buffers().find(handle)->fvf, 0x144u);
    draw();
    // An unchanged handle means that the second pass found enough room and made no new buffer.
    EXPECT_EQ(meshesOf(root)->wireLines.bufferA, handle);
}

// Goes through frame(), which has to reach the atoms below the root as well.
TEST_F(WireLinesTest, WireFrameFrameDrawsTheLinesOfEveryAtom) {
    AtomNode* c = child(element::C, 0, 0, 1);
    add(c, element::H);
    frame();
    // Root to child, child to hydrogen: each drawn twice; the hydrogen has no lines.
    EXPECT_EQ(lineDraws(device).size(), 4u);
    EXPECT_EQ(device.renderState(D3DRS_EDGEANTIALIAS), 1u);
}

}  // namespace
