// Picking, selection, edit-mode clicks and manipulation, driven as the host drives them:
// commands and frames on one plug-in object drawn on the host engine's recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "edit/DeletionPermissions.h"
#include "edit/Selection.h"
#include "engine/Engine.h"
#include "geometry/SceneTransform.h"
#include "maths/CalQuaternion.h"
#include "model/AtomNode.h"
#include "model/Highlights.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "picking/PickRay.h"
#include "picking/Picking.h"
#include "picking/PointInPolygon.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/RenderPass.h"
#include "support/PluginOnEngine.h"

namespace {

using Lines = std::vector<std::string>;


// Element numbers here run one below the atomic number, so carbon, atomic number 6, is 5.
// "addatom" takes the same number after its colon and "selectedatom" takes it as its argument.
constexpr int Carbon = 5;

// ---- point in polygon ----

struct PolygonCase {
    const char* what;
    // Flat list of x, y pairs, so eight numbers make four corners; the call below passes size() /
    // 2 as the corner count.
    std::vector<std::int32_t> corners;
    double x, y;
    bool inside;
};

// pointInPolygon draws its rays from a pseudo-random source, so each table row is asked again
// under several seeds. An answer that changes with the seed means that a ray through a corner or
// along an edge was counted wrongly.
TEST(PointInPolygon, AnswersAlikeWhateverRaysAreDrawn) {
    const std::vector<std::int32_t> box{0, 0, 10, 0, 10, 10, 0, 10};
    // The first edge falls 3 over 100, about 1.7°. At x = 10 it runs at y = 2.7, so (10, 1) lies
    // outside the true outline and is still expected inside.
    const std::vector<std::int32_t> nearlyLevel{0, 3, 100, 0, 100, 50, 0, 50};  // edges within 10° of the axes
    // Falling 30 over 100, the edge is at y = 27 when x = 10, so here (10, 1) is outside. This row
    // and the nearly level one hold the box shortcut to its angle limit from both sides.
    const std::vector<std::int32_t> steep{0, 30, 100, 0, 100, 50, 0, 50};       // first edge 17° off
    const std::vector<std::int32_t> diamond{0, -10, 10, 0, 0, 10, -10, 0};
    // Concave: the last corner, (4, 5), pushes into the shape. (2, 5) lies inside the bounding box
    // and between the two left tips but still outside, which a test made for convex shapes would
    // get wrong.
    const std::vector<std::int32_t> dart{0, 0, 10, 5, 0, 10, 4, 5};
    // A band along y = x whose second long edge is shifted by (4, -4). (52, 48) is shifted by (2,
    // -2), half the width, and is inside; (60, 40) is shifted by (10, -10) and is well past the
    // far edge.
    const std::vector<std::int32_t> slantedLink{0, 0, 100, 100, 104, 96, 4, -4};
    const PolygonCase cases[] = {
        {"box centre", box, 5, 5, true},
        {"box edge", box, 0, 5, true},
        {"box corner", box, 10, 10, true},
        {"right of the box", box, 11, 5, false},
        {"above the box", box, 5, -1, false},
        // Treated as its box: a point below the slanted first edge still counts.
        {"nearly level, below the slanted edge", nearlyLevel, 10, 1, true},
        {"steep, below the slanted edge", steep, 10, 1, false},
        {"steep, inside", steep, 50, 40, true},
        {"diamond centre", diamond, 0, 0, true},
        {"diamond edge", diamond, 5, 5, true},
        {"diamond corner", diamond, -10, 0, true},
        {"just off the diamond edge", diamond, 5, 6, false},
        {"diamond's bounding box corner", diamond, 8, 8, false},
        {"in the dart's notch", dart, 2, 5, false},
        {"in the dart", dart, 6, 5, true},
        {"slanted link, on its long edge", slantedLink, 50, 50, true},
        {"slanted link, inside", slantedLink, 52, 48, true},
        {"slanted link, outside", slantedLink, 60, 40, false},
        {"slanted link, fractional point on its edge", slantedLink, 50.5, 50.5, true},
    };
    for (const std::uint32_t seed : {1u, 7u, 123456789u, 0xFFFFFFFFu}) {
        // Seeding before each pass makes a failure repeatable from the seed printed in its
        // message.
        seedRayRandom(seed);
        for (const PolygonCase& c : cases)
            EXPECT_EQ(pointInPolygon(c.x, c.y, c.corners.data(), int(c.corners.size() / 2)), c.inside)
                << c.what << " (seed " << seed << ")";
    }
}

TEST(PointInPolygon, TrianglesAndDegenerateCorners) {
    const std::int32_t triangle[] = {0, 0, 10, 0, 0, 10};
    EXPECT_TRUE(pointInPolygon(2, 2, triangle, 3));
    // The hypotenuse is x + y = 10. The sum here is 12, so the point is outside although both
    // coordinates fit the bounding box.
    EXPECT_FALSE(pointInPolygon(6, 6, triangle, 3));
    EXPECT_TRUE(pointInPolygon(5, 5, triangle, 3));  // on the hypotenuse
    const std::int32_t segment[] = {0, 0, 10, 0};
    // Fewer than three corners hold nothing, not even a point lying on the segment, and a null
    // corner array answers false whatever count comes with it.
    EXPECT_FALSE(pointInPolygon(5, 0, segment, 2));
    EXPECT_FALSE(pointInPolygon(5, 0, nullptr, 4));
    // A flat quadrilateral (a link seen end on) holds only the points of its edges.
    const std::int32_t flat[] = {50, 40, 50, 40, 50, 60, 50, 60};
    EXPECT_TRUE(pointInPolygon(50, 50, flat, 4));
    EXPECT_FALSE(pointInPolygon(51, 50, flat, 4));
}

TEST(PointInPolygon, RaySourceIsSixteenBitAndReplaysFromItsSeed) {
    seedRayRandom(42);
    std::vector<std::uint16_t> first;
    std::set<std::uint16_t> distinct;
    // Started at the opposite ends of the range, so the first number drawn replaces both.
    int low = 65535, high = 0;
    for (int i = 0; i < 4096; ++i) {
        const std::uint16_t r = nextRayRandom();
        if (i < 16) first.push_back(r);
        distinct.insert(r);
        low = std::min<int>(low, r);
        high = std::max<int>(high, r);
    }
    // The lowest 256 of 65536 values should come up about 16 times in 4096 draws, and so should
    // the highest 256. Missing either end would mean that the source covers less than the full
    // sixteen bits.
    EXPECT_LT(low, 256);
    EXPECT_GT(high, 65279);
    // An even random source repeats itself now and then: 4096 draws give about 3970 different
    // values on average. The limit leaves room for that but catches a short cycle.
    EXPECT_GT(distinct.size(), 3900u);
    seedRayRandom(42);
    for (std::uint16_t r : first) EXPECT_EQ(nextRayRandom(), r);
}

// ---- the plug-in on the host engine ----

class Interaction : public PluginOnEngine {
protected:
    static constexpr std::uint32_t kId = 9101;

