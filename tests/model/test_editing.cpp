// Editing an existing molecule: link orders, deleting atoms and links, charges and element
// changes, driven on a real plug-in object with a recording event sink.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "edit/AddAtom.h"
#include "edit/Charges.h"
#include "edit/Deletion.h"
#include "edit/DeletionPermissions.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "geometry/RingSubstituents.h"
#include "model/AtomNode.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"
#include "plugin/CommandArguments.h"
#include "render/AtomSphere.h"
#include "vireo/Vireo.h"

namespace {

// Exercises edits to an existing molecule: changing link orders, deleting, charging and swapping
// elements. Tests grow a molecule through the Editing fixture, then act on it by direct call or
// through send(), which mirrors the command dispatch, including its silence towards the host.
// Results are read from the nodes, from the recorded events and from whole-tree snapshots that
// prove an edit changed nothing. Events accumulate, so a test clears them just before the step it
// wants to examine. The two deletion permissions are global and outlive a scene, which is why the
// fixture puts them back.
constexpr int H = 0;
constexpr int Proton = 1;
constexpr int C = 5;
constexpr int N = 6;
constexpr int O = 7;
constexpr int V = 21;

using Events = std::vector<std::string>;

IDirect3DDevice8* hostDevice() {
    irenderer* renderer = get_irenderer();
    // Without a renderer the result is null, so callers that need a mesh fail on their own
    // expectation and not on a null dereference here.
    return renderer ? renderer->get_device() : nullptr;
}

// The bodies these operations have in the command dispatch, run as the dispatch runs them
// (the silent ones with the event gate off); other names go through the real dispatch.
void send(PluginFixture& f, const std::string& name, const std::string& argument = "") {
    MoleculeScene* scene = f.object->scene;
    const char* arg = argument.c_str();
    auto setFlag = [arg](bool& permission) {
        // A negative result stands for text that is neither true nor false, and then the
        // permission keeps its value. After "false", sending "maybe" still leaves deletion
        // forbidden.
        const int flag = parseFlag(arg);
        if (flag >= 0) permission = flag == 1;
    };
    if (name == "atoms_deleting") {
        setFlag(atomDeletingAllowed);
    } else if (name == "links_deleting") {
        setFlag(linkDeletingAllowed);
    } else if (name == "deleteatom") {
        // The guard needs a name: it keeps the gate closed until the end of this branch, while an
        // unnamed temporary would open it again before the deletion ran.
        EventGateOff silence;
        deleteAtomCommand(scene, parseNumber(arg));
    } else if (name == "changelink") {
        EventGateOff silence;
        const IntPair p = parsePair(arg);
        changeLinkCommand(scene, p.a, p.b);
        // Runs even when the pair named no atom or the new order was refused, so the command drops
        // the selection in those cases too.
        clearHighlights(scene);
    } else if (name == "delatomsmode") {
        deleteSelectedAtoms(scene);
    } else if (name == "setsinglelink" || name == "setdoublelink" || name == "settroublink" || name == "setnolink") {
        // "setnolink" is the case left over and gives 0, which changes the pending order without
        // touching a selected link.
        const int order = name == "setsinglelink" ? 1 : name == "setdoublelink" ? 2 : name == "settroublink" ? 3 : 0;
        applyPendingLinkOrder(scene, order);
    } else if (name == "setminuscharge") {
        setChargeMode(scene, 1);
    } else if (name == "setpluscharge") {
        setChargeMode(scene, 2);
    } else if (name == "uselect") {
        // A null atom means that the selected atom is the one to change, so the selection and the
        // edit mode matter here.
        changeElement(scene, parseNumber(arg), nullptr);
    } else {
        f.command(std::u16string(name.begin(), name.end()), std::u16string(argument.begin(), argument.end()));
    }
}

// One plug-in object; molecules grow through addAtom and buildRing as a user builds them.
struct Editing : ::testing::Test {
    PluginFixture f;
    // Initialised from f, so f has to stay declared above it; members are constructed in the order
    // of their declaration.
    MoleculeScene* scene = f.object->scene;

    // Runs also when an ASSERT leaves a test early. A permission left off would make deletions in
    // later tests fail for no reason visible there.
    ~Editing() override {
        atomDeletingAllowed = true;
        linkDeletingAllowed = true;
    }

