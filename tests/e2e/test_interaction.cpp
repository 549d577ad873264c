// Clicks and drags end to end: orvex-run scripts with real frames, read back as event lines.
// Screen positions come from "getatomkoords"; every run starts from a fresh plug-in, so a
// script that repeats another's setup sees the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunOrvex.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

struct Pt {
    int x, y;
};

using runorvex::quote;

// A chain of four carbons, fitted and drawn: a zigzag across the middle of the picture.
const std::string kChain =
    "cmd addatom -1:5\n"
    "cmd addatom 0:5\n"
    "cmd addatom 1:5\n"
    "cmd addatom 2:5\n"
    "frame 2\n";

std::string coords(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "cmd getatomkoords " + std::to_string(i) + "\n";
    return s;
}

std::string click(Pt p, int element = 5) {
    return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(element) + "\n";
}

std::string at(const char* directive, Pt p) {
    return std::string(directive) + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// Press, one pixel to start the drag, then the way to the end point, drawn.
std::string drag(Pt from, Pt to, const std::string& afterPress = "") {
    return at("move", from) + "frame\n" + at("down", from) + afterPress + at("move", Pt{from.x + 1, from.y}) +
           at("move", to) + "frame\n";
}

Pt between(Pt a, Pt b, double f) {
    return Pt{int(std::lround(a.x + f * (b.x - a.x))), int(std::lround(a.y + f * (b.y - a.y)))};
}

std::vector<Pt> positions(const Lines& lines) {
    std::vector<Pt> points;
    for (const std::string& line : lines) {
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), "returnAtomCoords %lf %lf", &x, &y) == 2) points.push_back(Pt{int(x), int(y)});
    }
    return points;
}

Lines without(const Lines& lines, const std::string& prefix) {
    Lines kept;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) != 0) kept.push_back(line);
    return kept;
}

int countOf(const Lines& lines, const std::string& prefix) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

double spread(const std::vector<Pt>& p) { return std::hypot(p.back().x - p.front().x, p.back().y - p.front().y); }

class Interaction : public runorvex::ScratchTest {
protected:
    Interaction() : ScratchTest("orvex-interaction") {}

    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(fs::exists(fs::path(ORVEX_RUN_PATH).parent_path() / "liborvex.so"));
    }

    // The script's event lines, without the history's counts (tested with the history); a
    // failing run fails the test.
    Lines run(const std::string& text) {
        const fs::path script = dir / "script.txt";
        std::ofstream(script, std::ios::binary) << text;
        const runorvex::Output r =
            runorvex::runShell(quote(ORVEX_RUN_PATH) + " --clouds none " + quote(script.string()), dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return without(r.lines, "onHistory");
    }

    std::vector<Pt> positionsAfter(const std::string& setup, int count) {
        std::vector<Pt> p = positions(run(setup + coords(count)));
        EXPECT_EQ(int(p.size()), count);
        p.resize(count, Pt{-1, -1});
        return p;
    }
};

// ---- add mode ----

TEST_F(Interaction, AddModeClicksGrowTheMoleculeWhereThePointerIs) {
    EXPECT_EQ(run("cmd addatomsmode\nclick 20 20 5\n"), (Lines{"onRootAdded 5", "nocycle 0"}));

    const std::vector<Pt> p = positionsAfter(kChain, 4);
    EXPECT_EQ(run(kChain + click(Pt{5, 5})), (Lines{"nocycle 0"}));

    Lines lines = run(kChain + click(p[3], 7) + "frame 2\n" + coords(6));
    EXPECT_TRUE(has(lines, "onAtomAdded 3 7"));
    EXPECT_EQ(without(lines, "returnAtomCoords").back(), "nocycle 0");
    EXPECT_EQ(positions(lines).size(), 5u);

    // Over the link between atoms 1 and 2: the new atom goes to 2, the link's child.
    lines = run(kChain + click(between(p[1], p[2], 0.5)));
    EXPECT_TRUE(has(lines, "onAtomAdded 2 5"));
    EXPECT_EQ(countOf(lines, "onAtomAdded"), 1);
    EXPECT_EQ(lines.back(), "nocycle 0");
}

