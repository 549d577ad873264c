// Rings built through the add action and the ring builder, measured in world space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "edit/AddAtom.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "geometry/RingConformation.h"
#include "geometry/RingDirection.h"
#include "maths/CalVector.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "tests/plugin/PluginFixture.h"

namespace {

// Element codes start at zero, so hydrogen is 0 and carbon 5, one below their atomic numbers. The
// event text "onRootAdded 5" expected further down is this carbon code.
constexpr int Hydrogen = 0;
constexpr int Carbon = 5;
// World-space length expected of a carbon-carbon link. The tolerances in these tests are in the
// same unit, so a gap of 0.1 is about one percent of a link.
constexpr double CarbonCarbon = 9.6;
constexpr double Degrees = 180.0 / 3.14159265358979323846;

// Widens each product to double before it is formed, so the sum of three terms doesn't lose digits
// to float rounding.
double dot(const CalVector& a, const CalVector& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Operand order matters: swapping a and b negates the result, and with it the sign of every
// torsion and height computed from it.
CalVector cross(const CalVector& a, const CalVector& b) {
    return CalVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CalVector at(const AtomNode* node) { return node->state.worldPosition; }

double distance(const AtomNode* a, const AtomNode* b) { return (at(a) - at(b)).length(); }

// Angle a-b-c at b, in degrees.
double angleAt(const AtomNode* a, const AtomNode* b, const AtomNode* c) {
    // Both vectors point away from b, so a straight run a-b-c measures 180 degrees, not 0. Neither
    // a nor c may coincide with b, because the division by the lengths would then be by zero.
    const CalVector u = at(a) - at(b);
    const CalVector v = at(c) - at(b);
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    return std::acos(std::clamp(dot(u, v) / (u.length() * v.length()), -1.0, 1.0)) * Degrees;
}

// Signed torsion a-b-c-d about b-c, in degrees.
double torsion(const AtomNode* a, const AtomNode* b, const AtomNode* c, const AtomNode* d) {
    const CalVector b1 = at(b) - at(a);
    const CalVector b2 = at(c) - at(b);
    const CalVector b3 = at(d) - at(c);
    // n1 and n2 are the normals of planes a-b-c and b-c-d; the torsion is the angle between them,
    // signed by the direction of b2.
    const CalVector n1 = cross(b1, b2);
    const CalVector n2 = cross(b2, b3);
    CalVector unitB2 = b2;
    unitB2.normalize();
    // cross(n1, n2) runs along b2 with length |n1||n2|sin, while dot(n1, n2) is |n1||n2|cos, so
    // the common factor cancels in atan2. That holds only for a unit b2: with a raw link of 9.6, a
    // torsion of 45 degrees would come out as about 84.
    const double y = dot(cross(n1, n2), unitB2);
    return std::atan2(y, dot(n1, n2)) * Degrees;
}

// Unit normal of the plane through three atoms.
CalVector planeNormal(const AtomNode* a, const AtomNode* b, const AtomNode* c) {
    // The order of the atoms decides which side the normal points to. The three must not lie on
    // one line, since their cross product is then zero and has no direction.
    CalVector n = cross(at(b) - at(a), at(c) - at(a));
    n.normalize();
    return n;
}

// Signed distance from the plane through planeAtom, positive on the side the normal points to. It
// is a distance only if the normal has unit length, as planeNormal provides.
double heightAbove(const AtomNode* planeAtom, const CalVector& normal, const AtomNode* atom) {
    return dot(at(atom) - at(planeAtom), normal);
}

// Start, its chain of first children, and the Closure last.
std::vector<AtomNode*> ringChain(AtomNode* start) {
    std::vector<AtomNode*> chain;
    // Relies on the next ring atom being the first child, with any substituent after it. A null
    // start gives an empty chain, which the size checks in the tests then catch before anything is
    // indexed.
    for (AtomNode* node = start; node; node = firstChild(node)) {
        chain.push_back(node);
        // Tested after the push, so the Closure is part of the chain and nothing below it is
        // followed.
        if (node->state.ringRole == RingRole::Closure) break;
    }
    return chain;
}

// The real ring atoms (the Closure left out), as a cycle.
std::vector<AtomNode*> ringAtoms(AtomNode* start) {
    std::vector<AtomNode*> chain = ringChain(start);
    // A ring of n atoms has n + 1 chain nodes; dropping the Closure leaves n, so indexes can wrap
    // with % n without visiting the Start's place twice.
    if (!chain.empty() && chain.back()->state.ringRole == RingRole::Closure) chain.pop_back();
    return chain;
}

// Node i of the ring chain (0 = Start), or null when the chain is shorter.
AtomNode* chainNode(AtomNode* start, std::size_t i) {
    const std::vector<AtomNode*> chain = ringChain(start);
    return i < chain.size() ? chain[i] : nullptr;
}

// Callback for walkPreOrder; context must point to the int that nodeCount owns.
void countNode(AtomNode*, void* context) { ++*static_cast<int*>(context); }

int nodeCount(MoleculeScene* scene) {
    int count = 0;
    walkPreOrder(scene->root, countNode, &count);
    return count;
}

// A plug-in object with its scene; rings are made the way the user makes them.
class RingScene {
public:
    explicit RingScene(std::uint32_t id = 4711) : plugin(id) {}

    MoleculeScene* scene() { return plugin.object->scene; }
    EditSettings& settings() { return plugin.object->tracker.settings; }
    const std::vector<std::string>& events() const { return plugin.sink.events; }

    // The add action with a ring size set; returns the new ring's Start, or null when none
    // was built.
    AtomNode* ring(int size, AtomNode* target = nullptr) {
        const bool empty = scene()->root == nullptr;
        const std::size_t children = target ? target->children.size() : 0;
        settings().ringSize = size;
        addToAtom(scene(), target, Carbon);
        AtomNode* added = nullptr;
        if (!target) {
            added = empty ? scene()->root : nullptr;
        } else if (target->children.size() > children) {
            added = target->children.back();
        }
        return added && added->state.ringRole == RingRole::Start ? added : nullptr;
    }

    AtomNode* atom(int element, AtomNode* parent) { return addAtom(scene(), parent, element, false); }

    // Orders of the ring's links by position (1 = Start's first child), each set through
    // the link order change.
    void setRingLinks(AtomNode* start, const std::vector<int>& positions, int order) {
        const std::vector<AtomNode*> chain = ringChain(start);
        for (int position : positions) setLinkOrder(scene(), chain.at(position), order);
    }

    PluginFixture plugin;
};

// ---------------------------------------------------------------------------------------
// The chain

TEST(RingChain, SixRingIsSevenNodesEachTheFirstChildOfTheOneBefore) {
    RingScene s;
    AtomNode* start = s.ring(6);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(s.scene()->root, start);
    EXPECT_EQ(s.settings().ringSize, 0) << "the add action clears the ring size";

    const std::vector<AtomNode*> chain = ringChain(start);
    ASSERT_EQ(chain.size(), 7u);
    const RingRole roles[7] = {RingRole::Start,  RingRole::Member, RingRole::Member,  RingRole::Member,
                               RingRole::Member, RingRole::Last,   RingRole::Closure};
    for (std::size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain[i]->state.ringRole, roles[i]);
        // The size is stored on every node of the chain, the Closure included, not just on the
        // Start.
        EXPECT_EQ(chain[i]->record.ringSize, 6);
        EXPECT_EQ(chain[i]->record.element, Carbon);
        if (i > 0) {
            EXPECT_EQ(chain[i]->parent, chain[i - 1]);
            EXPECT_EQ(chain[i - 1]->children.size(), 1u);
            EXPECT_EQ(chain[i]->record.linkOrder, 1);
        }
    }
    EXPECT_TRUE(chain.back()->children.empty());
    // The whole tree holds just the seven chain nodes, so building the ring added nothing beside
    // them.
    EXPECT_EQ(nodeCount(s.scene()), 7);
}

// Sizes the direction tables lack build nothing and warn nothing; 0 or less builds only
// the Start, which then lies on no ring.
TEST(RingChain, SizesOutsideThreeToSix) {
    RingScene s;
    for (int n : {1, 2, 7, 8}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(buildRing(s.scene(), nullptr, n), nullptr);
        EXPECT_EQ(s.scene()->root, nullptr);
    }
    AtomNode* carbon = s.atom(Carbon, nullptr);
    ASSERT_NE(carbon, nullptr);
    for (int n : {7, 2}) EXPECT_EQ(buildRing(s.scene(), carbon, n), nullptr);
    EXPECT_TRUE(carbon->children.empty());
    EXPECT_EQ(s.events(), std::vector<std::string>{"onRootAdded 5"});

    for (int n : {0, -3}) {
        SCOPED_TRACE(n);
        AtomNode* start = buildRing(s.scene(), carbon, n);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->parent, carbon);
        EXPECT_EQ(start->state.ringRole, RingRole::Start);
        EXPECT_EQ(start->record.ringSize, 0);
        EXPECT_TRUE(start->children.empty());
        EXPECT_NEAR(distance(start, carbon), CarbonCarbon, 1e-3);
    }
    EXPECT_EQ(nodeCount(s.scene()), 3);
}

// ---------------------------------------------------------------------------------------
// Shapes

struct PolygonCase {
    int size;
    // Follows from 180 * (n - 2) / n: 60 degrees for three atoms, 90 for four.
    double interiorAngle;
};

// GoogleTest finds this overload by argument type and prints the case as, say, "4-ring" in failure
// messages instead of raw bytes.
void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.size << "-ring"; }