    AtomNode* add(AtomNode* parent, int code) { return addAtom(scene, parent, code, false); }
    AtomNode* addMany(AtomNode* parent, int code, int count) {
        AtomNode* last = nullptr;
        // Every attempt is made even if an earlier one was refused. The result belongs to the last
        // attempt, so it is null when that one found no room or when count is 0.
        for (int i = 0; i < count; ++i) last = add(parent, code);
        return last;
    }
    // A substituent of a ring atom, put in place by the ring rule.
    AtomNode* addOnRing(AtomNode* ringAtom, int code) {
        AtomNode* atom = add(ringAtom, code);
        if (atom) placeOnRing(scene, atom);
        return atom;
    }
    std::vector<AtomNode*> ring(AtomNode* target, int n) {
        std::vector<AtomNode*> chain;
        // Collects the ring by following first children from its Start and stopping at the
        // Closure, so a ring of six yields seven nodes. If no ring was built, the chain is empty.
        for (AtomNode* node = buildRing(scene, target, n); node; node = firstChild(node)) {
            chain.push_back(node);
            if (node->state.ringRole == RingRole::Closure) break;
        }
        return chain;
    }
    Events& events() { return f.sink.events; }
    void select(AtomNode* atom) {
        // The flag and the counter must change together, because edits clear or lower both and the
        // tests compare both.
        atom->state.atomFlags |= NodeFlag::Selected;
        ++scene->selectedCount;
    }
    int index(AtomNode* node) {
        // Indexes are positions in the walk and shift when the tree changes, so they are brought
        // up to date before one is read.
        renumber(scene);
        return node->state.index;
    }
};

int nodeCount(AtomNode* root) {
    int count = 0;
    // Counts nodes, not atoms: a six-ring alone gives 7 because its Closure is a node as well.
    walkPreOrder(root, [](AtomNode*, void* c) { ++*static_cast<int*>(c); }, &count);
    return count;
}

// What an edit may change: every record byte and the layout of every link.
struct NodeSnapshot {
    AtomRecord record;
    CalVector offset;
    CalQuaternion rotation;
    CalQuaternion base;
    bool operator==(const NodeSnapshot& o) const {
        // Exact comparison is intended. A refused edit must leave the layout alone, and one that
        // recomputed it to nearly the same values would be caught.
        auto same = [](const CalVector& a, const CalVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        auto sameQ = [](const CalQuaternion& a, const CalQuaternion& b) {
            return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
        };
        return std::memcmp(&record, &o.record, sizeof record) == 0 && same(offset, o.offset) &&
               sameQ(rotation, o.rotation) && sameQ(base, o.base);
    }
};

std::vector<NodeSnapshot> snapshot(AtomNode* root) {
    std::vector<NodeSnapshot> nodes;
    // The walk is pre-order, so comparing two snapshots also compares the number and order of
    // nodes, and entry 1 is the root's first child.
    walkPreOrder(
        root,
        [](AtomNode* n, void* c) {
            static_cast<std::vector<NodeSnapshot>*>(c)->push_back(
                {n->record, n->state.localOffset, n->state.localRotation, n->state.baseRotation});
        },
        &nodes);
    return nodes;
}

void expectDirection(const CalVector& offset, CalVector expected) {
    CalVector actual = offset;
    actual.normalize();
    // The expected vectors are written with rounded parts and are not quite of unit length, so
    // both sides are normalised. Only the direction is compared, not the link length.
    expected.normalize();
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

bool contains(const Events& events, const std::string& prefix) {
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Link orders

TEST_F(Editing, SaturatedCarbonsRefuseADoubleLinkAndNothingMoves) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    addMany(c1, H, 3);
    addMany(c2, H, 3);
    const auto before = snapshot(scene->root);
    events().clear();

    // Both carbons hold four bond units, one to each other and three to hydrogens. A double link
    // would need a fifth on both ends.
    setLinkOrder(scene, c2, 2);
    EXPECT_EQ(events(), Events{"onWarning 0"});
    EXPECT_TRUE(snapshot(scene->root) == before);

    // A triple link is refused the same way; through the command the refusal is silent.
    setLinkOrder(scene, c2, 3);
    send(f, "changelink", "1:2");
    // The list was not cleared in between, so exactly two entries show that the triple link added
    // its warning and the command added none.
    EXPECT_EQ(events(), (Events{"onWarning 0", "onWarning 0"}));
    EXPECT_TRUE(snapshot(scene->root) == before);
}

TEST_F(Editing, EtheneTakesItsDoubleLinkAndIsLaidOutTrigonal) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    addMany(c1, H, 2);
    addMany(c2, H, 2);
    events().clear();

    // Two hydrogens and the single link make three units on each carbon, so raising the link to 2
    // fills both at four. A triple link would need five, which is why it is refused further down.
    setLinkOrder(scene, c2, 2);
    EXPECT_EQ(events(), Events{"onLinkChanged 1 2"});
    EXPECT_EQ(c2->record.linkOrder, 2);
    EXPECT_EQ(c1->record.lonePairs, 0);
    EXPECT_EQ(c2->record.lonePairs, 0);
    // The root has three directions left (a trigonal plane), c2 two besides its link.
    expectDirection(c2->state.localOffset, {1, 0, 0});
    expectDirection(c1->children[1]->state.localOffset, {-0.5f, 0, 0.86f});
    expectDirection(c1->children[2]->state.localOffset, {-0.5f, 0, -0.86f});
    expectDirection(c2->children[0]->state.localOffset, {0.5f, 0, 0.86f});
    expectDirection(c2->children[1]->state.localOffset, {0.5f, 0, -0.86f});

    // No room for a triple link; back to single is always allowed.
    events().clear();
    setLinkOrder(scene, c2, 3);
    EXPECT_EQ(events(), Events{"onWarning 0"});
    setLinkOrder(scene, c2, 1);
    EXPECT_EQ(events(), (Events{"onWarning 0", "onLinkChanged 1 1"}));
    // With single links again the hydrogens leave the plane: the y part, 0 in the flat layout, is
    // now about 0.81 of the direction.
    expectDirection(c1->children[1]->state.localOffset, {-0.33f, 0.8084f, -0.47f});
}

TEST_F(Editing, LoweringAnOrderRecountsTheLonePairsOfBothEnds) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    setLinkOrder(scene, c2, 3);
    ASSERT_EQ(c2->record.linkOrder, 3);
    // A carbon keeps its lone pair up to two bond units and gives it up at three. The triple link
    // therefore takes it from both ends, and the return to one unit gives it back.
    EXPECT_EQ(c1->record.lonePairs, 0);
    EXPECT_EQ(c2->record.lonePairs, 0);
    setLinkOrder(scene, c2, 1);
    EXPECT_EQ(c2->record.linkOrder, 1);
    EXPECT_EQ(c1->record.lonePairs, 1);
    EXPECT_EQ(c2->record.lonePairs, 1);
}

TEST_F(Editing, FromNoLinkToSingleAsksOnlyTheChild) {
    // The parent carbon is full once the link to x counts; x itself has room.
    AtomNode* parent = add(nullptr, C);
    AtomNode* x = add(parent, C);
    // A link of order 0 uses no bond units, so the parent can still take four hydrogens. Restoring
    // the link then meets a parent with no capacity left.
    setLinkOrder(scene, x, 0);
    ASSERT_EQ(x->record.linkOrder, 0);
    addMany(parent, H, 4);
    ASSERT_EQ(remainingCapacity(parent), 0);
    events().clear();
    setLinkOrder(scene, x, 1);
    EXPECT_EQ(x->record.linkOrder, 1);
    EXPECT_FALSE(contains(events(), "onWarning"));

    // A child without room refuses even the single link.
    AtomNode* full = add(x, C);
    setLinkOrder(scene, full, 0);
    addMany(full, H, 4);
    // The same preparation with the full atom as the child end: its four hydrogens fit while the
    // link weighs nothing, and then nothing is left for the link itself.
    ASSERT_EQ(remainingCapacity(full), 0);
    events().clear();
    setLinkOrder(scene, full, 1);
    EXPECT_EQ(events(), Events{"onWarning 0"});
    EXPECT_EQ(full->record.linkOrder, 0);
}

TEST_F(Editing, NoLinkSurvivesTheNewLayoutOfItsNeighbourhood) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* x = add(c1, C);
    AtomNode* h = add(c1, H);
    AtomNode* o = add(c1, O);
    send(f, "changelink", "1:0");
    EXPECT_EQ(x->record.linkOrder, 0);
    // Re-laying out the parent's links for a sibling's change or deletion leaves it so.
    setLinkOrder(scene, o, 2);
    ASSERT_EQ(o->record.linkOrder, 2);
    EXPECT_EQ(x->record.linkOrder, 0);
    deleteAtom(scene, h);
    EXPECT_EQ(x->record.linkOrder, 0);
    // Looks only at the last event because the additions and the oxygen's link change are still in
    // the list. Before it went, the hydrogen was atom 2, after the carbon and x.
    EXPECT_EQ(events().back(), "onAtomDeleted 2");
}