TEST_F(Interaction, ARingSizeMakesTheNextClickBuildTheRing) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const std::string ring = kChain + "cmd cycle6\n" + click(p[3]) + "frame 2\n";
    const Lines lines = run(ring);
    // Six atoms and the ring-closing node on atom 3.
    EXPECT_TRUE(has(lines, "onAtomAdded 3 5"));
    EXPECT_EQ(countOf(lines, "onAtomAdded"), 7);
    EXPECT_EQ(lines.back(), "nocycle 0");
    const std::vector<Pt> r = positionsAfter(ring, 11);
    EXPECT_EQ(positions(run(ring + coords(12))).size(), 11u);
    // The ring size is spent: the next click adds one atom.
    const Lines next = run(ring + click(r[0]));
    const Lines after(next.begin() + lines.size(), next.end());
    EXPECT_EQ(countOf(after, "onAtomAdded"), 1);
    EXPECT_TRUE(has(after, "onAtomAdded 0 5"));
    EXPECT_EQ(after.back(), "nocycle 0");
}

// ---- select mode ----

TEST_F(Interaction, SelectModeTogglesAtoms) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    EXPECT_EQ(run(kChain + "cmd selatomsmode\n" + click(p[1]) + click(p[1])), (Lines{"selectcharge 0", "noselected"}));
    EXPECT_EQ(run(kChain + "cmd selatomsmode\n" + click(p[1]) + click(p[2]) + click(p[1])),
              (Lines{"selectcharge 0", "selectcharge 0"}));
}

TEST_F(Interaction, SelectingALinkReportsItsOrderAndUnselectsTheOtherLink) {
    const std::string doubled = kChain + "cmd changelink 2:2\nframe 2\n";
    std::vector<Pt> p = positionsAfter(doubled, 4);
    EXPECT_EQ(run(doubled + "cmd selatomsmode\ncmd setnolink\n" + click(between(p[0], p[1], 0.5)) +
                  click(between(p[1], p[2], 0.5)) + click(between(p[0], p[1], 0.5))),
              (Lines{"selectlink 1.00", "selectlink 2.00", "selectlink 1.00"}));

    const std::string tripled = kChain + "cmd changelink 3:3\nframe 2\n";
    p = positionsAfter(tripled, 4);
    EXPECT_EQ(run(tripled + "cmd selatomsmode\ncmd setnolink\n" + click(between(p[2], p[3], 0.5))),
              (Lines{"selectlink 3.00"}));
}

TEST_F(Interaction, APendingLinkOrderIsAppliedToTheClickedLink) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const std::string applied = kChain + "cmd selatomsmode\ncmd setdoublelink\n" + click(between(p[0], p[1], 0.5)) + "frame 2\n";
    const Lines lines = run(applied);
    EXPECT_TRUE(has(lines, "onLinkChanged 1 2"));
    EXPECT_EQ(countOf(lines, "selectlink"), 0);
    // Now double: un-select it, then select it without a pending order.
    const std::vector<Pt> q = positionsAfter(applied, 4);
    const Pt link = between(q[0], q[1], 0.5);
    EXPECT_EQ(run(applied + "cmd setnolink\n" + click(link) + click(link)).back(), "selectlink 2.00");
}

TEST_F(Interaction, ChargeModeClickLowersTheChargeWithoutSelecting) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const std::string minus = kChain + "cmd selatomsmode\ncmd setminuscharge\n";
    // The first click only lowers the charge; selecting afterwards reports it negative.
    EXPECT_EQ(run(minus + "cmd drawcharges\n" + click(p[1]) + "cmd setnocharge\n" + click(p[1])),
              (Lines{"selectcharge 1"}));
    // Without charge labels the charge stays.
    EXPECT_EQ(run(minus + click(p[1]) + "cmd setnocharge\n" + click(p[1])), (Lines{"selectcharge 0"}));
}

TEST_F(Interaction, AClickOnNothingDeselectsEverythingADragDoesNot) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const std::string selected = kChain + "cmd selatomsmode\n" + click(p[1]);
    // Selected again afterwards: the click on nothing had cleared it.
    EXPECT_EQ(run(selected + click(Pt{5, 5}) + click(p[1])), (Lines{"selectcharge 0", "selectcharge 0"}));
    // After a drag from nothing it is still selected, so the next click un-selects it.
    EXPECT_EQ(run(selected + at("move", Pt{5, 5}) + "frame\n" + at("down", Pt{5, 5}) + "cmd selectedatom 5\n" +
                  at("move", Pt{45, 5}) + "up\n" + click(p[1])),
              (Lines{"selectcharge 0", "noselected"}));
}