class Polygons : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(Polygons, ThreeAndFourRingsAreFlatRegularPolygons) {
    const PolygonCase c = GetParam();
    RingScene s;
    // A ring that failed to build gives an empty list here, and the size assertion stops the test
    // before atoms[0] is read.
    const std::vector<AtomNode*> atoms = ringAtoms(s.ring(c.size));
    ASSERT_EQ(atoms.size(), std::size_t(c.size));
    const CalVector normal = planeNormal(atoms[0], atoms[1], atoms[2]);
    const int n = c.size;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Adding n before subtracting keeps the index from going negative: for i = 0 and n = 4 it
        // gives 3.
        const AtomNode* before = atoms[(i + n - 1) % n];
        const AtomNode* after = atoms[(i + 1) % n];
        EXPECT_NEAR(angleAt(before, atoms[i], after), c.interiorAngle, 0.1);
        // The first three atoms define the plane and pass by construction, so it is the fourth
        // atom of the square that puts flatness to the test.
        EXPECT_NEAR(heightAbove(atoms[0], normal, atoms[i]), 0.0, 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, Polygons, ::testing::Values(PolygonCase{3, 60.0}, PolygonCase{4, 90.0}));

// The chair's tilt of 40° out of the ring plane gives ring torsions of about 45°.
TEST(RingShapes, SixRingIsAChair) {
    RingScene s;
    const std::vector<AtomNode*> atoms = ringAtoms(s.ring(6));
    ASSERT_EQ(atoms.size(), 6u);
    double previous = 0.0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Four neighbouring atoms around the cycle, wrapping at the end: i = 4 uses atoms 4, 5, 0
        // and 1.
        const double t = torsion(atoms[i], atoms[(i + 1) % 6], atoms[(i + 2) % 6], atoms[(i + 3) % 6]);
        EXPECT_GE(std::fabs(t), 40.0);
        EXPECT_LE(std::fabs(t), 50.0);
        if (i > 0) {
            // Together with the 40 to 50 degree range this rules out a boat, which has torsions
            // near zero and neighbours of equal sign.
            EXPECT_LT(t * previous, 0.0) << "torsions alternate in sign";
        }
        previous = t;
    }
}