TEST_F(Editing, OrdersOutsideTheKnownOnesAndTheRootAreLeftAlone) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    const auto before = snapshot(scene->root);
    events().clear();
    for (int order : {-1, 5, 7}) setLinkOrder(scene, c2, order);
    // The link order is stored on the child end, so for the root there is no link to change, and
    // the request passes without a warning.
    setLinkOrder(scene, c1, 2);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(snapshot(scene->root) == before);
    // Order 4 is accepted and weighs like a single link.
    setLinkOrder(scene, c2, 4);
    EXPECT_EQ(c2->record.linkOrder, 4);
}

TEST_F(Editing, LinkButtonsSetThePendingOrderAndApplyItToTheSelectedLink) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    EditSettings& settings = f.object->tracker.settings;

    // Without a selected link only the pending order changes.
    events().clear();
    send(f, "settroublink");
    EXPECT_EQ(settings.pendingLinkOrder, 3);
    EXPECT_EQ(c2->record.linkOrder, 1);
    EXPECT_TRUE(events().empty());

    // With one, the order is applied at once.
    c2->state.linkFlags |= NodeFlag::Selected;
    send(f, "settroublink");
    EXPECT_EQ(c2->record.linkOrder, 3);
    EXPECT_EQ(events(), Events{"onLinkChanged 1 3"});

    // "setnolink" removes no link: it only clears the pending order.
    send(f, "setnolink");
    EXPECT_EQ(settings.pendingLinkOrder, 0);
    EXPECT_EQ(c2->record.linkOrder, 3);

    send(f, "setsinglelink");
    EXPECT_EQ(settings.pendingLinkOrder, 1);
    EXPECT_EQ(c2->record.linkOrder, 1);
    send(f, "setdoublelink");
    EXPECT_EQ(settings.pendingLinkOrder, 2);
    EXPECT_EQ(c2->record.linkOrder, 2);
}

TEST_F(Editing, LinkButtonsActOnTheFirstSelectedLinkOnly) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    AtomNode* c3 = add(c2, C);
    c2->state.linkFlags |= NodeFlag::Selected;
    c3->state.linkFlags |= NodeFlag::Selected;
    send(f, "setdoublelink");
    // The walk meets c2 before c3, so its link takes the order. Both links had room for it, which
    // means valence is not what holds c3 back.
    EXPECT_EQ(c2->record.linkOrder, 2);
    EXPECT_EQ(c3->record.linkOrder, 1);
}

