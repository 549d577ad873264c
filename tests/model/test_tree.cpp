/*
 * Exercises the atom tree: walking and numbering it, finding nodes by index, navigating rings,
 * measuring branch heights and destroying nodes. Small trees are built by hand with makeAtom and
 * makeRing, which hang new nodes under a given parent, and the results are read back from return
 * values, from each node's state and from the global foundNode. Empty child slots and rings get
 * particular attention, because the child order and the chain of first children decide most of the
 * expected numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ModelFixtures.h"
#include "model/BranchHeight.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/SceneGraphics.h"

namespace {

using Tree = std::unique_ptr<AtomNode>;

// A(0) with children B(1), an empty slot, C(3); B has an empty slot, then D(2); C has E(4).
struct SlottedTree {
    MoleculeScene scene{nullptr};
    AtomNode* a;
    AtomNode *b, *c, *d, *e;
    SlottedTree() {
        // Creation order fixes the slots, as makeAtom appends to its parent: A ends up with {B,
        // empty, C} and B with {empty, D}. Moving a line here changes the expected walks and
        // indices below.
        a = scene.root = makeAtom(5);
        b = makeAtom(0, a);
        a->children.push_back(nullptr);
        c = makeAtom(7, a);
        b->children.push_back(nullptr);
        d = makeAtom(0, b);
        e = makeAtom(0, c);
    }
    // Names nodes by address, so the result does not depend on indices or flags that a test
    // overwrites. A node from outside the tree shows up as "?" in the recorded order.
    std::string name(const AtomNode* node) const {
        return node == a ? "A" : node == b ? "B" : node == c ? "C" : node == d ? "D" : node == e ? "E" : "?";
    }
};

struct Visits {
    const SlottedTree* tree;
    std::string order;
};

// The walks take a plain function and an untyped context, so the context passed must be the
// address of a Visits.
void recordVisit(AtomNode* node, void* context) {
    auto* visits = static_cast<Visits*>(context);
    visits->order += visits->tree->name(node);
}

}  // namespace

TEST(TreeWalk, WalksSkipEmptySlots) {
    SlottedTree tree;
    Visits pre{&tree, ""};
    // A comes first, then B's whole subtree (its empty slot skipped, then D), then C and E. The
    // post-order walk below reports each node after its children, which gives D, B, E, C, A.
    walkPreOrder(tree.a, recordVisit, &pre);
    EXPECT_EQ(pre.order, "ABDCE");
    Visits post{&tree, ""};
    walkPostOrder(tree.a, recordVisit, &post);
    EXPECT_EQ(post.order, "DBECA");
    Visits none{&tree, ""};
    walkPreOrder(nullptr, recordVisit, &none);
    walkPostOrder(nullptr, recordVisit, &none);
    EXPECT_EQ(none.order, "");
}

TEST(TreeWalk, PreOrderWalkSeesChildrenAddedDuringTheWalk) {
    Tree root(makeAtom(5));
    for (int i = 0; i < 3; ++i) makeAtom(0, root.get());
    struct Growth {
        // The root's first child, so the root's list grows while the walk is still at slot 0 and
        // the newcomers all lie ahead of it.
        AtomNode* grower;
        int visits = 0;
    } growth{root->children[0]};
    walkPreOrder(
        root.get(),
        [](AtomNode* node, void* context) {
            auto* g = static_cast<Growth*>(context);
            ++g->visits;
            // The node being visited grows, and so does the list its parent is walking:
            // enough appends to move that list.
            if (node == g->grower) {
                // Runs once, since the nodes added here never equal grower; otherwise the walk
                // would keep growing the tree.
                makeAtom(0, node);
                for (int i = 0; i < 20; ++i) makeAtom(0, node->parent);
            }
        },
        &growth);
    // The root, the grower's new child, the three original children and the 20 appended ones make
    // 25. A walk that held iterators, or took the child count beforehand, would break or stop
    // short here.
    EXPECT_EQ(growth.visits, 1 + 1 + 3 + 20);
}

TEST(TreeWalk, RenumberGivesPreOrderIndices) {
    SlottedTree tree;
    // Wrong values on purpose, so that a node the renumbering passed over would keep its 9.
    tree.a->state.index = tree.b->state.index = tree.c->state.index = 9;
    renumber(&tree.scene);
    EXPECT_EQ(tree.a->state.index, 0);
    EXPECT_EQ(tree.b->state.index, 1);
    EXPECT_EQ(tree.d->state.index, 2);
    EXPECT_EQ(tree.c->state.index, 3);
    EXPECT_EQ(tree.e->state.index, 4);
}

TEST(TreeWalk, RingNodesAreNumberedClosureIncluded) {
    MoleculeScene scene(nullptr);
    // Yields seven nodes for a ring of six: ring[0] is the Start, ring[6] the Closure, and each
    // node is the first child of the one before it.
    const std::vector<AtomNode*> ring = makeRing(6);
    scene.root = ring[0];
    makeAtom(0, ring[2]);  // a substituent, numbered after the rest of the chain below ring[2]
    renumber(&scene);
    // The chain runs through the first children, so it takes 0 to 6 before the walk returns to
    // ring[2] for its second child, which gets 7.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(ring[i]->state.index, i);
    EXPECT_EQ(ring[2]->children[1]->state.index, 7);
    EXPECT_EQ(ring[6]->state.ringRole, RingRole::Closure);
}

TEST(TreeWalk, FindByIndexMarksOnlyTheFoundNode) {
    SlottedTree tree;
    // A flag set beforehand shows that the lookup adds Current to the atom's flags rather than
    // replacing them.
    tree.d->state.atomFlags = NodeFlag::Initial | NodeFlag::Selected;
    tree.d->state.index = 4;  // stale: the lookup renumbers first
    tree.e->state.index = 2;

    // E claims index 2 at this point, but renumbering gives A 0, B 1 and D 2, so D must be found.
    AtomNode* found = findByIndex(&tree.scene, 2);
    EXPECT_EQ(found, tree.d);
    EXPECT_EQ(foundNode, tree.d);
    EXPECT_EQ(tree.d->state.atomFlags, NodeFlag::Initial | NodeFlag::Selected | NodeFlag::Current);
    EXPECT_EQ(tree.d->state.linkFlags, NodeFlag::Initial);
    for (AtomNode* other : {tree.a, tree.b, tree.c, tree.e}) EXPECT_EQ(other->state.atomFlags, NodeFlag::Initial);

    EXPECT_EQ(findByIndex(&tree.scene, 0), tree.a);
    EXPECT_EQ(findByIndex(&tree.scene, 4), tree.e);
    EXPECT_EQ(tree.c->state.atomFlags, NodeFlag::Initial);

    // Five nodes have indices 0 to 4, so 5 is the first miss. A miss also clears foundNode, which
    // still pointed at E from the lookup before.
    EXPECT_EQ(findByIndex(&tree.scene, 5), nullptr);
    EXPECT_EQ(foundNode, nullptr);
    EXPECT_EQ(findByIndex(&tree.scene, -1), nullptr);
}

TEST(TreeWalk, EmptySceneFindsNothing) {
    MoleculeScene scene(nullptr);
    Tree stray(makeAtom(5));
    // Preset to a node outside the scene, to show that a lookup in an empty scene resets the
    // global instead of leaving the old result in place.
    foundNode = stray.get();
    renumber(&scene);
    EXPECT_EQ(findByIndex(&scene, 0), nullptr);
    EXPECT_EQ(foundNode, nullptr);
    int visits = 0;
    walkPreOrder(scene.root, [](AtomNode*, void* c) { ++*static_cast<int*>(c); }, &visits);
    EXPECT_EQ(visits, 0);
}

TEST(TreeWalk, AttachChildAppendsAndSetsTheParent) {
    Tree root(makeAtom(5));
    // Allocated bare, without makeAtom, so that attachChild alone accounts for the parent pointer
    // and the slot. From then on the nodes belong to root, whose destruction takes them along.
    auto* first = new AtomNode;
    auto* second = new AtomNode;
    attachChild(root.get(), first);
    attachChild(root.get(), second);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0], first);
    EXPECT_EQ(root->children[1], second);
    EXPECT_EQ(first->parent, root.get());
    EXPECT_EQ(second->parent, root.get());
}

TEST(RingNavigation, StartClosureAndClosingOrder) {
    Tree holder(makeAtom(5));
    const std::vector<AtomNode*> ring = makeRing(6, holder.get());
    AtomNode* start = ring[0];
    AtomNode* closure = ring[6];
    AtomNode* side = makeAtom(0, ring[3]);
    closure->record.linkOrder = 2;

    // Includes the Start and the Closure themselves, which must both lead to the same Start.
    for (AtomNode* node : ring) EXPECT_EQ(ringStart(node), start);
    EXPECT_EQ(ringStart(side), start);  // up through the ring atom it hangs on
    // The search for a Start goes upwards only, so an atom above the ring has none, although the
    // downward search for the Closure succeeds from it.
    EXPECT_EQ(ringStart(holder.get()), nullptr);
    EXPECT_EQ(ringStart(nullptr), nullptr);

    EXPECT_EQ(ringClosure(start), closure);
    EXPECT_EQ(ringClosure(ring[4]), closure);
    EXPECT_EQ(ringClosure(closure), closure);
    EXPECT_EQ(ringClosure(holder.get()), closure);  // first children lead into the ring
    // The side atom has no children to follow down, so it reaches no Closure, and its closing
    // order is therefore 0.
    EXPECT_EQ(ringClosure(side), nullptr);
    EXPECT_EQ(closureOrder(start), 2);
    EXPECT_EQ(closureOrder(side), 0);
}

TEST(RingNavigation, BrokenChainHasNoClosingLink) {
    Tree holder(makeAtom(5));
    const std::vector<AtomNode*> ring = makeRing(5, holder.get());
    // In a ring of five the Closure is ring[5]; the order of the closing link is stored in its
    // record.
    ring[5]->record.linkOrder = 3;
    ASSERT_EQ(closureOrder(ring[0]), 3);

    // An empty first slot breaks the chain as much as a missing child does.
    AtomNode* rest = ring[2]->children[0];
    // Cuts the rest of the chain loose. No parent owns it any more, which is why the test deletes
    // it at the end.
    ring[2]->children[0] = nullptr;
    EXPECT_EQ(closureOrder(ring[0]), 0);
    EXPECT_EQ(ringClosure(ring[0]), nullptr);
    ring[2]->children.clear();
    EXPECT_EQ(closureOrder(ring[0]), 0);
    delete rest;
}

TEST(RingNavigation, IndependentAtoms) {
    Tree root(makeAtom(5));
    AtomNode* plain = makeAtom(0, root.get());
    AtomNode* unplaced = makeAtom(5, root.get());
    unplaced->record.ringSize = 6;  // a ring size alone does not make a ring atom
    const std::vector<AtomNode*> ring = makeRing(6, root.get());   // on a chain atom
    // On a ring atom, the new ring's Start and Last stand for atoms of the ring below, so fused[0]
    // and fused[4] do not count as atoms of their own, and neither does the Closure fused[5].
    const std::vector<AtomNode*> fused = makeRing(5, ring[2]);     // on a ring atom
    // The chain atom in between means this ring is not fused: its Start and its Last, onSide[2],
    // stay independent and only the Closure, onSide[3], does not.
    const std::vector<AtomNode*> onSide = makeRing(3, makeAtom(5, ring[4]));  // via a side chain

    struct Case {
        const AtomNode* node;
        bool independent;
    };
    const Case cases[] = {
        {root.get(), true}, {plain, true},       {unplaced, true},
        {ring[0], true},    {ring[1], true},     {ring[5], true},   {ring[6], false},
        {fused[0], false},  {fused[1], true},    {fused[3], true},  {fused[4], false}, {fused[5], false},
        {onSide[0], true},  {onSide[2], true},   {onSide[3], false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(isIndependentAtom(cases[i].node), cases[i].independent);
    }
}

// R(root) - A - A1 - A2, A =2= A3, R - B - B1 - B2; all other links single.
struct BranchFixture {
    // Members are initialised in declaration order, so each parent has to be declared above its
    // children. r owns the whole tree; the other pointers only refer into it.
    Tree r{makeAtom(5)};
    AtomNode* a = makeAtom(5, r.get());
    AtomNode* a1 = makeAtom(5, a);
    AtomNode* a2 = makeAtom(5, a1);
    AtomNode* a3 = makeAtom(5, a, 2);
    AtomNode* b = makeAtom(5, r.get());
    AtomNode* b1 = makeAtom(5, b);
    AtomNode* b2 = makeAtom(5, b1);
};

TEST(BranchHeight, LeavesAndPlainChains) {
    BranchFixture t;
    // The second argument names a neighbour to leave out; null leaves out none. A leaf has height
    // 0, and each link above it adds one, so B over B1 and B2 gets 2.
    EXPECT_EQ(branchHeight(t.b2, nullptr), 0);
    EXPECT_EQ(branchHeight(t.b, nullptr), 2);
    // The call also stores the height of the nodes it passes through, not just that of the node
    // asked about.
    EXPECT_EQ(t.b1->state.branchHeight, 1);
    EXPECT_EQ(branchHeight(t.r.get(), nullptr), 3);
}

TEST(BranchHeight, ADoubleLinkedChildLiftsTheHeightToTheParents) {
    BranchFixture t;
    // R is first recomputed without A: 1 + B's height 2. A's own children reach only 1,
    // but its double-linked child lifts it to R's 3.
    EXPECT_EQ(branchHeight(t.a, t.r.get()), 4);
    EXPECT_EQ(t.r->state.branchHeight, 3);
    EXPECT_EQ(t.a1->state.branchHeight, 1);
    EXPECT_EQ(t.a3->state.branchHeight, 0);  // behind a double link: not recomputed
    // The best height among A's children, 1, is raised to R's 3, and the step for the link then
    // makes 4.
    EXPECT_EQ(t.a->state.branchHeight, 4);
}

TEST(BranchHeight, SeenFromAChildTheHeightGrowsThroughTheParents) {
    BranchFixture t;
    // A2 without A1: A1 without A2, A without A1 (lifted to R's 3, then 4), A1 = 5, A2 = 6.
    EXPECT_EQ(branchHeight(t.a2, t.a1), 6);
    // The stored height depends on the direction of the last call: seen from the root side, A1
    // would hold 1. It must not be read as a fixed property of the atom.
    EXPECT_EQ(t.a1->state.branchHeight, 5);
    EXPECT_EQ(t.a->state.branchHeight, 4);
}

TEST(BranchHeight, RingAtomsAndEmptySlots) {
    Tree root(makeAtom(5));
    const std::vector<AtomNode*> ring = makeRing(6, root.get());
    // A leftover value, to show that asking for a ring atom writes 0 to its state as well as
    // returning 0.
    ring[1]->state.branchHeight = 7;
    EXPECT_EQ(branchHeight(ring[1], nullptr), 0);
    EXPECT_EQ(ring[1]->state.branchHeight, 0);

    Tree chain(makeAtom(5));
    chain->children.push_back(nullptr);
    AtomNode* only = makeAtom(5, chain.get());
    // Seen from its only real child, the root has nothing else: 0.
    EXPECT_EQ(branchHeight(chain.get(), only), 0);
    EXPECT_EQ(branchHeight(chain.get(), nullptr), 1);
}

namespace {

// A drawing side that only notes, by name, the atoms it hears are gone.
class GoneAtoms final : public SceneGraphics {
public:
    void selectClouds(AtomNode*) override {}
    void setViewStyle(MoleculeScene*, int) override {}
    void colourClouds(MoleculeScene*, AtomNode*) override {}
    // Gets only the key, not the node, so names are looked up in the table filled by namedAtom. A
    // key that is not in the table is ignored.
    void atomGone(std::uint64_t meshKey) override {
        for (const auto& [key, name] : names)
            if (key == meshKey) gone.push_back(name);
    }
    int overlayBuffer() const override { return -1; }

    std::vector<std::pair<std::uint64_t, std::string>> names;
    std::vector<std::string> gone;
};

// Sets the node's scene because the report of its destruction has to reach graphics through it,
// and records the key while the node still exists.
AtomNode* namedAtom(const char* name, MoleculeScene& scene, GoneAtoms& graphics, AtomNode* parent) {
    AtomNode* node = makeAtom(5, parent);
    node->scene = &scene;
    graphics.names.emplace_back(node->meshKey, name);
    return node;
}

}  // namespace

TEST(NodeLifetime, DestroyingANodeDestroysItsSubtreeDepthFirst) {
    // Declared before the scene so that it outlives it, since the scene holds a pointer to it.
    GoneAtoms graphics;
    MoleculeScene scene(nullptr);
    scene.graphics = &graphics;
    AtomNode* root = namedAtom("root", scene, graphics, nullptr);
    AtomNode* a = namedAtom("a", scene, graphics, root);
    root->children.push_back(nullptr);
    namedAtom("c", scene, graphics, a);
    namedAtom("d", scene, graphics, a);
    namedAtom("b", scene, graphics, root);
    delete root;  // the leak checker sees the nodes go
    // Children go before their parent and siblings in slot order, so a's subtree is finished
    // before b, although b was created last. The empty slot between them is skipped.
    const std::vector<std::string> expected = {"c", "d", "a", "b", "root"};
    EXPECT_EQ(graphics.gone, expected);
}

TEST(NodeLifetime, EveryNodeHasAMeshKeyOfItsOwn) {
    std::vector<std::uint64_t> keys;
    for (int i = 0; i < 3; ++i) {
        // Destroyed at the end of each pass, so its storage may be reused; a key derived from the
        // address could then repeat.
        const AtomNode node;  // made where the one before was freed, most likely
        EXPECT_NE(node.meshKey, 0u);
        keys.push_back(node.meshKey);
    }
    // Sorting brings equal keys together, so adjacent_find reaching the end proves there are no
    // duplicates.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(NodeLifetime, AVeryLongChainIsDestroyedWithoutDeepRecursion) {
    AtomNode* root = makeAtom(5);
    AtomNode* tip = root;
    for (int i = 0; i < 200000; ++i) tip = makeAtom(5, tip);
    // The root counts as depth 1, so 200000 links below it give 200001.
    EXPECT_EQ(tip->depth, 200001);
    // One nested destructor call per level could exhaust the stack at this depth.
    delete root;
}

TEST(NodeLifetime, NewNodeState) {
    AtomNode node;
    EXPECT_EQ(node.parent, nullptr);
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(node.scene, nullptr);
    EXPECT_EQ(node.fusedPartner, nullptr);
    EXPECT_EQ(node.state.atomFlags, 1);
    EXPECT_EQ(node.state.linkFlags, 1);
    EXPECT_EQ(node.state.ringRole, RingRole::None);
    // A scalar part of 1 is that of the identity quaternion, meaning no rotation.
    EXPECT_FLOAT_EQ(node.state.localRotation.w, 1.0f);
    EXPECT_FLOAT_EQ(node.state.worldRotation.w, 1.0f);
    EXPECT_EQ(node.state.index, 0);  // a new root is never renumbered and is index 0
    EXPECT_FLOAT_EQ(node.state.material.Diffuse.r, 0.0f);  // black until the element is known
    EXPECT_FLOAT_EQ(node.state.material.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(node.state.material.Ambient.r, 76 / 255.0f);
    EXPECT_FLOAT_EQ(node.state.material.Specular.g, 1.0f);
    EXPECT_FLOAT_EQ(node.state.material.Emissive.a, 0.0f);
    EXPECT_FLOAT_EQ(node.state.material.Power, 100.0f);
}