    // Tests driven by a table call TearDown() and SetUp() again inside their loops, so that modes,
    // pending orders and selections from one row do not reach the next. This must therefore work
    // several times within one test.
    void SetUp() override {
        resetEngine();
        startPlugin(kId);
    }

    // A carbon chain of n atoms as "addatom" builds it, fitted and drawn.
    void chain(int n) {
        // Parent -1 makes the root, so the scene must be empty when chain() is called. Each
        // further atom hangs on the one before: chain(3) sends "-1:5", "0:5" and "1:5".
        cmd("addatom", "-1:5");
        for (int i = 1; i < n; ++i) cmd("addatom", std::to_string(i - 1) + ":5");
        frame();
        frame();
        // Building sends events of its own; they are dropped so that a test sees what its own
        // steps caused.
        clearEvents();
    }

    AtomNode* atom(int index) {
        // Indices are stored in the nodes and go stale when the tree changes, so they are renewed
        // before each search. The result is null if no node has the index.
        renumber(scene);
        // The walker takes a plain function and a void pointer, so the lambda cannot capture; the
        // wanted index and the answer travel together in this struct.
        struct Probe {
            int index;
            AtomNode* node = nullptr;
        } probe{index};
        walkPreOrder(
            scene->root,
            [](AtomNode* n, void* c) {
                auto* p = static_cast<Probe*>(c);
                if (!p->node && n->state.index == p->index) p->node = n;
            },
            &probe);
        return probe.node;
    }

    // Counts tree nodes, ring-closing nodes included: a six-membered ring adds 7, not 6.
    int atomCount() {
        int count = 0;
        walkPreOrder(scene->root, [](AtomNode*, void* c) { ++*static_cast<int*>(c); }, &count);
        return count;
    }