TEST_F(Editing, ChangelinkIsSilentDeselectsAndRestoresTheEditMode) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    AtomNode* h = add(c1, H);
    select(h);
    c2->state.linkFlags |= NodeFlag::Selected;
    h->state.material.Emissive = {0.5f, 0.4f, 0.0f, 1.0f};
    // Delete mode is set to show that the command, which changes the mode while it works, returns
    // to the one it found.
    scene->editMode = 2;
    events().clear();

    send(f, "changelink", "1:2");
    EXPECT_EQ(c2->record.linkOrder, 2);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(scene->editMode, 2);
    EXPECT_EQ(scene->selectedCount, 0);
    for (AtomNode* n : {c1, c2, h}) {
        EXPECT_EQ(n->state.atomFlags & (NodeFlag::Selected | NodeFlag::Current), 0);
        EXPECT_EQ(n->state.linkFlags & (NodeFlag::Selected | NodeFlag::Current), 0);
        EXPECT_EQ(n->state.material.Emissive.r, 0.0f);
        EXPECT_EQ(n->state.material.Emissive.a, 1.0f);
    }

    // An index that names no atom changes nothing.
    const auto before = snapshot(scene->root);
    send(f, "changelink", "9:1");
    send(f, "changelink", "0:2");  // the root has no link
    EXPECT_TRUE(snapshot(scene->root) == before);
    EXPECT_EQ(scene->editMode, 2);
}

struct RingChain {
    std::vector<AtomNode*> nodes;  // Start, Members, Last, Closure
    // front() and back() need a non-empty chain. ring() returns an empty one when no ring was
    // built, so check the size before calling these.
    AtomNode* start() const { return nodes.front(); }
    AtomNode* closure() const { return nodes.back(); }
};

TEST_F(Editing, AlternatingDoubleLinksFlattenASixRing) {
    RingChain r{ring(nullptr, 6)};
    ASSERT_EQ(r.nodes.size(), 7u);
    bool chair = false;
    // At least one offset must leave the plane by more than 0.1. Otherwise the flatness check at
    // the end would pass even if the double links changed no layout.
    for (std::size_t k = 1; k < 7; ++k) chair |= std::fabs(r.nodes[k]->state.localOffset.y) > 0.1f;
    ASSERT_TRUE(chair);
    // A node's link leads to the node before it, so 1, 3 and 5 stand for the links 0-1, 2-3 and
    // 4-5. Each atom takes part in exactly one double link and reaches three bond units.
    for (std::size_t k : {1u, 3u, 5u}) setLinkOrder(scene, r.nodes[k], 2);
    for (std::size_t k : {1u, 3u, 5u}) EXPECT_EQ(r.nodes[k]->record.linkOrder, 2);
    for (std::size_t k = 1; k < 7; ++k) EXPECT_NEAR(r.nodes[k]->state.localOffset.y, 0.0f, 1e-4f) << k;
}

TEST_F(Editing, TheClosingLinkIsCheckedAndCountedAtTheStart) {
    RingChain r{ring(nullptr, 6)};
    ASSERT_EQ(r.start()->record.lonePairs, 1);
    events().clear();
    // The closing link is stored on the Closure, although its far end is the Start. The room is
    // checked and the bond units are counted on the Start: one for the first ring link plus two
    // here makes three, so its lone pair goes.
    setLinkOrder(scene, r.closure(), 2);
    EXPECT_EQ(r.closure()->record.linkOrder, 2);
    EXPECT_EQ(events().front(), "onLinkChanged 6 2");
    // The Start gives up its lone pair for the closing double link, as the Last does.
    EXPECT_EQ(r.start()->record.lonePairs, 0);
    EXPECT_EQ(r.nodes[5]->record.lonePairs, 0);

    // A Start full of hydrogens has no room for a closing double link.
    AtomNode* start = r.start();
    // Back to single first, because the hydrogens need the room: two ring links and two hydrogens
    // fill the Start's four units, and the double link then lacks one.
    setLinkOrder(scene, r.closure(), 1);
    addOnRing(start, H);
    addOnRing(start, H);
    ASSERT_EQ(remainingCapacity(start), 0);
    events().clear();
    setLinkOrder(scene, r.closure(), 2);
    EXPECT_EQ(events(), Events{"onWarning 0"});
    EXPECT_EQ(r.closure()->record.linkOrder, 1);
}

// ---------------------------------------------------------------------------------------
// Deleting

TEST_F(Editing, DeletingTheRootEmptiesTheScene) {
    AtomNode* root = add(nullptr, C);
    addMany(add(root, C), H, 3);
    ASSERT_NE(AtomSphere(hostDevice(), root), nullptr);  // a mesh exists, so the leak check means something
    events().clear();
    scene->editMode = 2;
    deleteClick(scene, root);
    // Deleting the root sends an event of its own ahead of the ordinary deletion event, which
    // names index 0.
    EXPECT_EQ(events(), (Events{"delroot", "onAtomDeleted 0"}));
    EXPECT_EQ(scene->root, nullptr);
    EXPECT_EQ(scene->hovered, nullptr);
    // send() has no branch for this name, so it passes through the real dispatch, which reports
    // the empty scene with an event whose argument is null.
    send(f, "checkzeroatoms");
    EXPECT_EQ(events().back(), "onZerosAtoms <null>");
    // The next addition makes a new root.
    EXPECT_NE(add(nullptr, N), nullptr);
    EXPECT_EQ(scene->root->record.element, N);
}

