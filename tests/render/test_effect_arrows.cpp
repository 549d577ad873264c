// Electron-shift arrows of the effects style.
#include <gtest/gtest.h>

#include "CloudsFixture.h"

namespace {

// ---- arrows ----------------------------------------------------------------------------

struct Segment {
    float fx, fy, tx, ty;
};
::testing::AssertionResult shaft(const UserDraw& arrow, Segment s, float tolerance = 1e-3f) {
    const ScreenVertex& from = arrow.vertices.at(0);
    const ScreenVertex& to = arrow.vertices.at(1);
    if (std::abs(from.x - s.fx) <= tolerance && std::abs(from.y - s.fy) <= tolerance &&
        std::abs(to.x - s.tx) <= tolerance && std::abs(to.y - s.ty) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << from.x << ", " << from.y << ") -> (" << to.x << ", " << to.y
                                         << ") vs (" << s.fx << ", " << s.fy << ") -> (" << s.tx << ", " << s.ty << ")";
}

class ArrowsTest : public CloudsTest {
protected:
    // A parent centred at (100, 200) and its atom at (300, 200), with side points 20 above
    // and below the link.
    void layOut(AtomNode* parent, AtomNode* atom) {
        parent->state.screenRect = RECT{90, 190, 110, 210};
        atom->state.screenRect = RECT{290, 190, 310, 210};
        const float points[8] = {300, 180, 100, 180, 300, 220, 100, 220};
        std::memcpy(atom->state.screenPoints, points, sizeof points);
    }
    void arrows(AtomNode* atom) {
        clearLogs();
        DrawEffectArrows(atom, scene);
    }
};

TEST_F(ArrowsTest, LinkArrowPointsTowardTheHigherPolarity) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    layOut(c, o);
    struct Case {
        int oxygenCharge;
        int arrows;
        Segment s;
    };
    const Case cases[] = {
        {0, 1, {100, 200, 260, 200}},   // 1.72 against 1.275: toward the oxygen
        {1, 1, {300, 200, 140, 200}},   // a cation's value drops by one: away from it
        {-1, 1, {100, 200, 260, 200}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oxygenCharge);
        o->record.charge = k.oxygenCharge;
        arrows(o);
        const std::vector<UserDraw> drawn = arrowsIn(device, kLinkArrow);
        ASSERT_EQ(drawn.size(), std::size_t(k.arrows));
        EXPECT_TRUE(shaft(drawn[0], k.s));
    }
    // Equal values: no link arrow.
    AtomNode* other = add(c, element::C);
    layOut(c, other);
    arrows(other);
    EXPECT_TRUE(arrowsIn(device, kLinkArrow).empty());
    // The root and a marker atom draw nothing of their own.
    arrows(c);
    EXPECT_TRUE(userDraws(device).empty());
    AtomNode* marker = add(c, element::Marker);
    layOut(c, marker);
    marker->record.effectStyle = 3;
    arrows(marker);
    EXPECT_TRUE(userDraws(device).empty());
}

TEST_F(ArrowsTest, SideArrowsFollowTheEffectKind) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);  // equal polarity: only side arrows
    layOut(c1, c2);
    struct Case {
        int kind;
        std::vector<Segment> arrows;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {3, {{300, 180, 220, 180}, {100, 180, 180, 180}, {300, 220, 220, 220}, {100, 220, 180, 220}}},
        {5, {{260, 180, 140, 180}, {260, 220, 140, 220}}},  // toward the parent
        {6, {{140, 180, 260, 180}, {140, 220, 260, 220}}},  // toward the atom
        {4, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        c2->record.effectStyle = k.kind;
        arrows(c2);
        const std::vector<UserDraw> drawn = arrowsIn(device, kSideArrow);
        ASSERT_EQ(drawn.size(), k.arrows.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_TRUE(shaft(drawn[i], k.arrows[i])) << i;
        EXPECT_TRUE(arrowsIn(device, kLinkArrow).empty());
    }
}

TEST_F(ArrowsTest, HeadsSitBehindTheTipOnScreen) {
    struct Case {
        ArrowPoint from, to;
    };
    // Right, down the screen, up the screen, left.
    const Case cases[] = {{{0, 0}, {100, 0}}, {{50, 0}, {50, 80}}, {{50, 80}, {50, 0}}, {{100, 40}, {0, 40}}};
    for (const Case& c : cases) {
        clearLogs();
        DrawArrow(c.from, c.to, 0xFF123456);
        const std::vector<UserDraw> drawn = userDraws(device);
        ASSERT_EQ(drawn.size(), 1u);
        const UserDraw& a = drawn[0];
        ASSERT_EQ(a.vertices.size(), 6u);
        EXPECT_EQ(a.type, D3DPT_LINELIST);
        EXPECT_TRUE(shaft(a, {c.from.x, c.from.y, c.to.x, c.to.y}));
        const float dx = c.to.x - c.from.x;
        const float dy = c.to.y - c.from.y;
        const float n = std::sqrt(dx * dx + dy * dy);
        for (int i : {3, 5}) {
            EXPECT_EQ(a.vertices[std::size_t(i) - 1].x, c.to.x);  // both strokes start at the tip
            const float hx = a.vertices[std::size_t(i)].x - c.to.x;
            const float hy = a.vertices[std::size_t(i)].y - c.to.y;
            EXPECT_NEAR(std::sqrt(hx * hx + hy * hy), 10.0f, 1e-3f);
            // Back along the shaft by 10 cos(3.14 / 15).
            EXPECT_NEAR((hx * dx + hy * dy) / n, -10.0f * std::cos(0.20933333f), 1e-2f);
            EXPECT_EQ(a.vertices[std::size_t(i)].colour, 0xFF123456u);
        }
        // The two strokes lie on either side of the shaft.
        const float side3 = dx * (a.vertices[3].y - c.to.y) - dy * (a.vertices[3].x - c.to.x);
        const float side5 = dx * (a.vertices[5].y - c.to.y) - dy * (a.vertices[5].x - c.to.x);
        EXPECT_LT(side3 * side5, 0.0f);
    }
}

TEST_F(ArrowsTest, RingClosureDrawsBetweenTheRingStartAndTheLastAtom) {
    AtomNode* start = buildRing(scene, nullptr, 6);
    ASSERT_NE(start, nullptr);
    AtomNode* closure = ringClosure(start);
    ASSERT_NE(closure, nullptr);
    AtomNode* last = closure->parent;
    start->state.screenRect = RECT{0, 0, 20, 20};
    last->state.screenRect = RECT{100, 0, 120, 20};
    closure->state.screenRect = RECT{500, 500, 502, 502};
    start->record.charge = 1;  // lower than the last atom's value
    arrows(closure);
    const std::vector<UserDraw> drawn = arrowsIn(device, kLinkArrow);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(shaft(drawn[0], {10, 10, 10 + 0.8f * 100, 10}));
}

TEST_F(CloudDrawTest, EffectPointsAndArrowsInAFrame) {
    // Formaldehyde: the double link's electrons shift to the oxygen (kind 6).
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    setLinkOrder(scene, o, 2);
    add(c, element::H);
    add(c, element::H);
    for (int style : {9, 0x21}) {
        SetViewStyle(scene, style);
        frame();
        EXPECT_TRUE(userDraws(device).empty()) << style;
    }
    SetViewStyle(scene, 0x11);
    EXPECT_EQ(o->record.effectStyle, 6);
    frame();
    EXPECT_EQ(arrowsIn(device, kLinkArrow).size(), 3u);
    const std::vector<UserDraw> side = arrowsIn(device, kSideArrow);
    ASSERT_EQ(side.size(), 2u);

    // The side points are the link's ends moved 3 units either way along the local y axis.
    // P1 and P3 straddle the oxygen's projected centre, P2 and P4 the carbon's.
    const float* p = o->state.screenPoints;
    const auto projected = [&](const AtomNode* atom) {
        const D3DXMATRIX transform = SceneTransform(scene);
        CalVector w = atom->state.worldPosition;
        w.transform(&transform);
        const D3DVECTOR point{w.x, w.y, w.z};
        ArrowPoint s{};
        engine().camera().project_point(&s.x, &s.y, &point, nullptr);
        return s;
    };
    const ArrowPoint oxygen = projected(o);
    const ArrowPoint carbon = projected(c);
    EXPECT_NEAR((p[0] + p[4]) / 2, oxygen.x, 0.5f);
    EXPECT_NEAR((p[1] + p[5]) / 2, oxygen.y, 0.5f);
    EXPECT_NEAR((p[2] + p[6]) / 2, carbon.x, 0.5f);
    EXPECT_NEAR((p[3] + p[7]) / 2, carbon.y, 0.5f);
    // The two sides lie apart on the screen.
    EXPECT_GT(std::hypot(p[0] - p[4], p[1] - p[5]), 1.0f);
    // Kind 6 runs from near the carbon toward the oxygen.
    EXPECT_TRUE(shaft(side[0], {p[0] + 0.8f * (p[2] - p[0]), p[1] + 0.8f * (p[3] - p[1]),
                                p[0] + 0.2f * (p[2] - p[0]), p[1] + 0.2f * (p[3] - p[1])}));
}

}  // namespace