    static Pt centre(const AtomNode* node) {
        const RECT& r = node->state.screenRect;
        // Half the width is cut to a whole pixel, so left 10 and right 21 give x = 15. Tests that
        // need the exact half work it out in floats instead.
        return Pt{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    }
    static Pt between(Pt a, Pt b, double f) {
        // f = 0 gives a and f = 1 gives b. Rounding to the nearest pixel keeps the point on a thin
        // link, where cutting off the fraction would pull it to one side.
        return Pt{int(std::lround(a.x + f * (b.x - a.x))), int(std::lround(a.y + f * (b.y - a.y)))};
    }
    // A link has no node of its own: it belongs to its child and goes by the child's index. Index
    // 0 is not allowed, as the root has no parent.
    Pt linkMiddle(int child) { return between(centre(atom(child)->parent), centre(atom(child)), 0.5); }

    CalVector inScene(const AtomNode* node) {
        CalVector p = node->state.worldPosition;
        // Uses the transform kept from the last frame, so a frame must run after a rotate command
        // before this is compared with the camera. It works on a copy; the node keeps its own
        // position.
        p.transform(&scene->lastSceneTransform);
        return p;
    }

    // Without the history's counts, which the history's own tests check.
    Lines events() {
        Lines kept;
        // rfind from position 0 is a prefix test: it matches only lines that start with the word.
        for (const std::string& line : engine().events().lines())
            if (line.rfind("onHistory", 0) != 0) kept.push_back(line);
        return kept;
    }
    void clearEvents() { engine().events().clearLines(); }
    bool sent(const std::string& line) {
        const Lines lines = events();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Asks through the interface the host is given, with a ray from the camera's eye through the
    // given point, which must not be the eye itself. The plug-in must report the ray as handled on
    // a miss as well as on a hit. On a miss, hit holds whatever was left in out and means nothing.
    bool testRay(const CalVector& towards, CalVector& hit) {
        PluginInfo info{};
        object->fill_info(&info);
        // The ASSERT macros return without a value, so a function returning bool has to use
        // EXPECT.
        EXPECT_NE(info.rayTest, nullptr);
        const D3DVECTOR eye = engine().camera().get_position();
        D3DVECTOR direction{towards.x - eye.x, towards.y - eye.y, towards.z - eye.z};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        direction = D3DVECTOR{direction.x / length, direction.y / length, direction.z / length};
        D3DVECTOR out{-1.0f, -1.0f, -1.0f};
        bool handled = false;
        const bool answer = info.rayTest->test_ray(&eye, &direction, &out, 0, 0, &handled);
        EXPECT_TRUE(handled);
        hit = CalVector(out);
        return answer;
    }

};

double distance(const CalVector& a, const CalVector& b) { return (a - b).length(); }

// ---- picking ----

TEST_F(Interaction, TheCornerOfAnAtomsSquareIsNotTheAtom) {
    chain(1);
    const RECT r = scene->root->state.screenRect;
    const Pt c = centre(scene->root);
    const int radius = (r.right - r.left) / 2;
    int part = -1;
    // One pixel in from the corner is inside the square but about 1.4 times the radius from the
    // centre, so a plain rectangle test would wrongly hit.
    EXPECT_EQ(pickAt(scene, float(r.left + 1), float(r.top + 1), part), nullptr);
    // part started at -1, so 0 shows that a miss writes it too. 1 stands for the atom and 2 for
    // the link to its parent.
    EXPECT_EQ(part, 0);
    EXPECT_EQ(pickAt(scene, float(r.right - 1), float(r.bottom - 1), part), nullptr);
    // The disc reaches half the square's width, its rim included.
    EXPECT_EQ(pickAt(scene, float(c.x - radius), float(c.y), part), scene->root);
    EXPECT_EQ(part, 1);
    EXPECT_EQ(pickAt(scene, float(c.x), float(c.y) + 0.9f, part), scene->root);
    EXPECT_EQ(pickAt(scene, float(r.right + 1), float(c.y), part), nullptr);

    // A click there selects nothing, so the release clears what was selected.
    cmd("selatomsmode");
    click(c);
    EXPECT_EQ(events(), (Lines{"selectcharge 0"}));
    click(Pt{r.left + 1, r.top + 1});
    // This is still the line from the first click: un-selecting by a click on nothing sends no
    // "noselected".
    EXPECT_EQ(events(), (Lines{"selectcharge 0"}));
    EXPECT_EQ(scene->selectedCount, 0);
    EXPECT_FALSE(scene->root->state.atomFlags & NodeFlag::Selected);
}

TEST_F(Interaction, WhereAtomAndLinkOverlapTheAtomWinsUnlessTheLinkIsStrictlyNearer) {
    chain(2);
    // The link now runs from the near root away from the camera to the far atom.
    cmd("rotate", "z:1.0472");
    frame();
    AtomNode* child = atom(1);
    // Guards the set-up: with the child nearer than the root, the rows below would no longer put
    // link and atom in competition.
    ASSERT_GT(distance(inScene(child), engine().camera().get_position()),
              distance(inScene(scene->root), engine().camera().get_position()));
    const Pt from = centre(scene->root), to = centre(child);
    const struct {
        double along;
        int part;
    } cases[] = {{0.7, 2}, {0.9, 1}};
    // Both points lie on the link and on the far atom's disc at once. At 0.7 of the way the link
    // is still in front of the atom and wins; at 0.9 it no longer is, and the atom wins.
    for (const auto& c : cases) {
        const Pt p = between(from, to, c.along);
        AtomNode* a = nullptr;
        AtomNode* l = nullptr;
        // Each search keeps a hit only if it beats the distance passed in, so it starts from the
        // largest double. The two are run apart first to prove that pickAt really has two
        // candidates to choose from.
        double atomDistance = DBL_MAX, linkDistance = DBL_MAX;
        CalVector atomHit, linkHit;
        pickAtom(scene->root, float(p.x), float(p.y), a, atomDistance, atomHit);
        pickLink(scene->root, float(p.x), float(p.y), l, linkDistance, linkHit);
        ASSERT_EQ(a, child) << c.along;
        ASSERT_EQ(l, child) << c.along;
        EXPECT_EQ(linkDistance < atomDistance, c.part == 2) << c.along;
        int part = 0;
        EXPECT_EQ(pickAt(scene, float(p.x), float(p.y), part), child);
        EXPECT_EQ(part, c.part) << c.along;
        // The frame's hover agrees.
        move(p);
        // Hover is worked out during a frame, from the last pointer position; move() alone does
        // not update it.
        frame();
        EXPECT_EQ(scene->hovered, child);
        EXPECT_EQ(child->state.hoverPart, c.part);
    }
}

TEST_F(Interaction, TheAtomNearerOnTheScreenWinsAfterTheMoleculeTurned) {
    chain(2);
    // Turned so that the second atom stands right in front of the root.
    cmd("rotate", "z:-1.45");
    frame();
    AtomNode* child = atom(1);
    // The reverse of the test before: now the child is in front, and its disc must win over
    // whatever of the root lies behind it.
    ASSERT_LT(distance(inScene(child), engine().camera().get_position()),
              distance(inScene(scene->root), engine().camera().get_position()));
    const Pt p = centre(child);
    int part = 0;
    EXPECT_EQ(pickAt(scene, float(p.x), float(p.y), part), child);
    EXPECT_EQ(part, 1);
}

TEST_F(Interaction, LinkQuadrilateralIsTheLinkWidenedByZoomTimesTenAndHoldsItsEdges) {
    chain(4);
    // The level first link: corners straight above and below both centres.
    AtomNode* first = atom(1);
    const Pt p = centre(scene->root), c = centre(first);
    ASSERT_EQ(p.y, c.y);
    AtomNode* best = nullptr;
    double bestDistance = DBL_MAX;
    CalVector hit;
    // The answer is not looked at here; the corners in linkQuad are read once the search has run.
    pickLink(scene->root, float(p.x), float(p.y), best, bestDistance, hit);
    const RECT& pr = scene->root->state.screenRect;
    const RECT& cr = first->state.screenRect;
    // Float halves, unlike centre(): left 10 and right 31 give 20.5, not 20. The fraction must
    // survive until the half width is added, since the conversion to whole pixels comes last.
    const float px = pr.left + (pr.right - pr.left) / 2.0f, cx = cr.left + (cr.right - cr.left) / 2.0f;
    const float py = pr.top + (pr.bottom - pr.top) / 2.0f, cy = cr.top + (cr.bottom - cr.top) / 2.0f;
    const float h = scene->zoom * 10.0f;
    // Corner order is parent below, child below, child above, parent above, because y grows
    // downwards on the screen. At zoom 1 the band reaches 10 pixels to each side.
    const std::int32_t expected[8] = {int(px), int(py + h), int(cx), int(cy + h), int(cx), int(cy - h), int(px), int(py - h)};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(first->state.linkQuad[i], expected[i]) << i;

    // The slanted second link: the middle of its long edge is inside, two pixels further
    // out is not.
    AtomNode* slanted = atom(2);
    const std::int32_t* q = slanted->state.linkQuad;
    ASSERT_NE(q[0], q[2]);
    ASSERT_NE(q[1], q[3]);
    const float onX = (q[0] + q[2]) / 2.0f, onY = (q[1] + q[3]) / 2.0f;
    // Without this reset the distance of the first hit would still stand, and a link farther away
    // could not replace it.
    best = nullptr;
    bestDistance = DBL_MAX;
    pickLink(scene->root, onX, onY, best, bestDistance, hit);
    EXPECT_EQ(best, slanted);
    EXPECT_TRUE(pointInPolygon(onX, onY, q, 4));
    // Corners 0 and 3 are the two at the parent's end, so their difference points straight across
    // the link and outwards. Divided by its length it is one pixel long: (6, 8) has length 10, and
    // two pixels along it are (1.2, 1.6).
    const double ox = q[0] - q[6], oy = q[1] - q[7];  // across from the other long edge
    const double n = std::hypot(ox, oy);
    EXPECT_FALSE(pointInPolygon(onX + 2.0 * ox / n, onY + 2.0 * oy / n, q, 4));
}

TEST_F(Interaction, ALinkStandingStraightUpIsPickedToo) {
    chain(2);
    // The second atom right above the root: the link and the upright line through its end
    // coincide.
    AtomNode* child = atom(1);
    child->state.worldPosition = scene->root->state.worldPosition + CalVector(0.0f, 0.0f, 9.6f);
    // The position was written straight into the node, so the screen rectangles have to be worked
    // out again before centre() can be used.
    walkPreOrder(scene->root, UpdateScreenRect, scene);
    const Pt p = centre(scene->root), c = centre(child);
    ASSERT_EQ(p.x, c.x);
    const Pt middle = between(p, c, 0.5);
    AtomNode* best = nullptr;
    double bestDistance = DBL_MAX;
    CalVector hit;
    pickLink(scene->root, float(middle.x), float(middle.y), best, bestDistance, hit);
    ASSERT_EQ(best, child);
    D3DXMATRIX transform = SceneTransform(scene);
    CalVector a = scene->root->state.worldPosition, b = child->state.worldPosition;
    a.transform(&transform);
    b.transform(&transform);
    // The hit comes from a pointer rounded to whole pixels, so it can miss the exact middle of the
    // link by a fraction of a unit.
    EXPECT_LT(distance(hit, (a + b) / 2.0f), 0.5f);
}

TEST_F(Interaction, RayTestMissesAnEmptySceneAndBesideTheMoleculeAndHitsAnAtom) {
    CalVector hit;
    frame();
    EXPECT_FALSE(testRay(CalVector(0.0f, 0.0f, 0.0f), hit));

    chain(4);
    // Just above the molecule's picture.
    RECT all{0, 0, 0, 0};
    walkPreOrder(
        scene->root, [](AtomNode* n, void* c) { UnionRect(static_cast<RECT*>(c), static_cast<RECT*>(c), &n->state.screenRect); },
        &all);
    PickRay above{};
    ASSERT_TRUE(buildPickRay(float((all.left + all.right) / 2), float(all.top - 10), above));
    // The origin plus the direction is one more point on the pick ray. testRay() draws its own ray
    // from the eye through it, so how long the direction is does not matter.
    const CalVector aim(float(above.origin[0] + above.direction[0]), float(above.origin[1] + above.direction[1]),
                        float(above.origin[2] + above.direction[2]));
    EXPECT_FALSE(testRay(aim, hit));
    EXPECT_FALSE(testRay(CalVector(500.0f, 0.0f, 0.0f), hit));

    for (int i = 0; i < 4; ++i) {
        const CalVector target = inScene(atom(i));
        ASSERT_TRUE(testRay(target, hit)) << i;
        // The answer for an atom is its centre, not the point where the ray enters the ball; hence
        // the tight tolerance.
        EXPECT_LT(distance(hit, target), 1e-3) << i;
    }

    engine().setCameraEnabled(false);
    // The same atom was hit a moment ago, so the switched-off camera alone makes this miss.
    EXPECT_FALSE(testRay(inScene(atom(1)), hit));
}

TEST_F(Interaction, LinkHitLiesUnderThePointerAtEveryViewportSize) {
    const struct {
        int width, height;
    } sizes[] = {{574, 423}, {800, 600}, {320, 480}, {1280, 400}};
    for (const auto& size : sizes) {
        // The size is set before the chain is built, so the new molecule is fitted to this
        // viewport. The sizes include wide and tall ones, where mixing up width and height would
        // show.
        engine().setViewportSize(size.width, size.height);
        // chain() needs an empty scene, so the molecule of the previous size goes first, by its
        // root. In the first pass there is none.
        if (scene->root) cmd("deleteatom", "0");
        chain(4);
        for (int child = 1; child < 4; ++child) {
            const CalVector target = (inScene(atom(child)->parent) + inScene(atom(child))) / 2.0f;
            CalVector hit;
            ASSERT_TRUE(testRay(target, hit)) << size.width << "x" << size.height << " link " << child;
            EXPECT_LT(distance(hit, target), 0.05) << size.width << "x" << size.height << " link " << child;
        }
    }
}

// ---- select mode ----

TEST_F(Interaction, ClickingAnAtomTogglesItsSelection) {
    chain(3);
    cmd("selatomsmode");
    AtomNode* one = atom(1);
    click(centre(one));
    EXPECT_EQ(events(), (Lines{"selectcharge 0"}));
    EXPECT_TRUE(one->state.atomFlags & NodeFlag::Selected);
    EXPECT_EQ(scene->selectedCount, 1);
    EXPECT_FLOAT_EQ(one->state.material.Emissive.g, 0.4f);
    click(centre(atom(2)));
    EXPECT_EQ(scene->selectedCount, 2);
    clearEvents();

    click(centre(one));
    EXPECT_EQ(events(), Lines{});  // another atom is still selected
    EXPECT_FALSE(one->state.atomFlags & NodeFlag::Selected);
    // The pointer still rests on the atom, so un-selecting gives it another highlight and not a
    // dark material.
    EXPECT_FLOAT_EQ(one->state.material.Emissive.g, 127.0f / 255.0f);
    click(centre(atom(2)));
    // "noselected" is sent when the last selected atom goes, not for each one.
    EXPECT_EQ(events(), (Lines{"noselected"}));
    EXPECT_EQ(scene->selectedCount, 0);
}

TEST_F(Interaction, SelectchargeTellsTheChargesSign) {
    chain(2);
    cmd("selatomsmode");
    const struct {
        int charge;
        // The line carries the sign and not the amount: 1 for negative, 0 for neutral, 2 for
        // positive.
        const char* line;
    } cases[] = {{-2, "selectcharge 1"}, {0, "selectcharge 0"}, {3, "selectcharge 2"}};
    for (const auto& c : cases) {
        atom(1)->record.charge = c.charge;
        clearEvents();
        click(centre(atom(1)));  // select
        EXPECT_EQ(events(), (Lines{c.line}));
        click(centre(atom(1)));  // and un-select again
    }
}

TEST_F(Interaction, ALinkClickReportsTheOrderOrAppliesThePendingOne) {
    const struct {
        const char* pending;  // command run before the click; null: the fresh setting (single)
        int order;            // the link's order before the click
        int after;
        const char* line;     // "selectlink" expected, or null
    } cases[] = {
        {"setnolink", 1, 1, "selectlink 1.00"},
        {"setnolink", 2, 2, "selectlink 2.00"},
        {"setnolink", 3, 3, "selectlink 3.00"},
        {"setdoublelink", 1, 2, nullptr},
        {"settroublink", 1, 3, nullptr},
        {nullptr, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pending ? c.pending : "fresh") + " on order " + std::to_string(c.order));
        // The pending order outlives a click, so each row needs a new plug-in; the last row
        // depends on the setting a fresh one starts with.
        TearDown();
        SetUp();
        chain(3);
        if (c.order != 1) cmd("changelink", "2:" + std::to_string(c.order));
        frame();
        cmd("selatomsmode");
        if (c.pending) cmd(c.pending);  // nothing is selected, so only the pending order is set
        ASSERT_EQ(atom(2)->record.linkOrder, c.order);
        clearEvents();
        // With "setnolink" the click reads the order and reports it. With a pending order it
        // writes that order and sends "onLinkChanged" instead of "selectlink". The link ends up
        // selected in both cases.
        click(linkMiddle(2));
        EXPECT_EQ(atom(2)->record.linkOrder, c.after);
        EXPECT_TRUE(atom(2)->state.linkFlags & NodeFlag::Selected);
        if (c.line) {
            EXPECT_TRUE(sent(c.line));
        } else {
            const Lines lines = events();
            EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                                     [](const std::string& e) { return e.rfind("selectlink", 0) == 0; }));
        }
        if (c.after != c.order) {
            EXPECT_TRUE(sent("onLinkChanged 2 " + std::to_string(c.after)));
        }
    }
}

