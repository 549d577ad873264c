// Placement from the direction templates, the world update, link lengths, and the torsion
// optimiser, on small molecules built by hand or atom by atom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "d3d8/d3dx8.h"
#include "edit/AddAtom.h"
#include "geometry/DirectionCount.h"
#include "geometry/DoubleLinkTwist.h"
#include "geometry/LinkLength.h"
#include "geometry/LinkRebuild.h"
#include "geometry/LinkRefit.h"
#include "geometry/LinkRotation.h"
#include "geometry/Optimizer.h"
#include "geometry/Placement.h"
#include "geometry/ScanSteps.h"
#include "geometry/SpreadScore.h"
#include "geometry/Turnable.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/Elements.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "tests/plugin/PluginFixture.h"

namespace {

// Element codes count from zero, one below the atomic number: hydrogen is 0, carbon 5, oxygen 7,
// and the bare 3 used further down is beryllium.
constexpr int H = 0;
constexpr int C = 5;
constexpr int O = 7;

// Radians in one degree, so dividing by it turns the result of acos into degrees.
constexpr double Degree = 3.14159265358979323846 / 180.0;

// The products are summed in double, because the vectors hold floats and the checks go down to a
// few hundredths of a degree. Rounding can push the cosine just past 1 for parallel vectors, where
// acos gives NaN, hence the clamp. A zero-length vector still gives 0/0 and so NaN, which fails an
// EXPECT_NEAR.
double angleBetween(const CalVector& a, const CalVector& b) {
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double c = dot / (double(a.length()) * b.length());
    return std::acos(std::clamp(c, -1.0, 1.0)) / Degree;
}

// The order of the arguments sets the sign of the result, and parallel vectors give zero. Callers
// that compare two planes must therefore build both normals in a matching order or fold the angle
// afterwards.
CalVector cross(const CalVector& a, const CalVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Reads world positions, so refreshWorld has to run after the last change to a rotation or an
// offset; otherwise this measures the old shape.
float distance(const AtomNode* a, const AtomNode* b) {
    return (a->state.worldPosition - b->state.worldPosition).length();
}

// +x carried by a rotation in the matrix convention.
CalVector turnedX(const CalQuaternion& q) {
    // D3DX multiplies row vectors from the left, so the first row of the rotation matrix is the
    // image of +x.
    const D3DXQUATERNION dq{q.x, q.y, q.z, q.w};
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &dq);
    return {m._11, m._12, m._13};
}

// The turn about +x that takes `from` to `to` (both frames of the same atom), in radians;
// the rest of the relative rotation goes to *offAxis.
double turnAboutX(const CalQuaternion& from, const CalQuaternion& to, double* offAxis = nullptr) {
    // For a unit quaternion the conjugate is the inverse, so the product is what remains between
    // the two frames. A pure turn of 0.25 about +x leaves x = sin 0.125 and w = cos 0.125, and
    // twice their atan2 gives 0.25 again.
    CalQuaternion relative = from;
    relative.conjugate();
    relative *= to;
    // q and -q are the same rotation. Taking the one with w >= 0 keeps the returned angle between
    // -pi and pi, so a turn of 4 rad comes back as about -2.28.
    if (relative.w < 0) relative = CalQuaternion(-relative.x, -relative.y, -relative.z, -relative.w);
    // A pure turn about +x has y = z = 0, so anything left here shows that the axis itself was
    // tilted.
    if (offAxis) *offAxis = std::hypot(relative.y, relative.z);
    return 2.0 * std::atan2(relative.x, relative.w);
}

// Sums the component differences against both b and -b and takes the smaller, since both signs
// describe one rotation.
bool sameRotation(const CalQuaternion& a, const CalQuaternion& b, float tolerance = 1e-6f) {
    const float direct = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    const float flipped = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
    return std::min(direct, flipped) <= tolerance;
}

// Exact comparison with no tolerance, and q does not match -q. It is used to show that a rotation
// was left untouched, or copied, and not computed again to nearly the same value.
bool bitwiseEqual(const CalQuaternion& a, const CalQuaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A scene without host events; atoms are made by hand or through addAtom.
struct Molecule {
    // Declared before the scene, which takes its address: members are built in this order and
    // destroyed in reverse, so the tracker outlives the scene.
    PointerTracker tracker;
    MoleculeScene scene{&tracker};

    // An atom from the element table, attached with the given link order (the root when
    // parent is null).
    AtomNode* atom(int code, AtomNode* parent = nullptr, int order = 1) {
        // Fills in the node and hooks it into the tree, but does not place it or choose a torsion.
        // Tests that build with this call placeAtom, placeAll or optimizeStructure themselves, in
        // the order they want to examine.
        auto* node = new AtomNode;
        elementTemplate(code, node->record, node->state);
        node->scene = &scene;
        if (parent) {
            parent->children.push_back(node);
            node->parent = parent;
            node->depth = parent->depth + 1;
            // Order 0 is allowed and stands for a link without an order yet; placeAtom later
            // raises it to 1.
            node->record.linkOrder = order;
        } else {
            // A second atom without a parent would take over as the root, so each Molecule gets
            // one such call.
            scene.root = node;
            node->depth = 1;
        }
        return node;
    }

    // Returns null once the parent can take no more atoms, which is what ends the loops that fill
    // up hydrogens. Atoms added this way are placed and have their torsions chosen already, so
    // tests score them without calling the optimiser.
    AtomNode* add(AtomNode* parent, int code) { return addAtom(&scene, parent, code, false); }

    // Every link of the tree laid out afresh, parents before children.
    void placeAll(AtomNode* node) {
        // Placing one child lays out its siblings too, so a single call for the last child covers
        // the whole set.
        if (!node->children.empty()) placeAtom(node->children.back());
        for (AtomNode* child : node->children) placeAll(child);
    }
};

// Butane built the way a user builds it: the chain first, then the hydrogens atom by atom.
std::vector<AtomNode*> buildButane(Molecule& m) {
    // The vector follows the chain: carbons[0] is the root and each later carbon is a child of the
    // one before. The hydrogens come out as 3, 2, 2 and 3, which makes 14 atoms and 13 links.
    std::vector<AtomNode*> carbons{m.add(nullptr, C)};
    for (int i = 1; i < 4; ++i) carbons.push_back(m.add(carbons.back(), C));
    for (AtomNode* carbon : carbons)
        while (m.add(carbon, H)) {
        }
    return carbons;
}

// Takes back the turns about the links below and including this node, and leaves the placement
// itself alone. World positions stay old until the next refreshWorld.
void resetToBase(AtomNode* node) {
    node->state.localRotation = node->state.baseRotation;
    for (AtomNode* child : node->children) resetToBase(child);
}

// The angle between the planes a-b-c and b-c-d, without a sign: 0 when a and d lie on the same
// side of the middle link, 180 when the chain is a flat zigzag.
double dihedral(const AtomNode* a, const AtomNode* b, const AtomNode* c, const AtomNode* d) {
    const CalVector b1 = b->state.worldPosition - a->state.worldPosition;
    const CalVector b2 = c->state.worldPosition - b->state.worldPosition;
    const CalVector b3 = d->state.worldPosition - c->state.worldPosition;
    return angleBetween(cross(b1, b2), cross(b2, b3));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Link lengths

TEST(LinkLength, FromSizesAndOrbitalBlocks) {
    // Carbon (size 2.4, p factor 1.0) on hydrogen (size 1.0, s factor 0.2) gives 1.0·2.4 + 0.2·1.0
    // + 2.4 + 1.0 = 6.0. Each end brings its own factor, so swapping child and parent gives the
    // same length, as the second and third cases show.
    struct Case {
        int child, parent;
        double length;
    };
    // Worked by hand from the sizes and the block table: p–p, s–p, p–s, s–s, d–d, s–d, d–p, d–s.
    const Case cases[] = {
        {C, C, 9.6},         {H, C, 6.0},        {C, H, 6.0},       {H, H, 2.4},
        {24, 24, 17.08},     {10, 24, 14.624},   {24, C, 9.924},    {24, H, 9.74},
    };
    for (const Case& c : cases) {
        Molecule m;
        AtomNode* parent = m.atom(c.parent);
        AtomNode* child = m.atom(c.child, parent);
        // The tolerance is finer than a float can hold near 9.6, where neighbouring values lie
        // about 1e-6 apart, so the length has to be worked out and returned in double.
        EXPECT_NEAR(linkLength(child, parent), c.length, 1e-9) << c.child << " on " << c.parent;
        // Style 4 is the full model, in which placedLinkLength drops the block formula and takes
        // the larger of the two sizes. The style is set only after linkLength was checked, and the
        // next case starts with a new scene.
        m.scene.viewStyle = 4;
        EXPECT_DOUBLE_EQ(placedLinkLength(child, parent), std::max(child->state.size, parent->state.size));
    }
}

// ---------------------------------------------------------------------------------------
// Placement

TEST(Placement, RootCarbonWithOneHydrogenPutsItOnPlusX) {
    Molecule m;
    AtomNode* carbon = m.atom(C);
    // Order 0 is passed on purpose, so that the check on linkOrder below sees placement fill it
    // in.
    AtomNode* hydrogen = m.atom(H, carbon, 0);
    placeAtom(hydrogen);
    EXPECT_NEAR(hydrogen->state.localOffset.x, 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(hydrogen->state.localOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(hydrogen->state.localOffset.z, 0.0f);
    EXPECT_EQ(hydrogen->record.linkOrder, 1) << "a link without order gets order 1";
    // The first direction of a root is +x, the axis along which a child frame continues its link,
    // so the child needs no rotation at all.
    EXPECT_TRUE(sameRotation(hydrogen->state.localRotation, CalQuaternion()));
}

TEST(Placement, AnAtomWithoutParentIsNeverPlaced) {
    Molecule m;
    AtomNode* root = m.atom(C);
    // Arbitrary values that a placement would overwrite.
    root->state.localOffset.set(1, 2, 3);
    placeAtom(root);
    EXPECT_FLOAT_EQ(root->state.localOffset.y, 2.0f);
    // The order stays 0, unlike that of a linked atom: without a parent there is no link whose
    // order could be filled in.
    EXPECT_EQ(root->record.linkOrder, 0);
}

TEST(Placement, SecondChildOfARootTakesTheTemplateOfItsDirectionCount) {
    struct Case {
        int lonePairs;   // of the root carbon: 0 gives four directions, 1 gives three
        double between;  // angle between the two children
    };
    for (const Case& c : {Case{0, 109.5}, Case{1, 120.0}}) {
        Molecule m;
        AtomNode* root = m.atom(C);
        // Has to be set before the first placement, because the direction count is taken from the
        // electron bookkeeping of the parent: 4 - 0 = 4 directions, or 4 - 1 = 3.
        root->record.lonePairs = c.lonePairs;
        AtomNode* first = m.atom(H, root, 0);
        placeAtom(first);
        first->state.localOffset.set(0.0f, 5.0f, 0.0f);  // earlier siblings are re-placed
        // A valid unit rotation far from the identity, so the rotation check at the end passes
        // only if placing the second child writes the frame of the first as well.
        first->state.localRotation = CalQuaternion(0.5f, 0.5f, 0.5f, 0.5f);
        AtomNode* second = m.atom(H, root, 0);
        placeAtom(second);

        EXPECT_EQ(directionCount(root), 4 - c.lonePairs);
        EXPECT_NEAR(first->state.localOffset.x, 6.0f, 1e-5f);
        EXPECT_NEAR(first->state.localOffset.length(), 6.0f, 1e-5f);
        EXPECT_NEAR(second->state.localOffset.length(), 6.0f, 1e-5f);
        EXPECT_NEAR(angleBetween(first->state.localOffset, second->state.localOffset), c.between, 0.5);
        EXPECT_TRUE(sameRotation(first->state.localRotation, CalQuaternion())) << "re-placed with its rotation";
    }
}

TEST(Placement, DoubleLinkOnAChainAtomMovesItsChildrenToTheTrigonalPlane) {
    Molecule m;
    AtomNode* root = m.atom(C);
    AtomNode* chain = m.atom(C, root);
    // Without its lone pair the carbon has four bond units. The link to the root takes one, which
    // leaves three directions for children.
    chain->record.lonePairs = 0;
    AtomNode* a = m.atom(C, chain);
    AtomNode* b = m.atom(C, chain);
    placeAtom(chain);
    placeAtom(b);
    ASSERT_EQ(directionCount(chain), 3);
    EXPECT_NEAR(angleBetween(a->state.localOffset, b->state.localOffset), 109.5, 1.0) << "tetrahedral first";

    // The second bond unit of this link uses up one direction, so the count falls from three to
    // two and the trigonal template replaces the tetrahedral one.
    a->record.linkOrder = 2;
    // The call names the first child, yet the second has to move with it: until now b stands about
    // 109.5 degrees from its sibling.
    placeAtom(a);
    EXPECT_EQ(directionCount(chain), 2);
    // In the frame of an atom +x continues the link that leads to it, so its parent lies towards
    // -x.
    const CalVector incoming(-1.0f, 0.0f, 0.0f);
    for (const AtomNode* child : {a, b}) {
        EXPECT_FLOAT_EQ(child->state.localOffset.y, 0.0f) << "in the x-z plane";
        EXPECT_NEAR(angleBetween(child->state.localOffset, incoming), 120.0, 0.5);
        // The length comes from sizes and blocks alone, so the double link to a is as long as the
        // single one to b.
        EXPECT_NEAR(child->state.localOffset.length(), 9.6f, 1e-4f);
    }
    EXPECT_NEAR(angleBetween(a->state.localOffset, b->state.localOffset), 120.0, 0.5);
    // The template hands out its directions in child order: the first child goes to +z and the
    // second to -z.
    EXPECT_GT(a->state.localOffset.z, 0.0f);
    EXPECT_LT(b->state.localOffset.z, 0.0f);
}

// Every template, checked by the shape it makes together with the incoming link (-x).
TEST(Placement, TemplatesGiveTheirShapes) {
    // About 109.47 degrees.
    const double T = std::acos(-1.0 / 3.0) / Degree;  // tetrahedral angle
    struct Case {
        int count;
        bool hasParent;
        std::vector<double> angles;  // every pair among the children and the incoming link
    };
    // Five directions make ten pairs: six right angles between axis and equator, three of 120
    // within the equator, and 180 between the two axial ones.
    const std::vector<double> tbp{90, 90, 90, 90, 90, 90, 120, 120, 120, 180};
    // Six directions make fifteen pairs: twelve right angles and three opposite pairs.
    const std::vector<double> octahedron{90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 180, 180, 180};
    std::vector<double> octahedronOnLink = octahedron;  // the sixth child lies on the incoming link
    // Six children and the incoming link make seven directions and 21 pairs. The six extra angles
    // are those of the sixth child: 0 to the incoming link, 90 to four of the others and 180 to
    // the one opposite.
    octahedronOnLink.insert(octahedronOnLink.end(), {0, 90, 90, 90, 90, 180});
    const Case cases[] = {
        {1, true, {180}},         {2, true, {120, 120, 120}}, {3, true, {T, T, T, T, T, T}}, {4, true, tbp},
        {5, true, octahedron},    {6, true, octahedronOnLink}, {2, false, {180}},            {3, false, {120, 120, 120}},
        {4, false, {T, T, T, T, T, T}}, {5, false, tbp},      {6, false, octahedron},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + (c.hasParent ? " with parent" : " as root"));
        Molecule m;
        AtomNode* holder = m.atom(C);
        AtomNode* centre = c.hasParent ? m.atom(C, holder) : holder;
        // Bookkeeping that leaves exactly `count` directions.
        centre->record.maxLonePairs = centre->record.lonePairs = 0;
        // The link to the holder takes one electron away from the count, so four directions below
        // a parent need five here.
        centre->record.unpairedElectrons = c.count + (c.hasParent ? 1 : 0);
        for (int i = 0; i < c.count; ++i) {
            AtomNode* child = m.atom(H, centre, 0);
            // Both rotations start from the same old value, so a placement that wrote only one of
            // them would leave them different and fail the equality check below.
            child->state.localRotation = child->state.baseRotation = CalQuaternion(0.5f, -0.5f, 0.5f, 0.5f);
        }
        placeAtom(centre->children.back());
        // Checks the bookkeeping set up above, since the angles would mean little if the wrong
        // template had been chosen.
        ASSERT_EQ(directionCount(centre), c.count);

        std::vector<CalVector> directions;
        // The incoming link joins the list as a direction of its own, so a child placed too close
        // to the parent shows up among the angles. Offsets are in the frame of the centre, so no
        // world update is needed.
        if (c.hasParent) directions.emplace_back(-1.0f, 0.0f, 0.0f);
        for (const AtomNode* child : centre->children) {
            directions.push_back(child->state.localOffset);
            EXPECT_NEAR(child->state.localOffset.length(), 6.0f, 1e-5f);
            // The frame of each child continues its link, and placement keeps it as the base.
            const CalVector x = turnedX(child->state.localRotation);
            EXPECT_NEAR(angleBetween(x, child->state.localOffset), 0.0, 0.05);
            EXPECT_TRUE(bitwiseEqual(child->state.baseRotation, child->state.localRotation));
        }
        std::vector<double> angles;
        for (std::size_t i = 0; i < directions.size(); ++i)
            for (std::size_t j = i + 1; j < directions.size(); ++j)
                angles.push_back(angleBetween(directions[i], directions[j]));
        // Both lists are sorted, so the comparison fixes the shape and not which child takes which
        // direction.
        std::sort(angles.begin(), angles.end());
        std::vector<double> expected = c.angles;
        std::sort(expected.begin(), expected.end());
        // Stops here on a different number of pairs, because the loop below indexes both lists
        // together.
        ASSERT_EQ(angles.size(), expected.size());
        for (std::size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], expected[i], 1.5);
    }
}

TEST(Placement, CountsOutsideTheTemplatesMoveNothingAndExtraChildrenKeepTheirVectors) {
    Molecule m;
    AtomNode* root = m.atom(C);
    root->record.lonePairs = 1;  // three directions
    std::vector<AtomNode*> children;
    for (int i = 0; i < 4; ++i) children.push_back(m.atom(H, root, 0));
    // An offset that no placement here would produce, as the placed links are 6.0 long.
    children[3]->state.localOffset.set(0.0f, 7.0f, 0.0f);
    placeAtom(children[3]);
    EXPECT_FLOAT_EQ(children[3]->state.localOffset.y, 7.0f) << "the fourth of three directions";
    // The same call did place the siblings that have a direction, so one child too many does not
    // stop the rest.
    EXPECT_NEAR(children[1]->state.localOffset.length(), 6.0f, 1e-5f);

    // With no lone pairs, nine unpaired electrons on a root ask for more directions than the six
    // of the largest template. Then even the first child keeps its offset.
    root->record.unpairedElectrons = 9;  // far beyond any template
    root->record.lonePairs = root->record.maxLonePairs = 0;
    children[0]->state.localOffset.set(1.0f, 2.0f, 3.0f);
    placeAtom(children[0]);
    EXPECT_FLOAT_EQ(children[0]->state.localOffset.z, 3.0f);
}

TEST(Placement, FullModelPlacesAtTheLargerSize) {
    Molecule m;
    // Placement reads the style through the scene, so it has to be set before placeAtom runs. The
    // result is then the larger size, 2.4 of the carbon, in place of the 6.0 of the ball-and-link
    // styles.
    m.scene.viewStyle = 4;
    AtomNode* root = m.atom(C);
    AtomNode* hydrogen = m.atom(H, root, 0);
    placeAtom(hydrogen);
    EXPECT_NEAR(hydrogen->state.localOffset.x, 2.4f, 1e-6f);
}

// ---------------------------------------------------------------------------------------
// Link orders and their report

TEST(LinkRebuild, StoresAndReportsWithTheFreshIndex) {
    PluginFixture fx;
    MoleculeScene* scene = fx.object->scene;
    AtomNode* root = addAtom(scene, nullptr, C, false);
    AtomNode* first = addAtom(scene, root, H, false);
    // Adding the atoms may have reported events of its own; clearing them leaves only those of the
    // calls under test.
    fx.sink.events.clear();

    rebuildLink(first, 1, false);
    EXPECT_TRUE(fx.sink.events.empty()) << "same order, not forced";
    // Forcing reports the link even though its order stays 1. The next call needs no force,
    // because the order really changes. Each event carries the atom index first and then the link
    // order.
    rebuildLink(first, 1, true);
    rebuildLink(first, 2, false);
    EXPECT_EQ(fx.sink.events, (std::vector<std::string>{"onLinkChanged 1 1", "onLinkChanged 1 2"}));
    EXPECT_EQ(first->record.linkOrder, 2);

    // An atom inserted before it in pre-order moves its index; the report carries the new one.
    first->state.index = 99;
    fx.sink.events.clear();
    // The order goes from 2 back to 1, so the link is reported without force. The stale 99 must
    // not appear: the atom follows the root in pre-order, which makes its index 1.
    rebuildLink(first, 1, false);
    EXPECT_EQ(fx.sink.events, (std::vector<std::string>{"onLinkChanged 1 1"}));
}

// ---------------------------------------------------------------------------------------
// World update

TEST(WorldUpdate, EmptyTreeDoesNothingAndTheStackStaysBalanced) {
    Molecule m;
    ID3DXMatrixStack* stack = m.scene.transformStack;
    D3DXMATRIX marker;
    // D3DX keeps the translation in the fourth row, so _42 and _43 read back 2 and 3 as long as
    // the marker is still on top.
    D3DXMatrixTranslation(&marker, 1.0f, 2.0f, 3.0f);
    stack->LoadMatrix(&marker);
    // Both entry points have to cope with nothing to walk: a scene without a root, and a null
    // node.
    refreshWorld(&m.scene);
    updateWorld(&m.scene, nullptr);
    EXPECT_FLOAT_EQ(stack->GetTop()->_42, 2.0f);

    buildButane(m);
    refreshWorld(&m.scene);
    EXPECT_FLOAT_EQ(stack->GetTop()->_43, 3.0f) << "every Push has its Pop";
    // The marker translation was on the stack during the update, so this also shows that the world
    // positions do not inherit whatever matrix the caller left on top.
    EXPECT_FLOAT_EQ(m.scene.root->state.worldPosition.length(), 0.0f) << "the root stays at the origin";
}

// The matrix path must agree with the quaternion convention: each child sits at its
// parent's position plus its offset turned by the parent's world rotation, and the world
// rotation of a child carries +x along its incoming link.
TEST(WorldUpdate, PositionsFollowTheLinksThroughTurnedFrames) {
    Molecule m;
    const std::vector<AtomNode*> carbons = buildButane(m);
    // Odd angles that are added to the torsions already chosen. They bring the frames out of line
    // with the axes, where a swapped multiplication order could otherwise go unnoticed.
    rotateAboutLink(carbons[1], 0.7f, false);
    rotateAboutLink(carbons[2], -1.9f, false);
    refreshWorld(&m.scene);

    std::vector<AtomNode*> pending{m.scene.root};
    int checked = 0;
    while (!pending.empty()) {
        AtomNode* node = pending.back();
        pending.pop_back();
        for (AtomNode* child : node->children) pending.push_back(child);
        const AtomNode* parent = node->parent;
        if (!parent) continue;
        // Computes the same position by quaternion, as offset times the parent's world rotation
        // plus the parent's position, and so checks the matrix stack by a second route.
        CalVector expected = node->state.localOffset;
        expected *= parent->state.worldRotation;
        expected += parent->state.worldPosition;
        EXPECT_NEAR((expected - node->state.worldPosition).length(), 0.0f, 1e-4f);
        EXPECT_NEAR(distance(node, parent), node->state.localOffset.length(), 1e-4f);
        // The world rotation is checked on its own here, because the positions above depend only
        // on the rotation of the parent and say nothing about that of a leaf.
        CalVector alongLink(1.0f, 0.0f, 0.0f);
        alongLink *= node->state.worldRotation;
        EXPECT_NEAR(angleBetween(alongLink, node->state.worldPosition - parent->state.worldPosition), 0.0, 0.05);
        ++checked;
    }
    // One link for each of the 14 atoms except the root; a smaller number would mean that the walk
    // missed part of the tree.
    EXPECT_EQ(checked, 13);
    // The turns move the far end but keep every bond angle of the chain.
    EXPECT_NEAR(angleBetween(carbons[0]->state.worldPosition - carbons[1]->state.worldPosition,
                             carbons[2]->state.worldPosition - carbons[1]->state.worldPosition),
                109.5, 1.0);
}

// ---------------------------------------------------------------------------------------
// Refitting link lengths for a view style

TEST(LinkRefit, FullModelAndBackKeepsDirections) {
    Molecule m;
    AtomNode* root = m.atom(C);
    // Gives the root four directions, so all three children have one and are eligible for a refit.
    root->record.lonePairs = 0;
    AtomNode* carbon = m.atom(C, root, 0);
    AtomNode* oxygen = m.atom(O, root, 0);
    AtomNode* hydrogen = m.atom(H, root, 0);
    placeAtom(hydrogen);
    const CalVector before = oxygen->state.localOffset;

    for (AtomNode* child : root->children) refitLinkLength(child, 4);
    // Carbon is the largest atom here, so its size of 2.4 becomes the length of each of the three
    // links.
    EXPECT_NEAR(carbon->state.localOffset.length(), 2.4f, 1e-5f);
    EXPECT_NEAR(oxygen->state.localOffset.length(), 2.4f, 1e-5f);
    EXPECT_NEAR(hydrogen->state.localOffset.length(), 2.4f, 1e-5f);
    EXPECT_NEAR(angleBetween(before, oxygen->state.localOffset), 0.0, 0.01);

    // All three links are equally long at this point, so a common scale factor could not bring
    // them back. Each length has to come from the sizes again: for oxygen on carbon 2.2 + 2.4 +
    // 2.2 + 2.4 = 9.2.
    for (AtomNode* child : root->children) refitLinkLength(child, 2);
    EXPECT_NEAR(carbon->state.localOffset.length(), 9.6f, 1e-5f);
    EXPECT_NEAR(oxygen->state.localOffset.length(), 9.2f, 1e-5f);
    EXPECT_NEAR(hydrogen->state.localOffset.length(), 6.0f, 1e-5f);
    EXPECT_NEAR(angleBetween(before, oxygen->state.localOffset), 0.0, 0.01);
}

TEST(LinkRefit, RingAtomsCountAsCarbonSized) {
    // An end on a ring adds 2.4 minus its own size: 0.2 for the oxygen and 1.4 for the parent.
    // Both together turn 5.6 into 7.2, and the 2.2 of the full model into 3.8. The correction goes
    // on top of the finished length, so the full model does not simply become 2.4.
    struct Case {
        int style;
        bool childOnRing, parentOnRing;
        double length;  // an oxygen (2.2) on a hydrogen-sized parent (marker atom, 1.0)
    };
    // O on 41: linkLength = 1.0·2.2 + 0.2·1.0 + 2.2 + 1.0 = 5.6; full model 2.2.
    const Case cases[] = {
        {2, false, false, 5.6}, {2, true, false, 5.8}, {2, false, true, 7.0}, {2, true, true, 7.2},
        {4, false, false, 2.2}, {4, true, true, 3.8},
    };
    for (const Case& c : cases) {
        Molecule m;
        AtomNode* parent = m.atom(41);
        AtomNode* child = m.atom(O, parent);
        // A length other than any expected one, along a negative axis, so that the check on z
        // covers both the new length and the kept direction.
        child->state.localOffset.set(0.0f, 0.0f, -3.0f);
        if (c.childOnRing) child->record.ringSize = 6;
        if (c.parentOnRing) parent->record.ringSize = 5;
        refitLinkLength(child, c.style);
        EXPECT_NEAR(child->state.localOffset.z, -c.length, 1e-5) << c.style << c.childOnRing << c.parentOnRing;
    }
}

TEST(LinkRefit, OnlyChildrenWithATemplateDirectionAreRefitted) {
    Molecule m;
    AtomNode* root = m.atom(C);
    root->record.lonePairs = root->record.maxLonePairs = 0;
    // Without lone pairs or a parent, the unpaired electrons alone make the direction count.
    root->record.unpairedElectrons = 2;  // two directions
    std::vector<AtomNode*> children;
    for (int i = 0; i < 7; ++i) {
        children.push_back(m.atom(H, root));
        // The offsets start at length 1, so a link that was refitted to 6 is easy to tell from one
        // that was skipped.
        children.back()->state.localOffset.set(0.0f, 1.0f, 0.0f);
    }
    for (AtomNode* child : children) refitLinkLength(child, 2);
    const float expected[] = {6, 6, 1, 1, 1, 6, 1};  // within the count, and always the sixth
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(children[i]->state.localOffset.y, expected[i], 1e-5f) << i;
}

// ---------------------------------------------------------------------------------------
// Scan steps and which atoms turn

TEST(Optimizer, StepCountsAndTurnability) {
    // Counts from one to six use a coarse scan, and anything outside, zero and negative included,
    // falls back to 180 steps of 2 degrees.
    struct StepCase {
        int count, steps;
        double degrees;
    };
    for (const StepCase& c : {StepCase{1, 4, 90}, StepCase{2, 6, 60}, StepCase{6, 6, 60}, StepCase{0, 180, 2},
                              StepCase{7, 180, 2}, StepCase{-1, 180, 2}}) {
        Molecule m;
        AtomNode* atom = m.atom(C);
        atom->record.lonePairs = atom->record.maxLonePairs = 0;
        atom->record.unpairedElectrons = c.count;
        ASSERT_EQ(directionCount(atom), c.count);
        EXPECT_EQ(scanStepCount(atom), c.steps) << c.count;
        // The step uses 6.28 for a full circle, so a whole round of steps ends about 0.0032 rad
        // short of where it began. Later checks on whole turns have to allow for this.
        EXPECT_NEAR(scanStepAngle(c.steps), c.degrees * 0.017444445, 1e-7) << "degrees as 6.28/360";
    }

    // An atom turns only if its link has order 0 or 1, it is not on a ring, it was not fixed by
    // hand and it is not the marker element 41. Apart from the two turnable cases, each row breaks
    // one of these conditions.
    struct TurnCase {
        int element, order, ringSize;
        bool fixed, turnable;
    };
    const TurnCase turns[] = {
        {C, 1, 0, false, true},  {C, 0, 0, false, true},  {C, 2, 0, false, false}, {C, 3, 0, false, false},
        {C, 1, 6, false, false}, {C, 1, 0, true, false},  {41, 1, 0, false, false},
    };
    for (const TurnCase& c : turns) {
        Molecule m;
        AtomNode* atom = m.atom(c.element, m.atom(C), c.order);
        atom->record.ringSize = c.ringSize;
        atom->state.fixed = c.fixed ? 1 : 0;
        EXPECT_EQ(isTurnable(atom), c.turnable) << c.element << " " << c.order << " " << c.ringSize << c.fixed;
    }
}

TEST(Optimizer, RotateAboutLinkTurnsTheSubtreeAndNotTheAtom) {
    Molecule m;
    const std::vector<AtomNode*> carbons = buildButane(m);
    AtomNode* turned = carbons[2];
    refreshWorld(&m.scene);
    const CalVector ownBefore = turned->state.worldPosition;
    const CalVector endBefore = carbons[3]->state.worldPosition;
    // Taken between the two neighbours of the turned atom. The turn axis runs through carbons[1]
    // and carbons[2], so this distance cannot change, while the position of carbons[3] must.
    const float toParent = distance(carbons[3], carbons[1]);

    rotateAboutLink(turned, 3.14159265f, false);
    refreshWorld(&m.scene);
    EXPECT_NEAR((turned->state.worldPosition - ownBefore).length(), 0.0f, 1e-4f);
    EXPECT_GT((carbons[3]->state.worldPosition - endBefore).length(), 1.0f);
    EXPECT_NEAR(distance(carbons[3], carbons[1]), toParent, 1e-3f) << "a turn about the link keeps the angle";

    // With true the turn starts from the base rotation, so the half turn above and the torsion
    // chosen while building are dropped and exactly 0.25 remains. With false, as before, it is
    // added to the current rotation.
    rotateAboutLink(turned, 0.25f, true);
    EXPECT_NEAR(turnAboutX(turned->state.baseRotation, turned->state.localRotation), 0.25, 1e-5);
}

// In root–A–B with B a leaf: A is scanned on its own lattice of turns and ends on its
// best one; B keeps its rotation.
TEST(Optimizer, ChainScansTheMiddleAtomAndNotTheLeaf) {
    enum class Middle { Added, Linear, NoTemplate };
    struct Case {
        Middle middle;
        int steps;
        const char* name;
    };
    const Case cases[] = {
        {Middle::Added, 6, "carbon added atom by atom"},
        // Beryllium continues straight on: no step moves anything, and a tie goes to the
        // later step, so the scan ends a whole round on.
        {Middle::Linear, 4, "beryllium on the first direction"},
        // Bookkeeping that leaves no template direction: the fine scan.
        {Middle::NoTemplate, 180, "an atom without template directions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Molecule m;
        AtomNode* root = nullptr;
        AtomNode* middle = nullptr;
        AtomNode* leaf = nullptr;
        if (c.middle == Middle::Added) {
            // There is no call to the optimiser in this branch: the torsion has to be on its best
            // step from adding the atoms alone.
            root = m.add(nullptr, C);
            middle = m.add(root, C);
            leaf = m.add(middle, H);
            for (int i = 0; i < 3; ++i) m.add(root, H);
        } else {
            root = m.atom(C);
            // Four directions on the root, for the middle atom and the three hydrogens.
            root->record.lonePairs = 0;
            middle = m.atom(c.middle == Middle::Linear ? 3 : C, root);
            for (int i = 0; i < 3; ++i) m.atom(H, root, 0);
            if (c.middle == Middle::NoTemplate) {
                middle->record.lonePairs = middle->record.maxLonePairs = 0;
                middle->record.unpairedElectrons = 1;  // no direction left beyond its parent
            }
            leaf = m.atom(H, middle);
            // Offsets must exist before the scan, which compares the distances they lead to.
            m.placeAll(root);
            // Off the axis, so that the turn matters.
            if (c.middle == Middle::NoTemplate) leaf->state.localOffset.set(3.0f, 0.0f, 4.0f);
            // Placement finds no direction for the leaf of the last case and would leave its
            // offset alone, so the value set by hand above is what the scan sees.
            optimizeStructure(&m.scene, false);
        }
        ASSERT_EQ(scanStepCount(middle), c.steps);
        EXPECT_TRUE(bitwiseEqual(leaf->state.localRotation, leaf->state.baseRotation)) << "the leaf is not scanned";

        // The pass started from the base rotation: the chosen turn is k steps of the lattice.
        double offAxis = 0;
        const double turn = turnAboutX(middle->state.baseRotation, middle->state.localRotation, &offAxis);
        const double step = scanStepAngle(c.steps);
        const double fullTurn = 2 * 3.14159265358979;
        // A negative angle is first moved up by a full turn, so that k counts steps forward from
        // the base. In the beryllium case four steps of 1.57 make 6.28, which reads back as about
        // -0.0032; adding 2 pi gives 6.28 again and k = 4 instead of 0.
        const double k = std::round((turn < 0 ? turn + fullTurn : turn) / step);
        EXPECT_LT(offAxis, 1e-5);
        // The remainder folds the difference into -pi to pi, so a whole round between the two
        // angles does not count as an error.
        EXPECT_NEAR(std::remainder(turn - k * step, fullTurn), 0.0, 1e-3);
        if (c.middle == Middle::Linear) {
            EXPECT_EQ(k, c.steps);
        }

        // ... and no other turn of the lattice spreads the molecule more.
        const CalQuaternion chosen = middle->state.localRotation;
        refreshWorld(&m.scene);
        const float chosenScore = spreadScore(&m.scene, root);
        float bestCandidate = 0.0f;
        // Plays the scan again from the base. Each turn is made before its score is taken, so the
        // candidates are steps 1 to n, and step n stands for the starting position.
        middle->state.localRotation = middle->state.baseRotation;
        for (int i = 0; i < c.steps; ++i) {
            rotateAboutLink(middle, static_cast<float>(step), false);
            refreshWorld(&m.scene);
            bestCandidate = std::max(bestCandidate, spreadScore(&m.scene, root));
        }
        // The scores are float sums over positions that were computed along different paths, so
        // the best candidate may come out larger by rounding alone.
        EXPECT_GE(chosenScore, bestCandidate * (1.0f - 1e-5f));
        middle->state.localRotation = chosen;
    }
}

// Two branches on one atom are scanned after each other, each through a full circle while
// the other stays put, and the best moment of both scans is what stays.
TEST(Optimizer, SiblingBranchesAreScannedTogether) {
    Molecule m;
    AtomNode* middle = m.add(nullptr, C);
    AtomNode* first = m.add(middle, C);
    AtomNode* second = m.add(middle, C);
    // The torsions are scanned as atoms are added, so after the last hydrogen both branches have
    // been tried with their full set of children.
    for (AtomNode* carbon : {middle, first, second})
        while (m.add(carbon, H)) {
        }
    refreshWorld(&m.scene);
    const float finalScore = spreadScore(&m.scene, middle);
    // Copied now, because both rotations are set back to the base below.
    const CalQuaternion kept[2] = {first->state.localRotation, second->state.localRotation};

    const float step = scanStepAngle(6);
    first->state.localRotation = first->state.baseRotation;
    second->state.localRotation = second->state.baseRotation;
    refreshWorld(&m.scene);
    const float placedScore = spreadScore(&m.scene, middle);
    float bestMoment = 0.0f;
    // Twelve moments are tried, not all 36 combinations: six steps bring the first branch back to
    // about its base before the second one starts.
    for (AtomNode* branch : {first, second}) {
        for (int i = 0; i < 6; ++i) {
            rotateAboutLink(branch, step, false);
            refreshWorld(&m.scene);
            bestMoment = std::max(bestMoment, spreadScore(&m.scene, middle));
        }
    }
    EXPECT_GE(finalScore, bestMoment * (1.0f - 1e-6f));
    // Strictly greater, so leaving both branches as placed would not be enough to pass.
    EXPECT_GT(finalScore, placedScore);
    for (int i = 0; i < 2; ++i) {
        const AtomNode* branch = i == 0 ? first : second;
        double offAxis = 0;
        const double turn = turnAboutX(branch->state.baseRotation, kept[i], &offAxis);
        EXPECT_LT(offAxis, 1e-5);
        // The angle is read back between -pi and pi, while six steps make only 6.28. Four steps,
        // 4.187 rad, return as -2.0965, which is 0.003 away from a multiple of the step; the
        // tolerance covers that gap.
        EXPECT_NEAR(std::remainder(turn, double(step)), 0.0, 1e-2) << "a whole number of steps from the base";
    }
}

TEST(Optimizer, SpreadScoreSumsDistancesOfTheSubtreeToTheMolecule) {
    Molecule m;
    AtomNode* root = m.atom(C);
    AtomNode* a = m.atom(C, root);
    AtomNode* b = m.atom(H, a);
    AtomNode* closure = m.atom(C, a);
    // The offsets add up to a at (3, 0, 0), b at (3, 4, 0) and the closure at (3, 0, 1), so that
    // the distances can be worked out by hand.
    a->state.localOffset.set(3.0f, 0.0f, 0.0f);
    b->state.localOffset.set(0.0f, 4.0f, 0.0f);
    closure->state.localOffset.set(0.0f, 0.0f, 1.0f);
    closure->state.ringRole = RingRole::Closure;
    refreshWorld(&m.scene);
    // Subtree of a: a, b, closure (measured); molecule: root, a, b (closure not counted).
    // a: 3 + 0 + 4; b: 5 + 4 + 0; closure: sqrt(10) + 1 + sqrt(17).
    const double expected = 7 + 9 + std::sqrt(10.0) + 1 + std::sqrt(17.0);
    EXPECT_NEAR(spreadScore(&m.scene, a), expected, 1e-4);
    // From a leaf only its own distances count: 5 to the root, 4 to a and 0 to itself.
    EXPECT_NEAR(spreadScore(&m.scene, b), 5 + 4, 1e-4);
}

// Scans compare scores for ties, so the sum must be the plain one in walk order, exactly.
TEST(Optimizer, SpreadScoreIsThePlainSumInWalkOrder) {
    Molecule m;
    const std::vector<AtomNode*> carbons = buildButane(m);
    refreshWorld(&m.scene);
    std::vector<const AtomNode*> all;
    std::vector<AtomNode*> pending{m.scene.root};
    while (!pending.empty()) {
        AtomNode* node = pending.back();
        pending.pop_back();
        all.push_back(node);
        // Children are pushed in reverse, so the first child is taken off the stack first. This
        // gives the pre-order walk that the sum has to follow.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(*it);
    }
    // Climbs the parent links from the node, which itself counts as part of the subtree when it is
    // the anchor.
    auto inSubtree = [](const AtomNode* node, const AtomNode* anchor) {
        for (; node; node = node->parent)
            if (node == anchor) return true;
        return false;
    };
    for (AtomNode* anchor : {m.scene.root, carbons[2]}) {
        std::vector<const AtomNode*> measured;
        for (const AtomNode* node : all)
            if (inSubtree(node, anchor)) measured.push_back(node);
        // One float accumulator for the whole double loop: float addition rounds at each step, so
        // partial sums per atom or a sum in double could end on a slightly different value.
        float reference = 0.0f;
        for (const AtomNode* a : measured)
            for (const AtomNode* b : all) reference += (a->state.worldPosition - b->state.worldPosition).length();
        // Compared without tolerance. The root measures all 14 atoms against 14, and carbons[2]
        // measures its seven: itself, two hydrogens and the end carbon with three.
        EXPECT_EQ(spreadScore(&m.scene, anchor), reference) << measured.size() << " measured";
    }
}

// Double links are twisted, not scanned: crosswise after a cumulated double link,
// in plane after a single one.
TEST(Optimizer, DoubleLinksGetTheirTwist) {
    enum class Shape { Ethylene, AlleneChain, AlleneAroundRoot };
    struct Case {
        Shape shape;
        double planes;  // angle between the normals of the two CH2 planes
        const char* name;
    };
    for (const Case& c : {Case{Shape::Ethylene, 0, "ethylene"}, Case{Shape::AlleneChain, 90, "allene as a chain"},
                          Case{Shape::AlleneAroundRoot, 90, "allene around its middle atom"}}) {
        for (bool flipped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (flipped ? ", flipped" : ""));
            Molecule m;
            // Carbons with their lone pair given up, as four bond units need.
            auto carbon = [&m](AtomNode* parent, int order) {
                AtomNode* atom = m.atom(C, parent, order);
                atom->record.lonePairs = 0;
                return atom;
            };
            AtomNode* root = carbon(nullptr, 0);
            AtomNode* left = root;
            AtomNode* right = nullptr;
            if (c.shape == Shape::AlleneAroundRoot) {
                // Here both double links start at the root, so neither end is an ancestor of the
                // other, unlike in the chain, where the twist has to be passed down through the
                // middle carbon.
                left = carbon(root, 2);
                right = carbon(root, 2);
            } else {
                right = carbon(root, 2);
                // The carbon made just above becomes the middle of the chain, and its new child is
                // the end that carries the hydrogens.
                if (c.shape == Shape::AlleneChain) right = carbon(right, 2);
            }
            for (AtomNode* end : {left, right}) {
                m.atom(H, end, 0);
                m.atom(H, end, 0);
            }
            m.placeAll(root);
            right->flipped = flipped ? 1 : 0;
            // A turn of about 1.29 rad about the link, which matches none of the expected twists,
            // so it has to be replaced by the optimiser pass.
            right->state.localRotation = CalQuaternion(0.6f, 0.0f, 0.0f, 0.8f);  // undone: never scanned
            optimizeStructure(&m.scene, false);

            // The plane of an end carbon and its two hydrogens, its last two children.
            auto planeNormal = [](const AtomNode* end) {
                const CalVector p = end->state.worldPosition;
                // Counted from the back because an end that is also the root of a chain has its
                // next carbon as first child, ahead of the hydrogens.
                const std::size_t n = end->children.size();
                return cross(end->children[n - 2]->state.worldPosition - p,
                             end->children[n - 1]->state.worldPosition - p);
            };
            const double angle = angleBetween(planeNormal(left), planeNormal(right));
            // The sign of a normal depends on the order of the two hydrogens, so 180 degrees
            // between normals is the same pair of planes as 0.
            EXPECT_NEAR(std::min(angle, 180.0 - angle), c.planes, 0.1);
            const double twist = turnAboutX(right->state.baseRotation, right->state.localRotation);
            // The quarter turn is 1.57, not pi / 2, which the tolerance of 1e-4 would tell apart.
            // A flipped link gets a further half turn on top.
            const double expected = (c.planes == 0 ? 0.0 : 1.57) + (flipped ? 3.14159265 : 0.0);
            EXPECT_NEAR(std::remainder(twist - expected, 2 * 3.14159265358979), 0.0, 1e-4);
            // The twist function reports only the part that comes from the neighbouring links; the
            // result is the same whether the atom is flipped or not.
            EXPECT_NEAR(doubleLinkTwist(right), c.planes == 0 ? 0.0f : 1.57f, 1e-7f);
        }
    }
}

TEST(Optimizer, HandTurnedLinksAreKeptUntilOptimize) {
    PluginFixture fx;
    MoleculeScene* scene = fx.object->scene;
    std::vector<AtomNode*> carbons{addAtom(scene, nullptr, C, false)};
    for (int i = 1; i < 4; ++i) carbons.push_back(addAtom(scene, carbons.back(), C, false));
    for (AtomNode* carbon : carbons)
        while (addAtom(scene, carbon, H, false)) {
        }
    AtomNode* turned = carbons[1];
    // Turned by hand into the worst place: the chain folds back on itself.
    turned->state.fixed = 1;
    rotateAboutLink(turned, 3.14159265f, false);
    // Kept for an exact comparison: the plain optimiser call below must not rewrite this rotation,
    // even with an equal one.
    const CalQuaternion byHand = turned->state.localRotation;
    refreshWorld(scene);
    const float handScore = spreadScore(scene, scene->root);

    optimizeStructure(scene, false);
    EXPECT_TRUE(bitwiseEqual(turned->state.localRotation, byHand));
    EXPECT_EQ(turned->state.fixed, 1);

    // The command differs from the plain call in that it first releases the links fixed by hand,
    // so the scan may now turn this one.
    fx.command(u"optimize");
    EXPECT_EQ(turned->state.fixed, 0);
    EXPECT_FALSE(sameRotation(turned->state.localRotation, byHand, 1e-3f));
    // Scored without a refreshWorld in between, so the command has to leave the world positions up
    // to date itself.
    EXPECT_GT(spreadScore(scene, scene->root), handScore);
}

TEST(Optimizer, MarkerAtomsAreNeverTurned) {
    // Carbon runs through the same steps as a control: without it, the marker could pass just
    // because nothing in this molecule was worth turning.
    for (int element : {41, C}) {
        Molecule m;
        AtomNode* root = m.atom(C);
        root->record.lonePairs = 0;
        AtomNode* middle = m.atom(element, root, 0);
        for (int i = 0; i < 3; ++i) m.atom(H, root, 0);
        AtomNode* leaf = m.atom(H, middle);
        m.placeAll(root);
        // Moves the leaf off the link axis after placement, since a leaf on the axis would score
        // the same at each step.
        leaf->state.localOffset.set(3.0f, 0.0f, 4.0f);
        // 0.3 rad is not a multiple of the scan step, so an atom that is scanned from its base
        // cannot end on this rotation by chance.
        rotateAboutLink(middle, 0.3f, true);
        const CalQuaternion before = middle->state.localRotation;
        optimizeStructure(&m.scene, false);
        if (element == 41) {
            EXPECT_TRUE(bitwiseEqual(middle->state.localRotation, before));
        } else {
            EXPECT_FALSE(sameRotation(middle->state.localRotation, before, 1e-3f)) << "the same atom as carbon turns";
        }
    }
}

TEST(Optimizer, NothingWhileLoadingAndTheSelectionIsRecounted) {
    PluginFixture fx;
    MoleculeScene* scene = fx.object->scene;
    AtomNode* root = addAtom(scene, nullptr, C, false);
    AtomNode* middle = addAtom(scene, root, C, false);
    addAtom(scene, middle, H, false);
    addAtom(scene, root, H, false);
    middle->state.fixed = 1;
    rotateAboutLink(middle, 1.0f, false);
    const CalQuaternion before = middle->state.localRotation;
    root->state.atomFlags |= NodeFlag::Selected;
    middle->state.atomFlags |= NodeFlag::Selected;
    // Deliberately wrong, as only two atoms carry the flag. A value of 7 afterwards means that
    // nothing was recounted.
    scene->selectedCount = 7;

    // While the scene is loading the command must do nothing at all: rotation, fixed flag and
    // selection count are checked one by one.
    scene->loading = 1;
    fx.command(u"optimize");
    EXPECT_TRUE(bitwiseEqual(middle->state.localRotation, before));
    EXPECT_EQ(middle->state.fixed, 1);
    EXPECT_EQ(scene->selectedCount, 7);

    scene->loading = 0;
    fx.command(u"optimize");
    EXPECT_EQ(middle->state.fixed, 0);
    // The count is built again from the flags of the root and the middle atom, not adjusted from
    // the old 7.
    EXPECT_EQ(scene->selectedCount, 2);
}

// Butane built atom by atom: the chosen torsions spread the molecule at least as well as
// the placement alone, and pull the chain ends apart.
TEST(Optimizer, TorsionsSpreadButane) {
    Molecule m;
    const std::vector<AtomNode*> carbons = buildButane(m);
    // The carbons have all the children there are, so this sum is the 13 links of a complete
    // butane. The comparison below would mean little for a half-built molecule.
    ASSERT_EQ(carbons[0]->children.size() + carbons[1]->children.size() + carbons[2]->children.size() +
                  carbons[3]->children.size(),
              13u);
    refreshWorld(&m.scene);
    const float optimisedScore = spreadScore(&m.scene, m.scene.root);
    const float optimisedEnds = distance(carbons[0], carbons[3]);
    // Recorded properties go into the test report and are not checked; they show the actual shape
    // when a torsion rule is changed.
    RecordProperty("endsAfterOptimiser", std::to_string(optimisedEnds));
    RecordProperty("dihedral", std::to_string(dihedral(carbons[0], carbons[1], carbons[2], carbons[3])));

    // Undoes the chosen torsions on the same molecule, so both measurements share atoms, lengths
    // and bond angles and differ only in the turns.
    resetToBase(m.scene.root);
    refreshWorld(&m.scene);
    const float placedScore = spreadScore(&m.scene, m.scene.root);
    const float placedEnds = distance(carbons[0], carbons[3]);

    // The score may stay equal if the placement was already the best, but the distance between the
    // chain ends has to grow.
    EXPECT_GE(optimisedScore, placedScore);
    EXPECT_GT(optimisedEnds, placedEnds);
    RecordProperty("endsPlaced", std::to_string(placedEnds));
    RecordProperty("dihedralPlaced", std::to_string(dihedral(carbons[0], carbons[1], carbons[2], carbons[3])));
}