TEST_F(Editing, DeleteatomIsSilentAndKeepsTheModeAndThePermission) {
    AtomNode* root = add(nullptr, C);
    AtomNode* h = add(root, H);
    add(root, H);
    select(h);
    scene->editMode = 0;
    // The permission governs clicks, not the host's command. With it off, the deletion below must
    // succeed and the permission must still read false afterwards.
    send(f, "atoms_deleting", "false");
    events().clear();

    send(f, "deleteatom", "1");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(nodeCount(scene->root), 2);
    EXPECT_EQ(scene->editMode, 0);
    EXPECT_FALSE(atomDeletingAllowed);
    EXPECT_EQ(scene->selectedCount, 0);

    // Two atoms are left, with indexes 0 and 1, so 7 finds nothing and the molecule stays as it
    // is.
    send(f, "deleteatom", "7");  // names no atom
    EXPECT_EQ(nodeCount(scene->root), 2);
    send(f, "deleteatom", "0");
    EXPECT_EQ(scene->root, nullptr);
    EXPECT_TRUE(events().empty());
}

TEST_F(Editing, DeletingAProtonFreesItsLonePair) {
    AtomNode* n = add(nullptr, N);
    addMany(n, H, 3);
    AtomNode* proton = add(n, Proton);
    ASSERT_NE(proton, nullptr);
    ASSERT_EQ(add(n, Proton), nullptr);  // one lone pair, one proton
    deleteAtom(scene, proton);
    // Unless this mark is cleared, the lone pair would still count as taken and the new proton at
    // the end would be refused.
    EXPECT_EQ(n->record.protonBound, 0);
    EXPECT_EQ(n->children.size(), 3u);
    EXPECT_NE(add(n, Proton), nullptr);
}

TEST_F(Editing, DeletingAHydrogenReplacesTheRestAndRecounts) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    AtomNode* h1 = add(c1, H);
    add(c1, H);
    // Three single links have cost the carbon its lone pair. Removing one hydrogen brings it back
    // to two units, and the pair must return.
    ASSERT_EQ(c1->record.lonePairs, 0);
    events().clear();
    deleteAtom(scene, h1);
    EXPECT_EQ(events(), Events{"onAtomDeleted 2"});
    EXPECT_EQ(c1->record.lonePairs, 1);  // two links leave the lone pair
    // The root's two remaining children are laid out again for its new direction count.
    EXPECT_EQ(c1->children.size(), 2u);
    EXPECT_EQ(c1->children[0], c2);
}

TEST_F(Editing, AnyAtomOfASubstituentRingTakesTheWholeRingWithIt) {
    AtomNode* root = add(nullptr, C);
    RingChain r{ring(root, 6)};
    ASSERT_EQ(r.nodes.size(), 7u);
    addMany(root, H, 2);
    addOnRing(r.nodes[2], H);
    addMany(addOnRing(r.nodes[3], C), H, 3);
    ASSERT_EQ(root->record.lonePairs, 0);
    // Read while the ring exists, because deletion frees the Start and the event must still carry
    // its old index.
    const int startIndex = index(r.start());
    events().clear();

    scene->editMode = 2;
    deleteClick(scene, r.nodes[4]);
    // The click was on the fifth node, yet the single event names the Start: the whole ring goes
    // as one subtree, along with the hydrogen and the methyl group hung on it.
    EXPECT_EQ(events(), Events{"onAtomDeleted " + std::to_string(startIndex)});
    EXPECT_EQ(nodeCount(scene->root), 3);  // the root and its two hydrogens
    for (AtomNode* child : root->children) EXPECT_EQ(child->record.element, H);
    // Two hydrogens are left, so the root drops from three units to two and has its lone pair
    // again.
    EXPECT_EQ(root->record.lonePairs, 1);
}

TEST_F(Editing, DeletingAFusedRingForgetsItsPartnerAndNothingElse) {
    RingChain a{ring(nullptr, 6)};
    AtomNode* t = a.nodes[2];
    AtomNode* u = a.nodes[3];
    RingChain b{ring(t, 6)};
    ASSERT_EQ(b.nodes.size(), 7u);
    // The second ring shares the link between t and u, and u remembers the second ring's Last as
    // its partner. The shared link gives u a third bond unit, hence no lone pair.
    ASSERT_EQ(u->fusedPartner, b.nodes[5]);
    ASSERT_EQ(u->record.lonePairs, 0);

    // A hydrogen elsewhere on the ring goes alone; the fused ring stays fused.
    AtomNode* h = addOnRing(a.nodes[4], H);
    ASSERT_NE(h, nullptr);
    deleteAtom(scene, h);
    EXPECT_EQ(u->fusedPartner, b.nodes[5]);

    // Any member removes the whole second ring, so u must drop its pointer to a node that is about
    // to be freed.
    deleteAtom(scene, b.nodes[3]);
    EXPECT_EQ(u->fusedPartner, nullptr);
    EXPECT_EQ(u->record.lonePairs, 1);  // the shared link no longer counts
    // The first ring with its Closure makes 7; the hydrogen added to it was deleted earlier.
    EXPECT_EQ(nodeCount(scene->root), 7);
}