TEST_F(Interaction, SelectingASecondLinkUnselectsTheFirst) {
    chain(4);
    cmd("selatomsmode");
    cmd("setnolink");
    click(linkMiddle(1));
    click(linkMiddle(3));
    // One link at most is selected by clicking. The second click drops the first link silently, so
    // there are two reports and nothing in between.
    EXPECT_EQ(events(), (Lines{"selectlink 1.00", "selectlink 1.00"}));
    EXPECT_FALSE(atom(1)->state.linkFlags & NodeFlag::Selected);
    EXPECT_TRUE(atom(3)->state.linkFlags & NodeFlag::Selected);
    // A click on the selected link again un-selects it.
    atom(3)->state.hoverPart = 2;
    selectClick(scene, atom(3));
    EXPECT_FALSE(atom(3)->state.linkFlags & NodeFlag::Selected);
    // Current is separate from Selected and survives the un-selecting, as the pointer has not left
    // the link.
    EXPECT_TRUE(atom(3)->state.linkFlags & NodeFlag::Current);

    click(linkMiddle(2));
    cmd("deselect");
    EXPECT_FALSE(atom(2)->state.linkFlags & NodeFlag::Selected);
    // "deselect" clears the selection but not the hover, so another click at the same place still
    // finds the link.
    EXPECT_EQ(atom(2)->state.hoverPart, 2);
}