// ---- delete mode ----

TEST_F(Interaction, DeleteModeClicksDeleteWithinThePermissions) {
    const std::string single = "cmd addatom -1:5\nframe 2\n";
    const Pt root = positionsAfter(single, 1)[0];
    EXPECT_EQ(run(single + "cmd delatomsmode\n" + click(root) + "cmd checkzeroatoms\n"),
              (Lines{"delroot", "onAtomDeleted 0", "onZerosAtoms"}));

    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const Lines lines = run(kChain + "cmd delatomsmode\ncmd atoms_deleting false\ncmd links_deleting false\n" +
                            click(p[2]) + click(between(p[1], p[2], 0.5)) + "frame\n" + coords(5));
    EXPECT_EQ(without(lines, "returnAtomCoords"), (Lines{"onWarning 4", "onWarning 5"}));
    EXPECT_EQ(positions(lines).size(), 4u);
}

// ---- picking ----

// Two carbons turned so that the link runs from the near root away to the far atom: along
// the link on the far atom's disc the link is in front of the atom, near its centre not.
TEST_F(Interaction, TheNearerOfAtomAndLinkIsPickedAtAnyViewportSize) {
    for (const char* size : {"574 423", "800 600", "400 640"}) {
        SCOPED_TRACE(size);
        const std::string setup = std::string("size ") + size +
                                  "\ncmd addatom -1:5\ncmd addatom 0:5\nframe 2\ncmd rotate z:1.0472\nframe\n"
                                  "cmd selatomsmode\ncmd setnolink\n";
        const std::vector<Pt> p = positionsAfter(setup, 2);
        EXPECT_EQ(run(setup + click(between(p[0], p[1], 0.7))), (Lines{"selectlink 1.00"}));
        EXPECT_EQ(run(setup + click(between(p[0], p[1], 0.92))), (Lines{"selectcharge 0"}));
        EXPECT_EQ(run(setup + click(between(p[0], p[1], 0.2))), (Lines{"selectcharge 0"}));
    }
}

// ---- manipulation ----

TEST_F(Interaction, TwoQuarterTurnsAboutTheLineOfSightTurnThePictureOver) {
    const Lines lines = run(kChain + coords(4) + "cmd rotate y:1.5708\ncmd rotate y:1.5708\nframe\n" + coords(4));
    const std::vector<Pt> p = positions(lines);
    ASSERT_EQ(p.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[4 + i].x, 574 - p[i].x, 2) << i;
        EXPECT_NEAR(p[4 + i].y, 423 - p[i].y, 2) << i;
    }
}

TEST_F(Interaction, DraggingAPivotTurnsItsBranchBackAndForth) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const Pt press = p[2];
    const std::string grabbed = kChain + "cmd selatomsmode\ncmd bondrtn\n" +
                                drag(press, Pt{press.x + 30, press.y}, "cmd selectedatom 5\n") + coords(4);
    const std::string back = at("move", press) + "frame\n" + coords(4);
    const std::string again = at("move", Pt{press.x + 30, press.y}) + "frame\n" + coords(4);
    const Lines lines = run(grabbed + back + again + back + "up\nframe\n" + at("move", Pt{press.x + 60, press.y}) +
                            "frame\n" + coords(4));
    EXPECT_EQ(without(lines, "returnAtomCoords"), (Lines{"selectcharge 0"}));
    const std::vector<Pt> q = positions(lines);
    ASSERT_EQ(q.size(), 20u);
    auto same = [&](int a, int b) {
        for (int i = 0; i < 4; ++i)
            if (std::abs(q[4 * a + i].x - q[4 * b + i].x) > 1 || std::abs(q[4 * a + i].y - q[4 * b + i].y) > 1) return false;
        return true;
    };
    EXPECT_FALSE(same(0, 1));  // 30° and the placed turn differ
    EXPECT_TRUE(same(0, 2));   // back to 30°
    EXPECT_TRUE(same(1, 3));   // back at the press point: the placed turn
    EXPECT_TRUE(same(3, 4));   // after the release moves turn nothing
    // The branch turned about the link into atom 2: the far end moved against the link.
    const auto rel = [&](int set, int i) { return Pt{q[4 * set + i].x - q[4 * set + 2].x, q[4 * set + i].y - q[4 * set + 2].y}; };
    EXPECT_GT(std::hypot(rel(0, 3).x - rel(1, 3).x, rel(0, 3).y - rel(1, 3).y), 3.0);
}