TEST_F(Editing, DeleteModeDeletesEverySelectedSubtreeOnce) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* c1 = add(c0, C);
    AtomNode* c2 = add(c1, C);
    add(c2, H);
    add(c0, H);
    AtomNode* last = add(c0, H);
    for (AtomNode* n : {c1, c2, last}) select(n);
    events().clear();

    send(f, "delatomsmode");
    EXPECT_EQ(scene->editMode, 2);
    // c2 lies under c1, so it goes with it and gets no event of its own. The last hydrogen began
    // as index 5, but after c1's three nodes are gone it is index 2 when its turn comes.
    EXPECT_EQ(events(), (Events{"onAtomDeleted 1", "onAtomDeleted 2"}));
    EXPECT_EQ(nodeCount(scene->root), 2);
    EXPECT_EQ(scene->selectedCount, 0);

    // Nothing selected: only the mode.
    scene->editMode = 0;
    events().clear();
    send(f, "delatomsmode");
    EXPECT_EQ(scene->editMode, 2);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(nodeCount(scene->root), 2);
}

TEST_F(Editing, DeletionDropsTheSceneReferencesIntoTheSubtree) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* c1 = add(c0, C);
    AtomNode* c2 = add(c1, C);
    AtomNode* h = add(c0, H);
    select(c2);
    select(h);
    // The pivot lies deeper in the deleted subtree, while the hovered atom is its top. Both
    // pointers would dangle if deletion cleared references to the clicked atom alone.
    scene->pivot = c2;
    scene->hovered = c1;
    deleteClick(scene, c1);
    EXPECT_EQ(scene->pivot, nullptr);
    EXPECT_EQ(scene->hovered, nullptr);
    // The count falls by the selected atoms that were deleted, here c2, and is not simply reset.
    EXPECT_EQ(scene->selectedCount, 1);  // h is still selected

    scene->pivot = h;
    deleteClick(scene, add(c0, H));
    // Deleting a sibling must leave the pivot alone, since the atom it points to still exists.
    EXPECT_EQ(scene->pivot, h);
}

TEST_F(Editing, ClickPermissions) {
    AtomNode* c1 = add(nullptr, C);
    AtomNode* c2 = add(c1, C);
    setLinkOrder(scene, c2, 3);
    const auto tripleState = snapshot(scene->root);
    scene->editMode = 2;

    // The link is under the pointer.
    c2->state.linkFlags |= NodeFlag::Current;
    send(f, "links_deleting", "false");
    events().clear();
    deleteClick(scene, c2);
    EXPECT_EQ(events(), Events{"onWarning 5"});
    EXPECT_EQ(c2->record.linkOrder, 3);

    send(f, "links_deleting", "maybe");
    EXPECT_FALSE(linkDeletingAllowed);
    send(f, "links_deleting", "true");
    events().clear();
    deleteClick(scene, c2);
    EXPECT_EQ(events(), Events{"onLinkChanged 1 1"});
    EXPECT_EQ(c2->record.linkOrder, 1);
    // Only the multiplicity goes: no recount, no new layout.
    auto after = snapshot(scene->root);
    ASSERT_EQ(after.size(), tripleState.size());
    // Puts the old order back into the copy, so the comparison proves that the order is the sole
    // difference. Unlike setLinkOrder, the click leaves the lone pairs at 0 and the layout as the
    // triple link had it.
    after[1].record.linkOrder = 3;
    EXPECT_TRUE(after == tripleState);

    // A link without an order stays as it is.
    setLinkOrder(scene, c2, 0);
    c2->state.linkFlags |= NodeFlag::Current;
    events().clear();
    deleteClick(scene, c2);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(c2->record.linkOrder, 0);

    // The atom is under the pointer.
    c2->state.linkFlags &= ~NodeFlag::Current;
    send(f, "atoms_deleting", "false");
    send(f, "atoms_deleting", "yes");
    EXPECT_FALSE(atomDeletingAllowed);
    deleteClick(scene, c2);
    EXPECT_EQ(events(), Events{"onWarning 4"});
    EXPECT_EQ(nodeCount(scene->root), 2);
    send(f, "atoms_deleting", "true");
    send(f, "atoms_deleting", "");
    EXPECT_TRUE(atomDeletingAllowed);
    // With the flag off the link and the permission on again, the same click now removes the atom,
    // although its link has order 0.
    deleteClick(scene, c2);
    EXPECT_EQ(nodeCount(scene->root), 1);
}

TEST_F(Editing, RemoveSubtreeKeepsTheOrderOfTheOthers) {
    AtomNode* root = add(nullptr, C);
    AtomNode* a = add(root, H);
    AtomNode* b = add(root, C);
    addMany(b, H, 3);
    AtomNode* c = add(root, H);
    // b leaves together with its hydrogens, and the list closes up without changing the order of
    // the rest. Indexes and drawing positions depend on that order.
    removeSubtree(root, b);
    EXPECT_EQ(root->children, (std::vector<AtomNode*>{a, c}));
    // Not a child of this parent: nothing happens.
    removeSubtree(a, c);
    EXPECT_EQ(root->children.size(), 2u);
    EXPECT_EQ(c->parent, root);
}

// ---------------------------------------------------------------------------------------
// Charges