TEST_F(Interaction, ClicksOnALinkWithoutMovingThePointerToggleIt) {
    chain(4);
    cmd("selatomsmode");
    cmd("setnolink");
    // An atom is selected first to show that toggling a link leaves atoms alone.
    click(centre(atom(3)));
    const Pt link = linkMiddle(2);
    clearEvents();
    click(link);
    click(link);  // un-selects the link, and only the link
    EXPECT_FALSE(atom(2)->state.linkFlags & NodeFlag::Selected);
    EXPECT_TRUE(atom(3)->state.atomFlags & NodeFlag::Selected);
    click(link);
    EXPECT_TRUE(atom(2)->state.linkFlags & NodeFlag::Selected);
    EXPECT_EQ(events(), (Lines{"selectlink 1.00", "selectlink 1.00"}));
    // Cleared highlights leave the resting pointer's node clickable as well.
    cmd("changelink", "2:2");
    ASSERT_EQ(atom(2)->record.linkOrder, 2);
    cmd("delatomsmode");
    // The bare click command, without a pointer move before it, acts on the node that is already
    // hovered.
    cmd("selectedatom", "5");
    EXPECT_EQ(atom(2)->record.linkOrder, 1);  // the link lost its multiplicity, no atom went
    EXPECT_EQ(atomCount(), 4);
}

TEST_F(Interaction, ChargeModeClicksChangeTheChargeInsteadOfSelecting) {
    const struct {
        const char* mode;
        bool labels;
        bool selectedBefore;
        int charge;
        bool selectedAfter;
        Lines lines;
    } cases[] = {
        {"setminuscharge", true, false, -1, false, {}},
        {"setpluscharge", true, false, 1, false, {}},
        {"setminuscharge", false, false, 0, false, {}},
        {"setminuscharge", true, true, -2, false, {"noselected"}},  // the mode lowers the selected one once, the click again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.labels ? " with" : " without") + " charge labels" +
                     (c.selectedBefore ? ", selected" : ""));
        TearDown();
        SetUp();
        chain(2);
        cmd("selatomsmode");
        if (c.selectedBefore) click(centre(atom(1)));
        cmd(c.labels ? "drawcharges" : "notdrawcharges");
        cmd(c.mode);
        clearEvents();
        // Without charge labels the click neither changes the charge nor selects. In the last row
        // the atom goes from 0 to -1 by the mode command and to -2 by this click, which also
        // un-selects it and so sends "noselected".
        click(centre(atom(1)));
        EXPECT_EQ(atom(1)->record.charge, c.charge);
        EXPECT_EQ(bool(atom(1)->state.atomFlags & NodeFlag::Selected), c.selectedAfter);
        EXPECT_EQ(events(), c.lines);
    }
}