class FlatSixRing : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(FlatSixRing, ThreeAlternatingDoubleLinksMakeItFlat) {
    RingScene s;
    AtomNode* start = s.ring(6);
    // The ring exists with single links before the orders change, so the flat shape measured below
    // depends on the atoms being placed again after the change.
    s.setRingLinks(start, GetParam(), 2);
    EXPECT_EQ(doubleLinkPattern(start), -10);

    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 6u);
    const CalVector normal = planeNormal(atoms[0], atoms[1], atoms[2]);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(heightAbove(atoms[0], normal, atoms[i]), 0.0, 1e-3);
        // Flatness alone would also accept a squashed hexagon; 120 degrees at each atom makes it
        // regular.
        EXPECT_NEAR(angleAt(atoms[(i + 5) % 6], atoms[i], atoms[(i + 1) % 6]), 120.0, 0.1);
    }
}

// The two possible alternations. The second includes position 6, so the link that closes the ring
// must count like the other five.
INSTANTIATE_TEST_SUITE_P(Rings, FlatSixRing,
                         ::testing::Values(std::vector<int>{1, 3, 5}, std::vector<int>{2, 4, 6}));

// How far four atoms are from lying in one plane: the largest height of one of them over
// the plane of the other three.
double nonPlanarity(const std::vector<const AtomNode*>& four) {
    // Expects exactly four atoms. Each takes a turn as the one measured against the other three,
    // so the result doesn't depend on their order.
    double worst = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        std::vector<const AtomNode*> three;
        for (std::size_t j = 0; j < 4; ++j)
            if (j != i) three.push_back(four[j]);
        const CalVector normal = planeNormal(three[0], three[1], three[2]);
        worst = std::max(worst, std::fabs(heightAbove(three[0], normal, four[i])));
    }
    return worst;
}

// Every position of the double link: the atom the key names is the envelope's flap, the
// other four come closest to one plane.
class FiveRingEnvelope : public ::testing::TestWithParam<int> {};