TEST_F(Interaction, ADoubleLinkPivotWarnsAtEveryMoveWithAnOffset) {
    const std::string doubled = kChain + "cmd changelink 2:2\nframe 2\n";
    const Pt press = positionsAfter(doubled, 4)[2];
    const Lines lines = run(doubled + "cmd selatomsmode\ncmd bondrtn\n" + at("move", press) + "frame\n" +
                            at("down", press) + "cmd selectedatom 5\n" + at("move", Pt{press.x + 1, press.y}) +
                            at("move", Pt{press.x + 10, press.y}) + at("move", Pt{press.x + 20, press.y + 5}) +
                            at("move", press) + at("move", Pt{press.x - 5, press.y}) + "up\n" +
                            at("move", Pt{press.x + 10, press.y}));
    EXPECT_EQ(lines, (Lines{"selectcharge 0", "onWarning 2", "onWarning 2", "onWarning 2"}));
}

TEST_F(Interaction, WithoutAPivotTheTurnDragTurnsTheMolecule) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    const std::string turning = kChain + "cmd selatomsmode\ncmd bondrtn\n" +
                                drag(Pt{5, 5}, Pt{5, 85}, "cmd selectedatom 5\n") + coords(4) + "up\nframe\n" + coords(4);
    const std::vector<Pt> q = positions(run(turning));
    ASSERT_EQ(q.size(), 8u);
    // A downward drag tips the top of the molecule away: the zigzag flattens on the screen.
    const double before = std::abs(p[2].y - p[1].y);
    EXPECT_LT(std::abs(q[2].y - q[1].y), before - 10) << before;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[4 + i].x, q[i].x) << i;  // kept after the release
        EXPECT_EQ(q[4 + i].y, q[i].y) << i;
    }
}

TEST_F(Interaction, TranslateAndScaleDragsFollowThePointer) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    std::vector<Pt> q = positions(run(kChain + "cmd trnmode\n" + drag(Pt{5, 400}, Pt{205, 400}) + "up\nframe\n" + coords(4)));
    ASSERT_EQ(q.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(q[i].x - p[i].x, 10) << i;
        EXPECT_NEAR(q[i].y, p[i].y, 1) << i;
    }
    q = positions(run(kChain + "cmd trnmode\n" + drag(Pt{5, 400}, Pt{5, 300}) + "up\nframe\n" + coords(4)));
    ASSERT_EQ(q.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_LE(q[i].y - p[i].y, -5) << i;

    // Upward enlarges (40 pixels: 1.4 times), downward shrinks (70 pixels: 0.9 times).
    q = positions(run(kChain + "cmd sclmode\n" + drag(Pt{5, 400}, Pt{5, 360}) + coords(4) + "up\nframe\n" + coords(4)));
    ASSERT_EQ(q.size(), 8u);
    EXPECT_NEAR(spread({q[0], q[1], q[2], q[3]}) / spread(p), 1.4, 0.05);
    EXPECT_NEAR(spread({q[4], q[5], q[6], q[7]}) / spread(p), 1.4, 0.05);  // kept after the release
    q = positions(run(kChain + "cmd sclmode\n" + drag(Pt{5, 300}, Pt{5, 370}) + "up\nframe\n" + coords(4)));
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(spread(q) / spread(p), 0.9, 0.03);
}

// ---- views that take no clicks ----

TEST_F(Interaction, WireFrameClicksDoNothingInAnyMode) {
    const std::vector<Pt> p = positionsAfter(kChain, 4);
    std::string clicks;
    for (const char* mode : {"selatomsmode", "addatomsmode", "delatomsmode"})
        clicks += std::string("cmd ") + mode + "\n" + click(p[1]) + click(between(p[1], p[2], 0.5)) + click(Pt{5, 5});
    const Lines lines = run(kChain + "cmd wireframe\n" + clicks + "cmd ballandstics\nframe\n" + coords(5));
    EXPECT_EQ(without(lines, "returnAtomCoords"), Lines{});
    EXPECT_EQ(positions(lines).size(), 4u);
}

}  // namespace