TEST_F(Interaction, AClickOnNothingDeselectsEverythingADragDoesNot) {
    chain(4);
    cmd("selatomsmode");
    cmd("setnolink");
    const Pt empty{5, 5};
    // The drag goes first because it must leave the selection standing; clearHighlights then gives
    // the click a clean start.
    for (const bool drag : {true, false}) {
        SCOPED_TRACE(drag ? "drag" : "click");
        clearHighlights(scene);
        click(centre(atom(3)));
        click(linkMiddle(2));
        // selectedCount counts atoms. The link is selected as well but does not add to it.
        ASSERT_EQ(scene->selectedCount, 1);
        if (drag) {
            move(empty);
            frame();
            down(empty);
            // The host sends this command on the press, when a drag and a click still look alike.
            // Clearing waits for the release, and the 40 pixels moved before it turn the press
            // into a drag.
            cmd("selectedatom", "5");
            move(Pt{empty.x + 40, empty.y});
            up();
            frame();
        } else {
            click(empty);
        }
        EXPECT_EQ(scene->selectedCount, drag ? 1 : 0);
        EXPECT_EQ(bool(atom(3)->state.atomFlags & NodeFlag::Selected), drag);
        EXPECT_EQ(bool(atom(2)->state.linkFlags & NodeFlag::Selected), drag);
        EXPECT_EQ(object->tracker.settings.nothingHovered, 1);
    }
}

TEST_F(Interaction, RingClosuresAndFusedStandInsAreNoAtomsToSelect) {
    chain(2);
    cmd("cycle6");
    cmd("addatom", "1:5");
    frame();
    // The ring hangs on atom 1, so atom 2 is its first atom, from which the ring-closing node is
    // looked up.
    AtomNode* closure = ringClosure(atom(2));
    ASSERT_NE(closure, nullptr);
    closure->state.hoverPart = 1;
    selectClick(scene, closure);
    EXPECT_FALSE(closure->state.atomFlags & NodeFlag::Selected);
    EXPECT_EQ(scene->selectedCount, 0);
    // Its link, the ring-closing one, can be selected.
    cmd("setnolink");
    clearEvents();
    closure->state.hoverPart = 2;
    selectClick(scene, closure);
    EXPECT_TRUE(closure->state.linkFlags & NodeFlag::Selected);
    ASSERT_EQ(events().size(), 1u);
    // The closing link may be single or double, so the order is read from the node and not
    // assumed.
    EXPECT_EQ(events()[0], "selectlink " + std::to_string(closure->record.linkOrder) + ".00");
}

// ---- edit modes ----

TEST_F(Interaction, AddModeClickOnEmptySpaceGrowsOnlyAnEmptyMolecule) {
    frame();
    click(Pt{20, 20});
    EXPECT_EQ(events(), (Lines{"onRootAdded 5", "nocycle 0"}));
    ASSERT_NE(scene->root, nullptr);
    EXPECT_EQ(scene->root->record.element, Carbon);
    frame();
    frame();
    clearEvents();
    // Offers another element, 7, away from the molecule. With a root present it is ignored, but
    // "nocycle 0" is sent all the same.
    click(Pt{5, 5}, 7);
    EXPECT_EQ(events(), (Lines{"nocycle 0"}));
    EXPECT_EQ(atomCount(), 1);
    EXPECT_EQ(object->tracker.settings.nothingHovered, 1);
}

TEST_F(Interaction, AddModeAddsToTheAtomOrToTheLinksChild) {
    chain(3);
    click(centre(atom(0)), 7);
    EXPECT_TRUE(sent("onAtomAdded 0 7"));
    EXPECT_EQ(events().back(), "nocycle 0");
    EXPECT_EQ(atomCount(), 4);
    EXPECT_EQ(object->tracker.settings.nothingHovered, 0);
    // Growing the molecule can move the picture, so frames must run before new click points are
    // read from the screen rectangles.
    frame();
    frame();
    clearEvents();
    // Over the link between atoms 0 and 1: the new atom goes to 1, the link's child.
    move(linkMiddle(1));
    frame();
    ASSERT_EQ(scene->hovered, atom(1));
    ASSERT_EQ(atom(1)->state.hoverPart, 2);
    click(linkMiddle(1));
    EXPECT_TRUE(sent("onAtomAdded 1 5"));
    EXPECT_EQ(atomCount(), 5);
    // Atom 1 already had atom 2 as a child, so the second child is the new atom.
    EXPECT_EQ(atom(1)->children.size(), 2u);
}

TEST_F(Interaction, AddModeClickWithARingSizeBuildsTheRing) {
    chain(2);
    cmd("cycle6");
    click(centre(atom(1)));
    EXPECT_EQ(atomCount(), 2 + 7);  // six atoms and the closing node
    // Atom 1 was the end of the chain, so its first child can only be the ring's first atom.
    AtomNode* start = firstChild(atom(1));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->state.ringRole, RingRole::Start);
    EXPECT_EQ(start->record.ringSize, 6);
    // The ring size serves one click. Left set, it would make the next click build another ring.
    EXPECT_EQ(object->tracker.settings.ringSize, 0);
    EXPECT_EQ(events().back(), "nocycle 0");
}

TEST_F(Interaction, DeleteModeClicksDeleteWhatThePermissionsAllow) {
    chain(1);
    cmd("delatomsmode");
    click(centre(scene->root));
    EXPECT_EQ(events(), (Lines{"delroot", "onAtomDeleted 0"}));
    // Losing the root empties the scene, which is what lets chain() build again below.
    EXPECT_EQ(scene->root, nullptr);

    chain(3);
    cmd("changelink", "2:2");
    frame();
    cmd("delatomsmode");
    cmd("atoms_deleting", "false");
    cmd("links_deleting", "false");
    clearEvents();
    click(centre(atom(2)));
    // 4 is the refusal for an atom and 5 the one for a link. Both come without any change to the
    // tree.
    EXPECT_EQ(events(), (Lines{"onWarning 4"}));
    EXPECT_EQ(atomCount(), 3);
    clearEvents();
    click(linkMiddle(2));
    EXPECT_EQ(events(), (Lines{"onWarning 5"}));
    EXPECT_EQ(atom(2)->record.linkOrder, 2);
    cmd("links_deleting", "true");
    // Atom deletion is still off here: lowering a double link to a single one removes no atom and
    // needs the link permission alone.
    click(linkMiddle(2));
    EXPECT_EQ(atom(2)->record.linkOrder, 1);
    EXPECT_EQ(atomCount(), 3);
    cmd("atoms_deleting", "true");
}