TEST_P(FiveRingEnvelope, OneDoubleLinkLiftsTheAtomTheKeyNames) {
    const int position = GetParam();
    RingScene s;
    AtomNode* start = s.ring(5);
    s.setRingLinks(start, {position}, 2);
    const int key = doubleLinkPattern(start);
    // The key is the atom opposite the double link. Position 1 joins atoms 0 and 1, leaving atom 3
    // opposite, and (1 + 2) % 5 = 3; position 4 joins atoms 3 and 4, and (4 + 2) % 5 = 1.
    EXPECT_EQ(key, (position + 2) % 5);
    // A negative key would match no flap index, and the loop below would have no atom to single
    // out.
    ASSERT_GE(key, 0);

    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 5u);
    for (int flap = 0; flap < 5; ++flap) {
        SCOPED_TRACE(flap);
        std::vector<const AtomNode*> others;
        for (int i = 0; i < 5; ++i)
            if (i != flap) others.push_back(atoms[i]);
        // Leaving out the flap should leave four nearly coplanar atoms; leaving out another atom
        // keeps the flap among the four. The space between 1.5 and 2.5 keeps the two outcomes
        // clearly apart.
        if (flap == key) {
            EXPECT_LT(nonPlanarity(others), 1.5);
        } else {
            EXPECT_GT(nonPlanarity(others), 2.5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, FiveRingEnvelope, ::testing::Values(1, 2, 3, 4, 5));

TEST(RingKeys, FiveRingKeysFromTheMultipleLinks) {
    struct Case {
        std::vector<int> doubles;
        int key;
    };
    // One double link gives the atom opposite it. Two that share no atom give the atom outside
    // both: {1, 3} covers atoms 0-1 and 2-3, leaving 4. Where two double links meet at an atom the
    // key is -1: {1, 2} meet at atom 1, {4, 5} at atom 4, and in {1, 3, 5} links 5 and 1 meet at
    // the Start.
    const Case cases[] = {
        {{}, -1},     {{1}, 3},     {{2}, 4},     {{3}, 0},     {{4}, 1},     {{5}, 2},
        {{1, 3}, 4},  {{2, 4}, 0},  {{3, 5}, 1},  {{1, 4}, 2},  {{2, 5}, 3},  {{1, 2}, -1},
        {{4, 5}, -1}, {{1, 3, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.doubles));
        // A new scene for each case, so no link order carries over from the one before.
        RingScene s;
        AtomNode* start = s.ring(5);
        s.setRingLinks(start, c.doubles, 2);
        EXPECT_EQ(doubleLinkPattern(start), c.key);
    }

    // The atom outside both links keeps a lone pair (as a hetero atom would): -10.
    RingScene s;
    AtomNode* start = s.ring(5);
    // Links 2 and 4 cover atoms 1-2 and 3-4, so the atom outside both is the Start, which is why
    // the lone pair is set there.
    s.setRingLinks(start, {2, 4}, 2);
    start->record.minLonePairs = 1;
    EXPECT_EQ(doubleLinkPattern(start), -10);
    // With link 2 single again the key comes from link 4 alone, (4 + 2) % 5 = 1, although the
    // Start still has its lone pair.
    s.setRingLinks(start, {2}, 1);
    EXPECT_EQ(doubleLinkPattern(start), 1) << "one double link left, at 4";
}

TEST(RingKeys, SixRingKeyDistinguishesOnlyAlternatingTriples) {
    RingScene s;
    AtomNode* start = s.ring(6);
    EXPECT_NE(doubleLinkPattern(start), -10);
    // The changes in this test add up on one ring: {1, 3}, then {1, 3, 5}, and after 3 is made
    // single and 4 double, {1, 4, 5}. The last set has three double links too, but 4 and 5 meet at
    // atom 4.
    s.setRingLinks(start, {1, 3}, 2);
    EXPECT_NE(doubleLinkPattern(start), -10);
    s.setRingLinks(start, {5}, 2);
    EXPECT_EQ(doubleLinkPattern(start), -10);
    s.setRingLinks(start, {3}, 1);
    s.setRingLinks(start, {4}, 2);
    EXPECT_NE(doubleLinkPattern(start), -10) << "1, 4, 5 does not alternate";
}

// ---------------------------------------------------------------------------------------
// Every form closes: the Closure stands on the Start, every link is a carbon-carbon link.

struct FormCase {
    // Becomes part of the generated test name, so it must be unique in Forms and hold only
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer, so the lambdas in Forms can't capture anything; all they need
    // comes in through the scene.
    AtomNode* (*build)(RingScene&);
    // Largest distance allowed between the Closure and the Start, which mark the same ring atom.
    double closureGap;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

// The envelope table closes its rings less tightly than the polygons and chairs do.
constexpr double TightGap = 0.1;
// About five percent of a link, against one percent for TightGap.
constexpr double EnvelopeGap = 0.5;

// The ring must have been built: with a null Start the chain is empty and setRingLinks throws on
// the first position.
AtomNode* withDoubles(RingScene& s, int size, const std::vector<int>& positions) {
    AtomNode* start = s.ring(size);
    s.setRingLinks(start, positions, 2);
    return start;
}

// The number in a key name is the key that the double link gives: position 1 gives 3, position 4
// gives 1. In the fused forms the inner ring call finishes first and supplies the host, and the
// outer ring is then built on one of its nodes, so the host's shape is not what the test measures.
const FormCase Forms[] = {
    {"three", [](RingScene& s) { return s.ring(3); }, TightGap},
    {"four", [](RingScene& s) { return s.ring(4); }, TightGap},
    {"five", [](RingScene& s) { return s.ring(5); }, TightGap},
    {"envelopeKey3", [](RingScene& s) { return withDoubles(s, 5, {1}); }, EnvelopeGap},
    {"envelopeKey4", [](RingScene& s) { return withDoubles(s, 5, {2}); }, EnvelopeGap},
    {"fiveKey0", [](RingScene& s) { return withDoubles(s, 5, {3}); }, TightGap},
    {"envelopeKey1", [](RingScene& s) { return withDoubles(s, 5, {4}); }, EnvelopeGap},
    {"envelopeKey2", [](RingScene& s) { return withDoubles(s, 5, {5}); }, EnvelopeGap},
    {"fiveTwoDoubles", [](RingScene& s) { return withDoubles(s, 5, {1, 3}); }, EnvelopeGap},
    {"chair", [](RingScene& s) { return s.ring(6); }, TightGap},
    {"flat", [](RingScene& s) { return withDoubles(s, 6, {1, 3, 5}); }, TightGap},
    {"chairOnChain", [](RingScene& s) { return s.ring(6, s.atom(Carbon, s.atom(Carbon, nullptr))); }, TightGap},
    {"mirroredChair", [](RingScene& s) { return s.ring(6, chainNode(s.ring(6), 2)); }, TightGap},
    {"fiveOnSix", [](RingScene& s) { return s.ring(5, chainNode(s.ring(6), 3)); }, TightGap},
    {"fourOnFour", [](RingScene& s) { return s.ring(4, chainNode(s.ring(4), 1)); }, TightGap},
};

class RingForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(RingForms, ClosureLandsOnStartAndLinksMeasureCarbonCarbon) {
    RingScene s;
    AtomNode* start = GetParam().build(s);
    ASSERT_NE(start, nullptr);
    const std::vector<AtomNode*> chain = ringChain(start);
    const int n = start->record.ringSize;
    ASSERT_EQ(chain.size(), std::size_t(n + 1));
    ASSERT_EQ(chain.back()->state.ringRole, RingRole::Closure);
    EXPECT_LT(distance(chain.back(), start), GetParam().closureGap);
    // i = n is the link from the Last to the Closure. With the Closure lying on the Start, this
    // also measures the edge that closes the ring.
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(distance(chain[i - 1], chain[i]), CarbonCarbon, 1e-3) << "link " << i;
}

INSTANTIATE_TEST_SUITE_P(Rings, RingForms, ::testing::ValuesIn(Forms),
                         [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Fused rings

TEST(FusedRings, RingOnAMemberSharesTheLinkToTheNextAtomAndMirrorsTheChair) {
    RingScene s;
    AtomNode* host = s.ring(6);
    const std::vector<AtomNode*> hostAtoms = ringAtoms(host);
    ASSERT_EQ(hostAtoms.size(), 6u);
    // The new ring shares the host link from atom 2 to atom 3, so the atom after the target is the
    // one that gains a partner.
    AtomNode* target = hostAtoms[2];
    AtomNode* next = hostAtoms[3];
    // Baseline for the later check: fusing has to take this from 1 to 0.
    ASSERT_EQ(next->record.lonePairs, 1);
    AtomNode* start = s.ring(6, target);
    ASSERT_NE(start, nullptr);
    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 6u);
    AtomNode* last = atoms.back();
    ASSERT_EQ(last->state.ringRole, RingRole::Last);

    // The shared atoms exist as two nodes each: the Start doubles the target and the Last doubles
    // the next host atom. The twelve ring nodes therefore stand for ten atoms, and the two doubles
    // are not independent.
    EXPECT_EQ(next->fusedPartner, last);
    EXPECT_EQ(next->record.lonePairs, 0) << "the partner's link is counted";
    EXPECT_FALSE(isIndependentAtom(start));
    EXPECT_FALSE(isIndependentAtom(last));
    EXPECT_TRUE(ringIsFused(start));
    EXPECT_TRUE(ringIsFused(next));
    // The Start stands on the target.
    EXPECT_LT(distance(start, target), 1e-3);

    // The new ring is the mirror image of a free chair: every ring torsion changes sign.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double own = torsion(atoms[i], atoms[(i + 1) % 6], atoms[(i + 2) % 6], atoms[(i + 3) % 6]);
        const double free =
            torsion(hostAtoms[i], hostAtoms[(i + 1) % 6], hostAtoms[(i + 2) % 6], hostAtoms[(i + 3) % 6]);
        // Index i must mean the same step from the Start in both rings. Torsions alternate in sign
        // around a chair, so comparing with an offset of one would turn a mirrored ring into an
        // apparent match of equal signs.
        EXPECT_NEAR(own, -free, 1.0);
    }
}

// Flat rings of equal size share the link exactly: the new Last falls on the target's next
// ring atom, and the new ring opens on the far side of the shared link.
class FusedPolygons : public ::testing::TestWithParam<int> {};

// Needs at least one atom, because the sum is divided by the count; the caller checks both ring
// sizes first.
CalVector centroid(const std::vector<AtomNode*>& atoms) {
    CalVector sum;
    for (const AtomNode* a : atoms) sum += at(a);
    return sum / static_cast<float>(atoms.size());
}

TEST_P(FusedPolygons, NewLastFallsOnTheNextAtom) {
    const int size = GetParam();
    RingScene s;
    const std::vector<AtomNode*> host = ringAtoms(s.ring(size));
    ASSERT_EQ(host.size(), std::size_t(size));
    AtomNode* target = host[1];
    AtomNode* next = host[2];
    const std::vector<AtomNode*> atoms = ringAtoms(s.ring(size, target));
    ASSERT_EQ(atoms.size(), std::size_t(size));
    EXPECT_LT(distance(atoms.back(), next), 0.1);

    const CalVector middle = (at(target) + at(next)) / 2.0f;
    // A negative product puts the two centres on opposite sides of the shared link. For squares of
    // side 9.6 each centre is 4.8 from the link, giving about -23. If the new ring were folded
    // back over the host, the product would be positive.
    EXPECT_LT(dot(centroid(atoms) - middle, centroid(host) - middle), 0.0);
    const CalVector normal = planeNormal(host[0], host[1], host[2]);
    for (const AtomNode* a : atoms) EXPECT_NEAR(heightAbove(host[0], normal, a), 0.0, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Rings, FusedPolygons, ::testing::Values(3, 4));

// Two six-rings with alternating double links, the shared one among them: both flat, in
// one plane, sharing the link.
TEST(FusedRings, AlternatingDoubleLinksOnBothRingsMakeThemOneFlatSheet) {
    RingScene s;
    AtomNode* hostStart = s.ring(6);
    // Position 2 joins host atoms 1 and 2, the link the new ring will share once it is built on
    // host[1].
    s.setRingLinks(hostStart, {2, 4, 6}, 2);
    const std::vector<AtomNode*> host = ringAtoms(hostStart);
    ASSERT_EQ(host.size(), 6u);
    AtomNode* start = s.ring(6, host[1]);
    ASSERT_NE(start, nullptr);
    // Only two double links are set on the new ring. Its position 6, from the Last to the Closure,
    // lies on the host's double link, and 2, 4 and 6 alternate.
    s.setRingLinks(start, {2, 4}, 2);
    EXPECT_EQ(doubleLinkPattern(start), -10) << "the shared link counts as the sixth";

    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 6u);
    EXPECT_LT(distance(atoms.back(), host[2]), 0.1);
    const CalVector normal = planeNormal(host[0], host[1], host[2]);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(heightAbove(host[0], normal, atoms[i]), 0.0, 1e-2);
        EXPECT_NEAR(angleAt(atoms[(i + 5) % 6], atoms[i], atoms[(i + 1) % 6]), 120.0, 0.2);
    }
}

TEST(FusedRings, RingOnTheLastTakesTheStartAsPartner) {
    RingScene s;
    AtomNode* host = s.ring(6);
    // Index 5 is the Last; index 6 would be the Closure.
    AtomNode* last = chainNode(host, 5);
    ASSERT_NE(last, nullptr);
    AtomNode* start = s.ring(6, last);
    ASSERT_NE(start, nullptr);
    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 6u);
    // Going round the ring, the atom after the Last is the Start. The partner is recorded on that
    // real atom, not on the Closure that lies in the same place.
    EXPECT_EQ(host->fusedPartner, atoms.back());
    EXPECT_LT(distance(start, last), 1e-3);
}

TEST(FusedRings, SecondFusionIsRefusedWithWarningOne) {
    RingScene s;
    AtomNode* host = s.ring(6);
    EXPECT_FALSE(ringIsFused(host));
    AtomNode* fused = s.ring(6, chainNode(host, 2));
    ASSERT_NE(fused, nullptr);
    // Both targets lie away from the shared link, host atoms 2 and 3, so the refusal must come
    // from the ring being fused already and not from a shared atom being full.
    AtomNode* onFused = chainNode(fused, 2);
    AtomNode* onHost = chainNode(host, 4);
    ASSERT_NE(onFused, nullptr);
    ASSERT_NE(onHost, nullptr);
    const int nodes = nodeCount(s.scene());
    // Drops the events of the two successful builds, leaving only the warnings of the refused ones
    // to compare.
    s.plugin.sink.events.clear();

    EXPECT_EQ(s.ring(5, onFused), nullptr) << "on the fused ring";
    EXPECT_EQ(s.ring(6, onHost), nullptr) << "on the ring it is fused onto";
    EXPECT_EQ(nodeCount(s.scene()), nodes);
    EXPECT_EQ(s.events(), (std::vector<std::string>{"onWarning 1", "onWarning 1"}));
    // A refused add clears the ring size too, so the setting doesn't linger for the next add.
    EXPECT_EQ(s.settings().ringSize, 0);

    // A plain atom on the same ring is still welcome.
    EXPECT_NE(s.atom(Hydrogen, onHost), nullptr);
}

// ---------------------------------------------------------------------------------------
// Substituents

// Where a substituent lies against the ring at its ring atom: its height over the plane of
// the two ring links, and how far it leans out along the outside bisector.
struct Side {
    // The sign depends on the order in which the neighbours are passed, so heights compare only
    // when taken with the same three ring atoms.
    double height;
    double outward;
};

Side sideOf(const AtomNode* before, const AtomNode* ringAtom, const AtomNode* after, const AtomNode* atom) {
    const CalVector normal = planeNormal(before, ringAtom, after);
    CalVector toBefore = at(before) - at(ringAtom);
    CalVector toAfter = at(after) - at(ringAtom);
    toBefore.normalize();
    toAfter.normalize();
    // Normalizing both links first makes their sum the inner bisector whatever their lengths; the
    // factor -1 turns it away from the ring. The sum would vanish only if the links were in line,
    // and a ring bends at its atoms.
    CalVector outside = (toBefore + toAfter) * -1.0f;
    outside.normalize();
    const CalVector link = at(atom) - at(ringAtom);
    return {dot(link, normal), dot(link, outside)};
}

class TwoHydrogens : public ::testing::TestWithParam<int> {};

TEST_P(TwoHydrogens, GoToTheTwoSidesOfTheRingSwappedWhenFlipped) {
    const int size = GetParam();
    // Holds the first hydrogen's height from each pass, since the two passes use separate scenes.
    double firstSide[2] = {};
    for (int flipped = 0; flipped < 2; ++flipped) {
        SCOPED_TRACE(flipped);
        RingScene s;
        const std::vector<AtomNode*> atoms = ringAtoms(s.ring(size));
        ASSERT_EQ(atoms.size(), std::size_t(size));
        AtomNode* carbon = atoms[2];
        // Set before the hydrogens are added, so they are placed with the flag already in force.
        carbon->flipped = static_cast<std::uint8_t>(flipped);
        AtomNode* h1 = s.atom(Hydrogen, carbon);
        AtomNode* h2 = s.atom(Hydrogen, carbon);
        ASSERT_NE(h1, nullptr);
        ASSERT_NE(h2, nullptr);
        EXPECT_EQ(h1->record.linkOrder, 1);
        EXPECT_EQ(h2->record.linkOrder, 1);

        const Side one = sideOf(atoms[1], carbon, atoms[3], h1);
        const Side two = sideOf(atoms[1], carbon, atoms[3], h2);
        EXPECT_LT(one.height * two.height, 0.0) << "opposite sides";
        // With a link of 6.0, a height above 3.0 means the hydrogen rises more than 30 degrees out
        // of the plane of the two ring links.
        EXPECT_GT(std::fabs(one.height), 3.0);
        EXPECT_GT(std::fabs(two.height), 3.0);
        EXPECT_GT(one.outward, 1.0);
        EXPECT_GT(two.outward, 1.0);
        EXPECT_NEAR(distance(carbon, h1), 6.0, 1e-3);
        EXPECT_NEAR(distance(carbon, h2), 6.0, 1e-3);
        firstSide[flipped] = one.height;
    }
    // Comparable across scenes because both rings are built the same way and measured with the
    // same three atoms.
    EXPECT_LT(firstSide[0] * firstSide[1], 0.0) << "flipping swaps the sides";
}

INSTANTIATE_TEST_SUITE_P(Rings, TwoHydrogens, ::testing::Values(4, 6));

// With alternating double links every ring atom takes one hydrogen in the ring plane on
// the outside bisector.
TEST(RingSubstituents, FlatRingHydrogensBisectTheOutsideAngleInThePlane) {
    RingScene s;
    AtomNode* start = s.ring(6);
    // The double links come before the hydrogens, so each carbon already has its flat surroundings
    // when its one hydrogen is placed.
    s.setRingLinks(start, {1, 3, 5}, 2);
    const std::vector<AtomNode*> atoms = ringAtoms(start);
    ASSERT_EQ(atoms.size(), 6u);
    std::vector<AtomNode*> hydrogens;
    for (AtomNode* carbon : atoms) hydrogens.push_back(s.atom(Hydrogen, carbon));

    const CalVector normal = planeNormal(atoms[0], atoms[1], atoms[2]);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(hydrogens[i], nullptr);
        EXPECT_NEAR(heightAbove(atoms[0], normal, hydrogens[i]), 0.0, 1e-2);
        // This angle and the next, with the ring's own 120 degrees, add up to a full turn, so the
        // hydrogen lies in the plane midway between the outer sides of both links.
        EXPECT_NEAR(angleAt(atoms[(i + 5) % 6], atoms[i], hydrogens[i]), 120.0, 0.2);
        EXPECT_NEAR(angleAt(atoms[(i + 1) % 6], atoms[i], hydrogens[i]), 120.0, 0.2);
        EXPECT_NEAR(distance(atoms[i], hydrogens[i]), 6.0, 1e-3);
    }
}