TEST(ChargeStep, StaysWithinFive) {
    struct Case {
        int mode, before, after;
    };
    // A charge from a file beyond the limits only moves back toward them.
    const Case cases[] = {{2, 5, 5}, {2, 0, 1}, {2, 4, 5}, {1, -5, -5}, {1, 0, -1}, {1, 7, 6}, {2, 7, 7}, {2, -7, -6}};
    for (const Case& c : cases) {
        AtomNode atom;
        atom.record.charge = c.before;
        stepCharge(&atom, c.mode);
        EXPECT_EQ(atom.record.charge, c.after) << c.mode << " " << c.before;
    }
}

TEST_F(Editing, EverySelectedAtomChangesItsChargeOnce) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* c1 = add(c0, C);
    AtomNode* h = add(c1, H);
    AtomNode* other = add(c0, H);
    // At the upper limit, so the plus step must leave it alone while the other two selected atoms
    // still change.
    c0->record.charge = 5;
    for (AtomNode* n : {c0, c1, h}) select(n);

    send(f, "setpluscharge");
    EXPECT_EQ(f.object->tracker.settings.chargeMode, 2);
    EXPECT_EQ(c0->record.charge, 5);
    EXPECT_EQ(c1->record.charge, 1);
    // h lies below two other selected atoms. A walk that handled every selected subtree in full
    // would charge it several times.
    EXPECT_EQ(h->record.charge, 1);
    EXPECT_EQ(other->record.charge, 0);
    EXPECT_EQ(scene->selectedCount, 3);
    for (AtomNode* n : {c0, c1, h}) {
        EXPECT_TRUE(n->state.atomFlags & NodeFlag::Selected);
        // The marks that stop an atom from being stepped twice must be cleared afterwards, or the
        // minus step below would pass these atoms over.
        EXPECT_EQ(n->visited, 0);
    }
    send(f, "setminuscharge");
    EXPECT_EQ(c0->record.charge, 4);
    EXPECT_EQ(c1->record.charge, 0);
}

TEST_F(Editing, ChargeModeWithNothingSelectedOnlySetsTheMode) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* h = add(c0, H);
    events().clear();
    send(f, "setminuscharge");
    EXPECT_EQ(f.object->tracker.settings.chargeMode, 1);
    EXPECT_EQ(c0->record.charge, 0);
    EXPECT_EQ(h->record.charge, 0);
    EXPECT_TRUE(events().empty());
    setChargeMode(scene, 0);
    EXPECT_EQ(f.object->tracker.settings.chargeMode, 0);
}

// ---------------------------------------------------------------------------------------
// Element change

TEST_F(Editing, OxygenNeedsAtMostTwoLinks) {
    // Four links: refused silently, only deselected.
    AtomNode* methane = add(nullptr, C);
    addMany(methane, H, 4);
    select(methane);
    scene->editMode = 0;
    methane->state.material.Emissive = {0.5f, 0.4f, 0.0f, 1.0f};
    events().clear();
    send(f, "uselect", "7");
    EXPECT_EQ(methane->record.element, C);
    // The refusal leaves exactly the initial flags, so the atom loses its selection even though
    // its element did not change.
    EXPECT_EQ(methane->state.atomFlags, NodeFlag::Initial);
    EXPECT_EQ(methane->state.material.Emissive.r, 0.0f);
    EXPECT_EQ(scene->selectedCount, 0);
    EXPECT_FALSE(contains(events(), "onWarning"));

    // Two links: an oxygen with two lone pairs.
    deleteAtomCommand(scene, 0);
    AtomNode* c0 = add(nullptr, C);
    AtomNode* middle = add(c0, C);
    add(middle, C);
    select(middle);
    events().clear();
    // The fraction is dropped when the argument is read, so this asks for code 7. The middle
    // carbon has two links, one to its parent and one to its child, which is just what oxygen can
    // carry.
    send(f, "uselect", "7.9");
    EXPECT_EQ(middle->record.element, O);
    EXPECT_EQ(middle->record.lonePairs, 2);
    EXPECT_EQ(middle->record.minLonePairs, 2);
    EXPECT_EQ(middle->record.maxLonePairs, 2);
    EXPECT_EQ(middle->record.unpairedElectrons, 2);
    EXPECT_FLOAT_EQ(middle->record.electronegativity, 3.44f);
    EXPECT_DOUBLE_EQ(middle->state.size, 2.2);
    EXPECT_FLOAT_EQ(middle->state.material.Diffuse.r, 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(middle->state.material.Diffuse.g, 0.0f);
    EXPECT_NE(AtomSphere(hostDevice(), middle), nullptr);
    EXPECT_EQ(middle->state.atomFlags, NodeFlag::Initial);
    // Its own link and the link to its first child are rebuilt.
    EXPECT_EQ(events(), (Events{"onLinkChanged 1 1", "onLinkChanged 2 1"}));
}

TEST_F(Editing, NitrogenOnARingStartRecoloursTheClosure) {
    RingChain r{ring(nullptr, 6)};
    ASSERT_EQ(r.nodes.size(), 7u);
    select(r.start());
    scene->editMode = 0;
    send(f, "uselect", "6");
    EXPECT_EQ(r.start()->record.element, N);
    // The new element's values overwrite much of the record, so the ring size and role have to
    // survive it, or the ring would fall apart for later edits.
    EXPECT_EQ(r.start()->record.ringSize, 6);
    EXPECT_EQ(r.start()->state.ringRole, RingRole::Start);
    EXPECT_EQ(r.start()->record.lonePairs, 1);
    // The Closure is drawn where the Start stands, so it takes over the Start's new size and
    // colour. Without that, the old carbon would still show at that place.
    EXPECT_DOUBLE_EQ(r.closure()->state.size, 2.26);
    EXPECT_FLOAT_EQ(r.closure()->state.material.Diffuse.r, 142.0f / 255.0f);
    EXPECT_FLOAT_EQ(r.closure()->state.material.Diffuse.b, 1.0f);
    EXPECT_EQ(r.closure()->record.element, C);  // the Closure is no atom of its own
    EXPECT_EQ(scene->selectedCount, 0);
}

TEST_F(Editing, UnsupportedElementsAndOtherModesChangeNothing) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* c1 = add(c0, C);
    select(c1);
    const auto before = snapshot(scene->root);
    events().clear();

    scene->editMode = 0;
    send(f, "uselect", "9");
    send(f, "uselect", "8");
    scene->editMode = 1;
    // Code 7 is supported, so here the add mode is what stops the change. The selection survives
    // in all three attempts, in contrast to a refusal for too many links, which deselects.
    send(f, "uselect", "7");
    EXPECT_TRUE(snapshot(scene->root) == before);
    EXPECT_TRUE(c1->state.atomFlags & NodeFlag::Selected);
    EXPECT_EQ(scene->selectedCount, 1);
    EXPECT_TRUE(events().empty());

    // Nothing selected in select mode: nothing either.
    scene->editMode = 0;
    // Drops the selection, so the null atom that send() passes on has nothing to stand for,
    // although the mode and the code are now both valid.
    clearHighlights(scene);
    send(f, "uselect", "7");
    EXPECT_TRUE(snapshot(scene->root) == before);
    EXPECT_TRUE(events().empty());
}