TEST_F(Interaction, WireFrameAndCloudViewsTakeNoClicks) {
    for (const char* view : {"wireframe", "showclouds", "showeffects"}) {
        for (const char* mode : {"selatomsmode", "addatomsmode", "delatomsmode"}) {
            SCOPED_TRACE(std::string(view) + " " + mode);
            TearDown();
            SetUp();
            chain(3);
            cmd(view);
            cmd(mode);
            frame();
            clearEvents();
            click(centre(atom(1)));
            click(linkMiddle(2));
            click(Pt{5, 5});
            // Not even the "nocycle 0" that an add-mode click otherwise sends may appear.
            EXPECT_EQ(events(), Lines{});
            EXPECT_EQ(atomCount(), 3);
            EXPECT_EQ(scene->selectedCount, 0);
            EXPECT_FALSE(atom(2)->state.linkFlags & NodeFlag::Selected);
        }
    }
}

TEST_F(Interaction, FrozenPluginIgnoresClicks) {
    chain(2);
    cmd("selatomsmode");
    move(centre(atom(1)));
    // The atom is hovered before the freeze, so the click command has a target and the freeze
    // alone stops it. After "unfreeze" the same command selects without a new pointer move.
    frame();
    cmd("freeze");
    cmd("selectedatom", "5");
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(scene->selectedCount, 0);
    cmd("unfreeze");
    cmd("selectedatom", "5");
    EXPECT_EQ(events(), (Lines{"selectcharge 0"}));
}

TEST_F(Interaction, GetatomkoordsReportsTheCentreAndLeavesTheNextClickAlone) {
    chain(3);
    for (int i = 0; i < 3; ++i) {
        clearEvents();
        cmd("getatomkoords", std::to_string(i));
        const Pt c = centre(atom(i));
        EXPECT_EQ(events(), (Lines{"returnAtomCoords " + std::to_string(c.x) + " " + std::to_string(c.y)}));
    }
    clearEvents();
    // Three atoms have indices 0 to 2, so -1 and 3 are just outside at either end; both are
    // ignored without an event.
    cmd("getatomkoords", "-1");
    cmd("getatomkoords", "3");
    EXPECT_EQ(events(), Lines{});
    // Asking for coordinates does not put the atom under the pointer.
    cmd("getatomkoords", "0");
    cmd("delatomsmode");
    clearEvents();
    click(Pt{5, 5});
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(atomCount(), 3);
}

TEST_F(Interaction, TurningLinksMakesTheClickedNodeThePivot) {
    chain(3);
    cmd("selatomsmode");
    for (const char* mode : {"rtnmode", "bondrtn"}) {
        cmd(mode);
        move(centre(atom(2)));
        frame();
        down(centre(atom(2)));
        cmd("selectedatom", "5");
        // The same press is made in both modes, but it sets a pivot only when links are turnable.
        // The pivot lasts no longer than the button is held.
        EXPECT_EQ(scene->pivot, std::string(mode) == "bondrtn" ? atom(2) : nullptr) << mode;
        up();
        EXPECT_EQ(scene->pivot, nullptr);
    }
    EXPECT_TRUE(sent("selectcharge 0"));
}

// ---- manipulation ----

TEST_F(Interaction, RotateAddsQuarterTurnsAboutTheViewsAxes) {
    chain(4);
    std::vector<Pt> before;
    for (int i = 0; i < 4; ++i) before.push_back(centre(atom(i)));
    cmd("rotate", "y:1.5708");
    const D3DXMATRIX quarter = scene->savedRotation;
    // A quarter turn about y has cosine 0 and sine 1, which in Direct3D's row-vector form gives
    // _11 = 0, _13 = -1 and _31 = 1. The signs fix the direction of the turn.
    EXPECT_NEAR(quarter._11, 0.0f, 1e-4f);
    EXPECT_NEAR(quarter._13, -1.0f, 1e-4f);
    EXPECT_NEAR(quarter._31, 1.0f, 1e-4f);
    // The second quarter is added to the first: together they are a half turn, with -1 at x and z.
    // A command that set the angle instead of adding it would leave the quarter.
    cmd("rotate", "y:1.5708");
    const float half[4][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(scene->savedRotation.m[r][c], half[r][c], 1e-4f) << r << c;
            EXPECT_EQ(scene->currentRotation.m[r][c], scene->savedRotation.m[r][c]);
        }
    // About the line of sight: the picture stands upside down about the viewport's centre.
    frame();
    for (int i = 0; i < 4; ++i) {
        // In a viewport 574 by 423 a half turn takes (100, 50) to (474, 373). Two pixels are
        // allowed for rounding the centres.
        EXPECT_NEAR(centre(atom(i)).x, 574 - before[i].x, 2) << i;
        EXPECT_NEAR(centre(atom(i)).y, 423 - before[i].y, 2) << i;
    }
}

class LinkTurning : public Interaction {
protected:
    // Presses on atom index in select mode with links turnable.
    Pt grab(int index) {
        cmd("selatomsmode");
        cmd("bondrtn");
        const Pt p = centre(atom(index));
        move(p);
        // The frame makes the atom the hovered node before the press. The button stays down on
        // return, so the caller has to end the drag with up().
        frame();
        down(p);
        cmd("selectedatom", "5");
        EXPECT_EQ(scene->pivot, atom(index));
        return p;
    }
    void dragTo(Pt press, int dx) {
        // dx counts from the press point and not from the last position, so successive calls do
        // not add up.
        move(Pt{press.x + dx, press.y});
        frame();
    }
    static void expectTurn(const CalQuaternion& base, float angle, const CalQuaternion& actual) {
        CalQuaternion expected = base;
        CalQuaternion turn(CalVector(1.0f, 0.0f, 0.0f), angle);
        // The turn goes about the x axis and is multiplied onto the placed rotation, so angle is
        // the whole turn since the press and not the last step.
        expected *= turn;
        expected.Normalize();
        // q and -q are the same turn.
        const float sign = expected.w * actual.w + expected.x * actual.x + expected.y * actual.y +
                                       expected.z * actual.z < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(actual.x, sign * expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, sign * expected.y, 1e-5f);
        EXPECT_NEAR(actual.z, sign * expected.z, 1e-5f);
        EXPECT_NEAR(actual.w, sign * expected.w, 1e-5f);
    }
};