// ---------------------------------------------------------------------------------------
// Directions

TEST(RingDirection, OnlyFiveAndSixRingLinksGetADirection) {
    // Three distinct non-zero values, so a write to any one component shows up.
    const CalVector untouched(7.0f, 8.0f, 9.0f);
    struct Case {
        int size, k, mode;
    };
    // Sizes 4 and 7 get no direction at all. For sizes 5 and 6, k runs from 1 to the ring size, so
    // 0 and 6 fall outside a five-ring and 7 outside a six-ring.
    for (const Case c : {Case{4, 1, 2}, Case{7, 1, 2}, Case{5, 0, 0}, Case{5, 6, 0}, Case{6, 7, 2}}) {
        // Packs size and k into one number: 56 is size 5, link 6.
        SCOPED_TRACE(c.size * 10 + c.k);
        CalVector out = untouched;
        ringDirection(out, c.size, c.k, c.mode);
        EXPECT_EQ(out.x, untouched.x);
        EXPECT_EQ(out.y, untouched.y);
        EXPECT_EQ(out.z, untouched.z);
    }
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        CalVector chair, other, mirrored;
        ringDirection(chair, 6, k, 2);
        ringDirection(other, 6, k, 0);
        ringDirection(mirrored, 6, k, -20);
        EXPECT_NEAR(chair.length(), 1.0f, 1e-6f);
        // Modes other than flat and mirrored are the chair.
        EXPECT_EQ(other.x, chair.x);
        EXPECT_EQ(other.y, chair.y);
        EXPECT_EQ(other.z, chair.z);
        // The mirrored chair is the chair seen in the mirror of the ring plane.
        EXPECT_NE(chair.y, 0.0f);
        // Only y changes sign, so the ring plane is y = 0 in this frame. The check that y is
        // non-zero matters here: with y = 0 the mirrored and plain chairs would be equal and these
        // comparisons would prove nothing.
        EXPECT_NEAR(mirrored.x, chair.x, 1e-6f);
        EXPECT_NEAR(mirrored.y, -chair.y, 1e-6f);
        EXPECT_NEAR(mirrored.z, chair.z, 1e-6f);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rings bonded to a ring atom by a link of their own

// With the setting on, the pending ring hangs on the ring atom like a substituent: its Start
// is an atom of its own one link away in the ring atom's outside bisector, nothing is fused,
// and both rings keep their own shape.
TEST(LinkedRings, ARingOnARingAtomIsBondedByALinkInsteadOfFused) {
    for (int size : {3, 4, 5, 6}) {
        SCOPED_TRACE(size);
        RingScene s;
        AtomNode* host = s.ring(6);
        s.setRingLinks(host, {1, 3, 5}, 2);
        const std::vector<AtomNode*> hostAtoms = ringAtoms(host);
        AtomNode* target = hostAtoms[2];
        s.settings().linkedRings = 1;
        AtomNode* start = s.ring(size, target);
        ASSERT_NE(start, nullptr);
        const std::vector<AtomNode*> atoms = ringAtoms(start);
        ASSERT_EQ(atoms.size(), static_cast<std::size_t>(size));

        EXPECT_EQ(start->linkedRing, 1);
        for (AtomNode* a : hostAtoms) EXPECT_EQ(a->fusedPartner, nullptr);
        EXPECT_TRUE(isIndependentAtom(start));
        EXPECT_TRUE(isIndependentAtom(atoms.back()));
        EXPECT_FALSE(ringIsFused(start));
        EXPECT_FALSE(ringIsFused(target));
        EXPECT_EQ(nodeCount(s.scene()), 7 + size + 1);

        // One link away, in the plane of the flat host ring, bisecting its outside angle.
        EXPECT_NEAR(distance(start, target), CarbonCarbon, 0.5);
        EXPECT_NEAR(angleAt(start, target, hostAtoms[1]), angleAt(start, target, hostAtoms[3]), 1.0);
        EXPECT_NEAR(heightAbove(hostAtoms[0], planeNormal(hostAtoms[0], hostAtoms[2], hostAtoms[4]), start), 0.0, 0.1);
        // The linked ring closes and keeps its links, and no atom of it comes near the host.
        EXPECT_LT(distance(chainNode(start, static_cast<std::size_t>(size)), start), 0.1);
        for (std::size_t i = 0; i < atoms.size(); ++i)
            EXPECT_NEAR(distance(atoms[i], atoms[(i + 1) % atoms.size()]), CarbonCarbon, 0.8);
        for (AtomNode* a : atoms)
            for (AtomNode* h : hostAtoms)
                if (!(a == start && h == target)) {
                    EXPECT_GT(distance(a, h), 0.9 * CarbonCarbon);
                }
    }
}

// The setting changes only rings on ring atoms; with it off the ring fuses as it always did,
// and a ring hung by a link leaves its host ring free to take a fused ring.
TEST(LinkedRings, TheDefaultStillFusesAndALinkedRingLeavesItsHostFree) {
    RingScene s;
    AtomNode* host = s.ring(6);
    s.settings().linkedRings = 1;
    AtomNode* linked = s.ring(6, chainNode(host, 2));
    ASSERT_NE(linked, nullptr);
    s.settings().linkedRings = 0;
    AtomNode* fused = s.ring(6, chainNode(host, 4));
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->linkedRing, 0);
    EXPECT_FALSE(isIndependentAtom(fused));
    EXPECT_LT(distance(fused, chainNode(host, 4)), 1e-3);
    EXPECT_TRUE(ringIsFused(host));
    // A ring on the linked ring fuses onto it: it is a ring of its own.
    AtomNode* onLinked = s.ring(5, chainNode(linked, 3));
    ASSERT_NE(onLinked, nullptr);
    EXPECT_FALSE(isIndependentAtom(onLinked));
    EXPECT_EQ(std::count(s.events().begin(), s.events().end(), "onWarning 1"), 0);
}