TEST_F(Editing, AnExplicitAtomChangesInAnyMode) {
    AtomNode* c0 = add(nullptr, C);
    AtomNode* c1 = add(c0, C);
    AtomNode* other = add(c0, H);
    select(other);
    scene->editMode = 1;
    // Naming the atom bypasses both the mode check and the selection. The selected hydrogen
    // therefore keeps its element and stays counted.
    changeElement(scene, 43, c1);
    EXPECT_EQ(c1->record.element, 43);
    EXPECT_EQ(other->record.element, H);
    EXPECT_EQ(scene->selectedCount, 1);  // the other selection stays counted
}

TEST_F(Editing, ChangedAtomsKeepConsistentBookkeeping) {
    scene->editMode = 0;

    // A nitrogen with three links as carbon: no lone pair left over.
    AtomNode* n = add(nullptr, N);
    addMany(n, H, 3);
    select(n);
    changeElement(scene, C, nullptr);
    EXPECT_EQ(n->record.element, C);
    // Three links as a carbon cost it the lone pair that the nitrogen had, and leave 4 - 3 = 1
    // unit free.
    EXPECT_EQ(n->record.lonePairs, 0);
    EXPECT_EQ(remainingCapacity(n), 1);

    // A hydrogen as carbon measures its links as a p-block atom.
    AtomNode* h = n->children[0];
    select(h);
    changeElement(scene, C, nullptr);
    EXPECT_EQ(h->record.element, C);
    // The block takes part in working out link lengths, so keeping the hydrogen's value would give
    // the new carbon wrong distances to its neighbours.
    EXPECT_EQ(h->record.orbitalBlock, 1);

    // A proton stays one: as a linked atom it would overload its parent.
    deleteAtomCommand(scene, 0);
    AtomNode* ammonium = add(nullptr, N);
    addMany(ammonium, H, 3);
    AtomNode* proton = add(ammonium, Proton);
    ASSERT_NE(proton, nullptr);
    select(proton);
    changeElement(scene, C, nullptr);
    // The proton sits on the nitrogen's lone pair and uses none of its bond units. As a carbon it
    // would need one, and the three hydrogens have taken them all.
    EXPECT_EQ(proton->record.element, Proton);
    EXPECT_EQ(proton->state.atomFlags, NodeFlag::Initial);
    EXPECT_EQ(ammonium->record.protonBound, 1);
    // The nitrogen itself may become a carbon; its proton keeps its lone pair.
    select(ammonium);
    changeElement(scene, C, nullptr);
    EXPECT_EQ(ammonium->record.element, C);
    EXPECT_EQ(ammonium->record.protonBound, 1);

    // Valence options of the old element no longer decide the capacity.
    deleteAtomCommand(scene, 0);
    AtomNode* vanadium = add(nullptr, V);
    addMany(vanadium, H, 2);
    ASSERT_FALSE(vanadium->valenceOptions.empty());
    select(vanadium);
    changeElement(scene, C, nullptr);
    EXPECT_EQ(vanadium->record.element, C);
    EXPECT_TRUE(vanadium->valenceOptions.empty());
    // Two hydrogens leave a carbon 4 - 2 = 2 units. This holds only if the capacity is worked out
    // from the carbon's own record, with the vanadium's list of options emptied.
    EXPECT_EQ(remainingCapacity(vanadium), 2);
}

}  // namespace