TEST_F(LinkTurning, ASingleLinkFollowsTheHorizontalDragFromItsPlacedTurn) {
    chain(4);
    AtomNode* pivot = atom(2);
    const CalQuaternion base = pivot->state.baseRotation;
    const CalVector placed = atom(3)->state.worldPosition;
    const Pt press = grab(2);
    dragTo(press, 1);  // the drag starts
    dragTo(press, 30);
    // One pixel turns the link by about one degree: 30 pixels give 0.523 radians.
    expectTurn(base, float(30 * 0.017444445), pivot->state.localRotation);
    const CalVector turned = atom(3)->state.worldPosition;
    EXPECT_GT(distance(turned, placed), 0.5);
    move(Pt{press.x + 30, press.y + 25});  // vertical motion does not turn
    expectTurn(base, float(30 * 0.017444445), pivot->state.localRotation);
    dragTo(press, -12);
    // Coming from +30, the angle is -12 pixels' worth and not -42 or +18, because each move starts
    // again from the placed rotation.
    expectTurn(base, float(-12 * 0.017444445), pivot->state.localRotation);
    dragTo(press, 0);
    expectTurn(base, 0.0f, pivot->state.localRotation);
    EXPECT_GT(distance(turned, atom(3)->state.worldPosition), 0.5);
    dragTo(press, 30);
    // Going back to the same offset gives the same position, so no rounding error builds up while
    // the pointer wanders.
    EXPECT_LT(distance(turned, atom(3)->state.worldPosition), 1e-4);
    // The whole molecule stays as it was.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(scene->currentRotation.m[r][c], r == c ? 1.0f : 0.0f);
    up();
    EXPECT_EQ(scene->pivot, nullptr);
    // A link turned by hand is marked as fixed when the drag ends; "optimize" takes the mark off
    // again.
    EXPECT_EQ(pivot->state.fixed, 1);
    EXPECT_EQ(events(), (Lines{"selectcharge 0"}));
    // Moves after the release turn nothing.
    move(Pt{press.x + 50, press.y});
    expectTurn(base, float(30 * 0.017444445), pivot->state.localRotation);
    cmd("optimize");
    EXPECT_EQ(pivot->state.fixed, 0);
}

TEST_F(LinkTurning, DoubleAndTripleLinksRefuseAtEveryMoveWithAnOffset) {
    for (const int order : {2, 3}) {
        SCOPED_TRACE(order);
        TearDown();
        SetUp();
        chain(4);
        cmd("changelink", "2:" + std::to_string(order));
        frame();
        frame();
        clearEvents();
        const CalQuaternion before = atom(2)->state.localRotation;
        const Pt press = grab(2);
        for (const int dx : {1, 10, 20, 0, -5}) dragTo(press, dx);
        up();
        const std::string warning = "onWarning " + std::to_string(order);
        // Five moves give three warnings: the first one, 1, just starts the drag, and 0 is no
        // offset. That leaves 10, 20 and -5. The warning's number is the link's order.
        EXPECT_EQ(events(), (Lines{"selectcharge 0", warning, warning, warning}));
        // Compared exactly, without a tolerance: a refused drag must not write the rotation at
        // all.
        EXPECT_EQ(atom(2)->state.localRotation.w, before.w);
        EXPECT_EQ(atom(2)->state.localRotation.x, before.x);
    }
}

TEST_F(LinkTurning, ASelectedLinkElsewhereIsMarkedButNothingTurns) {
    chain(4);
    cmd("selatomsmode");
    cmd("setnolink");
    click(linkMiddle(1));
    ASSERT_TRUE(atom(1)->state.linkFlags & NodeFlag::Selected);
    // Copied by value before the drag, as the nodes' own quaternions are what the drag could
    // change.
    const CalQuaternion one = atom(1)->state.localRotation, two = atom(2)->state.localRotation;
    const Pt press = grab(2);
    dragTo(press, 1);
    dragTo(press, 25);
    up();
    // The mark goes to the selected link and not to the grabbed one, although neither has turned.
    EXPECT_EQ(atom(1)->state.fixed, 1);
    EXPECT_EQ(atom(2)->state.fixed, 0);
    EXPECT_EQ(atom(1)->state.localRotation.w, one.w);
    EXPECT_EQ(atom(2)->state.localRotation.w, two.w);
}

TEST_F(LinkTurning, WithoutAPivotTheDragTurnsTheMolecule) {
    chain(4);
    cmd("selatomsmode");
    cmd("bondrtn");
    const CalQuaternion two = atom(2)->state.localRotation;
    // An empty corner of the viewport: the press finds no node, so no pivot is set although links
    // are turnable.
    const Pt press{5, 5};
    move(press);
    frame();
    down(press);
    cmd("selectedatom", "5");
    EXPECT_EQ(scene->pivot, nullptr);
    dragTo(press, 1);
    dragTo(press, 40);
    // A turn about z shows in _12 and _21 with opposite signs, so the absolute values are added to
    // keep them from cancelling.
    EXPECT_GT(std::fabs(scene->currentRotation._12) + std::fabs(scene->currentRotation._21), 0.1f);
    up();
    frame();
    // During the drag the turn is held in currentRotation; after the release it must be in
    // savedRotation too, or the next drag would start from the old view.
    EXPECT_GT(std::fabs(scene->savedRotation._12) + std::fabs(scene->savedRotation._21), 0.1f);
    EXPECT_EQ(atom(2)->state.localRotation.w, two.w);
    EXPECT_EQ(atom(2)->state.fixed, 0);
}

}  // namespace
