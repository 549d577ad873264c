// Adding atoms: the valence rules on the parent, the events in their order, the "addatom"
// command with its highlight clearing and event gate, and refused element codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/AddAtom.h"
#include "edit/AddAtomCommand.h"
#include "model/AtomNode.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/RingRole.h"
#include "model/TreeWalk.h"
#include "render/AtomSphere.h"
#include "render/SceneResources.h"
#include "tests/plugin/PluginFixture.h"

namespace {

// Exercises atom addition on a live plug-in object and checks the tree, the atom records and the
// events sent to the host. A test makes an Adding fixture, grows a molecule through addAtom,
// addToAtom or the "addatom" command, and compares what changed. Events pile up in the fixture's
// sink until take() empties it, so a test that wants the events of one call takes the earlier ones
// first. Direct calls report to the host, while the command runs with its events held back. The
// sphere tests count shared meshes relative to a starting value, because that count is not tied to
// one scene.
constexpr int H = 0;
constexpr int Proton = 1;
constexpr int C = 5;
constexpr int N = 6;
constexpr int O = 7;
constexpr int S = 15;
constexpr int V = 21;

using Events = std::vector<std::string>;

// A real plug-in object whose scene is driven directly, with its events recorded.
struct Adding : PluginFixture {
    MoleculeScene* scene() { return object->scene; }
    // A null result means the addition was refused. The refusal tests and the loop that fills
    // sulphur depend on it.
    AtomNode* add(AtomNode* parent, int element) { return addAtom(scene(), parent, element, false); }
    IDirect3DDevice8* device() { return get_irenderer()->get_device(); }
    // Hands over the events gathered since the last call and empties the sink. The comparisons are
    // exact lists, so events left over from set-up would make the next one fail.
    Events take() {
        Events taken = sink.events;
        sink.events.clear();
        return taken;
    }
};

int countAtoms(MoleculeScene* scene) {
    int count = 0;
    // The lambda captures nothing, so the counter reaches it through the context pointer. The
    // count is of tree nodes, which means a ring's closing node is included.
    walkPreOrder(scene->root, [](AtomNode*, void* context) { ++*static_cast<int*>(context); }, &count);
    return count;
}

// Compares the whole record as bytes, so a refused edit that touched even one field shows up, and
// a field added to AtomRecord later is covered without a change here.
bool sameRecord(const AtomRecord& a, const AtomRecord& b) { return std::memcmp(&a, &b, sizeof(AtomRecord)) == 0; }

// The sphere the drawing holds for the atom, without making one.
ID3DXMesh* sphereOf(const AtomNode* atom) {
    // find only looks the atom up, whereas AtomSphere makes a missing sphere. Going through
    // AtomSphere here would hide whether an edit had made a mesh.
    const AtomMeshSet* meshes = ResourcesOf(atom->scene)->atoms.find(atom);
    return meshes ? meshes->sphere : nullptr;
}

}  // namespace

TEST(AddAtom, RootThenChildrenWithTheirEventsInOrder) {
    Adding fx;
    AtomNode* root = fx.add(nullptr, C);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(fx.scene()->root, root);
    EXPECT_EQ(root->depth, 1);
    EXPECT_EQ(fx.take(), (Events{"onRootAdded 5"}));

    AtomNode* first = fx.add(root, C);
    // The numbers are the new atom's index and link order, then the parent's index and the new
    // element. Here the carbon becomes atom 1 with a single link, and it was added to atom 0 with
    // code 5.
    EXPECT_EQ(fx.take(), (Events{"onLinkChanged 1 1", "onAtomAdded 0 5"}));
    AtomNode* hydrogen = fx.add(first, H);
    // Siblings re-placed around the parent keep their order, so only the new link reports.
    AtomNode* second = fx.add(root, O);
    EXPECT_EQ(fx.take(), (Events{"onLinkChanged 2 1", "onAtomAdded 1 0", "onLinkChanged 3 1", "onAtomAdded 0 7"}));

    EXPECT_EQ(first->parent, root);
    EXPECT_EQ(hydrogen->depth, 3);
    // Indexes follow a pre-order walk: root 0, first 1, its hydrogen 2, then second 3. A subtree
    // is numbered before the next sibling.
    EXPECT_EQ(second->state.index, 3);
    EXPECT_EQ(hydrogen->scene, fx.scene());
    EXPECT_EQ(sphereOf(hydrogen), nullptr) << "an edit makes no mesh";
    EXPECT_NE(AtomSphere(fx.device(), hydrogen), nullptr) << "every new atom can be given its sphere";
    EXPECT_NEAR(hydrogen->state.localOffset.length(), 6.0f, 1e-5f) << "placed at its link length";
}

TEST(AddAtom, OxygenRefusesAThirdLink) {
    Adding fx;
    AtomNode* oxygen = fx.add(nullptr, O);
    fx.add(oxygen, H);
    fx.add(oxygen, H);
    // A copy, not a reference: the record is compared with itself after the refused call, so the
    // old values must be kept apart.
    const AtomRecord before = oxygen->record;
    fx.take();

    EXPECT_EQ(fx.add(oxygen, H), nullptr);
    EXPECT_EQ(fx.take(), (Events{"onWarning 0"}));
    EXPECT_TRUE(sameRecord(oxygen->record, before));
    EXPECT_EQ(oxygen->children.size(), 2u);
    EXPECT_EQ(countAtoms(fx.scene()), 3);
}

TEST(AddAtom, CarbonGivesUpItsLonePairForTheThirdBondUnit) {
    Adding fx;
    AtomNode* root = fx.add(nullptr, C);
    AtomNode* carbon = fx.add(root, C);
    EXPECT_EQ(carbon->record.lonePairs, 1);
    fx.add(carbon, H);  // two bond units
    EXPECT_EQ(carbon->record.lonePairs, 1);
    fx.add(carbon, H);  // three
    EXPECT_EQ(carbon->record.lonePairs, 0);
    // The link to the root counts as one unit, so three hydrogens bring the carbon to four. That
    // is why it ends with three children rather than four.
    fx.add(carbon, H);  // four
    EXPECT_EQ(fx.add(carbon, H), nullptr) << "a fifth is refused";
    EXPECT_EQ(carbon->children.size(), 3u);
}

TEST(AddAtom, ProtonsTakeALonePair) {
    Adding fx;
    AtomNode* nitrogen = fx.add(nullptr, N);
    // Three hydrogens use up the nitrogen's ordinary links but leave its lone pair, so the proton
    // below can bind only through that pair.
    for (int i = 0; i < 3; ++i) fx.add(nitrogen, H);
    fx.take();

    AtomNode* proton = fx.add(nitrogen, Proton);
    ASSERT_NE(proton, nullptr);
    EXPECT_EQ(proton->record.isProton, 1);
    EXPECT_EQ(nitrogen->record.protonBound, 1);
    EXPECT_EQ(nitrogen->record.lonePairs, 1) << "the pair holds the proton";
    EXPECT_EQ(fx.take(), (Events{"onLinkChanged 4 1", "onAtomAdded 0 1"}));

    // The single pair is already taken, so a second proton is refused with a warning even though
    // lonePairs still reads 1. The protonBound count is what tells the two states apart.
    EXPECT_EQ(fx.add(nitrogen, Proton), nullptr);
    EXPECT_EQ(fx.take(), (Events{"onWarning 0"}));

    // Without a lone pair there is nothing to hold a proton.
    EXPECT_EQ(fx.add(nitrogen, H), nullptr) << "nitrogen is full";
    AtomNode* hydrogen = nitrogen->children[0];
    EXPECT_EQ(fx.add(hydrogen, Proton), nullptr);
}

// A proton keeps its lone pair: sulphur, which may give up both, then stops one short.
TEST(AddAtom, AProtonsLonePairIsNotGivenUp) {
    for (bool withProton : {false, true}) {
        Adding fx;
        AtomNode* sulphur = fx.add(nullptr, S);
        if (withProton) {
            ASSERT_NE(fx.add(sulphur, Proton), nullptr);
        }
        int links = 0;
        while (fx.add(sulphur, H)) ++links;
        EXPECT_EQ(links, withProton ? 4 : 6);
        EXPECT_EQ(sulphur->record.lonePairs, withProton ? 1 : 0);
    }
}

TEST(AddAtom, VanadiumMovesThroughItsValenceOptions) {
    Adding fx;
    AtomNode* vanadium = fx.add(nullptr, V);
    EXPECT_EQ(vanadium->record.unpairedElectrons, 2) << "the first option from the start";
    // The valence after each added hydrogen. Two links fit the first option, the third needs 3,
    // and the fourth skips to 5 because no option of 4 lies between. The fifth fills 5, so a sixth
    // has nowhere to go.
    const int expected[] = {2, 2, 3, 5, 5};
    for (int valence : expected) {
        ASSERT_NE(fx.add(vanadium, H), nullptr);
        EXPECT_EQ(vanadium->record.unpairedElectrons, valence);
    }
    fx.take();
    EXPECT_EQ(fx.add(vanadium, H), nullptr);
    EXPECT_EQ(fx.take(), (Events{"onWarning 0"}));
    EXPECT_EQ(vanadium->record.unpairedElectrons, 5);
    EXPECT_EQ(vanadium->children.size(), 5u);
}

// Codes outside the table create nothing and say nothing, on an atom or as the root.
TEST(AddAtom, UnknownElementCodesAreRefusedSilently) {
    // One code just past 43, which the element change test accepts, one negative and one far
    // outside. A fresh fixture for each keeps an earlier case from supplying the root.
    for (int element : {44, -7, 1000}) {
        Adding fx;
        EXPECT_EQ(fx.add(nullptr, element), nullptr);
        EXPECT_EQ(fx.scene()->root, nullptr);
        AtomNode* root = fx.add(nullptr, C);
        const AtomRecord before = root->record;
        fx.take();
        EXPECT_EQ(fx.add(root, element), nullptr) << element;
        EXPECT_TRUE(fx.take().empty());
        EXPECT_TRUE(sameRecord(root->record, before));
        EXPECT_TRUE(root->children.empty());

        const std::string code = std::to_string(element);
        // Widening the text character by character is enough because a number in decimal holds
        // only digits and a minus sign.
        fx.command(u"addatom", u"0:" + std::u16string(code.begin(), code.end()));
        EXPECT_EQ(countAtoms(fx.scene()), 1);
    }
}

TEST(AddAtom, ASecondRootIsNotMade) {
    Adding fx;
    AtomNode* root = fx.add(nullptr, C);
    fx.take();
    // A null parent asks for a root. With one already present the call returns null without a
    // warning, unlike a refusal for lack of valence.
    EXPECT_EQ(fx.add(nullptr, O), nullptr);
    EXPECT_EQ(fx.scene()->root, root);
    EXPECT_TRUE(fx.take().empty());
}

TEST(AddToAtom, FitsTheCameraAndConsumesTheRingSetting) {
    Adding fx;
    EditSettings& settings = fx.object->tracker.settings;
    MoleculeScene* scene = fx.scene();

    addToAtom(scene, nullptr, C);
    ASSERT_NE(scene->root, nullptr);
    EXPECT_EQ(scene->fitFlags, 1) << "a new root asks for no fit";

    addToAtom(scene, scene->root, H);
    EXPECT_EQ(scene->root->children.size(), 1u);
    EXPECT_EQ(scene->fitFlags, 6);

    // A negative code adds nothing but still fits and clears the ring setting.
    scene->fitFlags = 0;
    settings.ringSize = 5;
    addToAtom(scene, scene->root, -1);
    EXPECT_EQ(scene->fitFlags, 6);
    EXPECT_EQ(settings.ringSize, 0);
    EXPECT_EQ(countAtoms(scene), 2);

    // Without a target only an empty molecule grows; the ring setting stays for later.
    settings.ringSize = 4;
    scene->fitFlags = 0;
    // This path returns before the fit and before the ring setting is consumed, so both keep the
    // values set just above. Compare the negative code, which does have a target and resets both.
    addToAtom(scene, nullptr, C);
    EXPECT_EQ(countAtoms(scene), 2);
    EXPECT_EQ(settings.ringSize, 4);
    EXPECT_EQ(scene->fitFlags, 0);

    // In the wire frame a target is treated as none.
    settings.ringSize = 0;
    // The target here is a carbon with one link and so has room. The unchanged count therefore
    // comes from the view style and not from valence.
    scene->viewStyle = 1;
    addToAtom(scene, scene->root, H);
    EXPECT_EQ(countAtoms(scene), 2);
}

TEST(AddAtomCommand, MinusOneAddsARootOnlyToAnEmptyMolecule) {
    Adding fx;
    fx.command(u"addatom", u"-1:5");
    ASSERT_NE(fx.scene()->root, nullptr);
    EXPECT_EQ(fx.scene()->root->record.element, C);
    EXPECT_TRUE(fx.take().empty()) << "the host hears nothing of its own request";
    // The gate is global, so it must be open again once the command returns; otherwise later edits
    // by the user would go unreported.
    EXPECT_TRUE(eventGate);

    fx.command(u"addatom", u"-1:5");
    EXPECT_EQ(countAtoms(fx.scene()), 1);
    EXPECT_TRUE(fx.take().empty());
}

TEST(AddAtomCommand, AddsToTheIndexedAtomSilently) {
    Adding fx;
    fx.command(u"addatom", u"-1:5");
    // Atom 0 is the root, so this carbon becomes atom 1, and the next command hangs a hydrogen on
    // it. With index 9 matching nothing, three atoms remain.
    fx.command(u"addatom", u"0:5");
    fx.command(u"addatom", u"1:0");
    fx.command(u"addatom", u"9:0");  // no such atom
    AtomNode* root = fx.scene()->root;
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0]->children.size(), 1u);
    EXPECT_EQ(countAtoms(fx.scene()), 3);
    EXPECT_TRUE(fx.take().empty());
    EXPECT_TRUE(eventGate);
    // The same edits outside the command do report.
    fx.add(root, H);
    // One link event and one atom event. This shows that the sink was listening all along, so the
    // empty list above was due to the closed gate.
    EXPECT_EQ(fx.take().size(), 2u);
}

// "addatom" 0:0 on a carbon root: every highlight goes before the addition (the scene seen
// from inside it shows no selection) and after it (nothing left marked).
TEST(AddAtomCommand, ClearsEveryHighlightBeforeAndAfter) {
    Adding fx;
    MoleculeScene* scene = fx.scene();
    AtomNode* root = fx.add(nullptr, C);
    AtomNode* other = fx.add(root, O);
    for (AtomNode* atom : {root, other}) {
        atom->state.atomFlags |= NodeFlag::Selected | NodeFlag::Current;
        atom->state.linkFlags |= NodeFlag::Selected | NodeFlag::Current;
        atom->state.material.Emissive = {127 / 255.0f, 102 / 255.0f, 0.0f, 1.0f};
    }
    // The marks were set by hand, so the counter has to be set by hand too. The edit mode and view
    // style below differ from those the command switches to, which makes both the switch and the
    // return visible.
    scene->selectedCount = 2;
    scene->editMode = 0;
    scene->viewStyle = 1;

    // Seen from inside: the sink answers while the edit is running.
    struct Inside : ieventsink {
        MoleculeScene* scene = nullptr;
        // Starting at -1 makes the test fail if onAtomAdded does not arrive, since no expectation
        // below accepts that value.
        int selectedSeen = -1;
        int tintedSeen = -1;
        int editModeSeen = -1;
        int viewStyleSeen = -1;
        bool query_interface(const InterfaceId&, void**) override { return false; }
        void post_event(const char* name, const char*, va_list) override {
            // Other events, such as the link event that comes first, are passed over, so the
            // values are read once the new atom is in the tree.
            if (std::string(name) != "onAtomAdded") return;
            selectedSeen = scene->selectedCount;
            tintedSeen = 0;
            walkPreOrder(scene->root, [](AtomNode* a, void* c) {
                if (a->state.material.Emissive.r != 0.0f || (a->state.atomFlags & NodeFlag::Selected) ||
                    (a->state.linkFlags & (NodeFlag::Selected | NodeFlag::Current)))
                    ++*static_cast<int*>(c);
            }, &tintedSeen);
            editModeSeen = scene->editMode;
            viewStyleSeen = scene->viewStyle;
        }
    } inside;
    inside.scene = scene;
    fx.object->eventSink = &inside;
    addAtomCommand(scene, 0, H);  // directly, so the events reach the sink
    // inside is destroyed before fx, so the object must get the fixture's sink back first.
    // Otherwise it would keep a pointer to a dead local.
    fx.object->eventSink = &fx.sink;

    EXPECT_EQ(inside.selectedSeen, 0);
    EXPECT_EQ(inside.tintedSeen, 0);
    EXPECT_EQ(inside.editModeSeen, 1) << "runs in add mode";
    EXPECT_EQ(inside.viewStyleSeen, 2) << "and in balls and sticks instead of the wire frame";

    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[1]->record.element, H);
    int marked = 0;
    walkPreOrder(scene->root, [](AtomNode* a, void* c) {
        const D3DCOLORVALUE& e = a->state.material.Emissive;
        // Stricter than the check made from inside: the tint must be opaque black and both flag
        // words must equal Initial exactly, for the new hydrogen as well as the two older atoms.
        const bool clear = e.r == 0.0f && e.g == 0.0f && e.b == 0.0f && e.a == 1.0f &&
                           a->state.atomFlags == NodeFlag::Initial && a->state.linkFlags == NodeFlag::Initial;
        if (!clear) ++*static_cast<int*>(c);
    }, &marked);
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(scene->selectedCount, 0);
    EXPECT_EQ(scene->editMode, 0);
    EXPECT_EQ(scene->viewStyle, 1);
}

TEST(Highlights, ClearKeepsOtherFlagBits) {
    Adding fx;
    AtomNode* root = fx.add(nullptr, C);
    root->state.atomFlags = NodeFlag::Initial | NodeFlag::Selected | NodeFlag::Current | NodeFlag::DeleteMark;
    root->state.linkFlags = NodeFlag::Selected;
    // The number matches no count of marks in the scene, so reaching zero shows that the counter
    // is reset and not lowered once per cleared mark.
    fx.scene()->selectedCount = 3;
    clearHighlights(fx.scene());
    EXPECT_EQ(root->state.atomFlags, NodeFlag::Initial | NodeFlag::DeleteMark);
    EXPECT_EQ(root->state.linkFlags, 0);
    EXPECT_EQ(root->state.material.Emissive.a, 1.0f);
    EXPECT_EQ(fx.scene()->selectedCount, 0);
}

TEST(AtomSphere, AtomsOfOneSizeShareOneMeshUntilTheLastGoes) {
    // Other scenes in the same process may hold spheres, so the expectations below are differences
    // from this value.
    const std::size_t before = sharedSphereCount();
    {
        Adding fx;
        AtomNode* root = fx.add(nullptr, C);
        AtomNode* carbon = fx.add(root, C);
        AtomNode* hydrogen = fx.add(root, H);
        ASSERT_NE(hydrogen, nullptr);
        for (AtomNode* atom : {root, carbon, hydrogen}) AtomSphere(fx.device(), atom);  // as the frame does
        EXPECT_EQ(sharedSphereCount(), before + 2) << "one mesh for both carbons, one for the hydrogen";
        EXPECT_NE(sphereOf(root), sphereOf(carbon)) << "each atom holds its own handle";
        EXPECT_EQ(sphereOf(carbon)->GetNumFaces(), sphereOf(root)->GetNumFaces());

        // A handle released with its atom leaves the others' mesh alone; the last one frees it.
        CreateAtomSphere(nullptr, hydrogen);
        EXPECT_EQ(sharedSphereCount(), before + 1);
        CreateAtomSphere(nullptr, carbon);
        EXPECT_EQ(sharedSphereCount(), before + 1);
        // 36 slices on each of the 35 rings between the poles, plus the two poles, make 1262
        // vertices.
        EXPECT_EQ(sphereOf(root)->GetNumVertices(), 36u * 35u + 2u);
        CreateAtomSphere(fx.device(), hydrogen);
        EXPECT_EQ(sharedSphereCount(), before + 2) << "a size no atom holds any more is made anew";
    }
    EXPECT_EQ(sharedSphereCount(), before) << "the molecule's end frees its meshes";
}

TEST(AtomSphere, ReplacesTheSphereAndNeedsADevice) {
    Adding fx;
    AtomNode* root = fx.add(nullptr, C);
    ID3DXMesh* first = AtomSphere(fx.device(), root);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumVertices(), 36u * 35u + 2u) << "36 slices and 36 stacks";
    EXPECT_EQ(AtomSphere(fx.device(), root), first) << "kept while the size stays";
    CreateAtomSphere(fx.device(), root);  // the old one is released (the leak check sees it)
    EXPECT_NE(sphereOf(root), nullptr);
    CreateAtomSphere(nullptr, root);
    EXPECT_EQ(sphereOf(root), nullptr);
    // AtomSphere compares the size stored with the mesh to the atom's own, so changing the field
    // is enough to get a new sphere on the next request.
    root->state.size = 3.0;
    ASSERT_NE(AtomSphere(fx.device(), root), nullptr) << "a new size, a new sphere";
    EXPECT_EQ(ResourcesOf(fx.scene())->atoms.find(root)->sphereSize, 3.0);
    // A null atom must simply be ignored; there is no expectation because returning at all is the
    // result.
    CreateAtomSphere(fx.device(), nullptr);
}

// The closing node stands at the ring's first atom: what is added to it belongs there, and
// counts against that atom's valence.
TEST(AddAtom, AnAtomAddedToARingsClosingNodeGoesToItsFirstAtom) {
    Adding fx;
    fx.command(u"cycle6");
    fx.command(u"addatom", u"-1:5");
    AtomNode* start = fx.scene()->root;
    ASSERT_NE(start, nullptr);
    AtomNode* closure = ringClosure(start);
    ASSERT_NE(closure, nullptr);
    ASSERT_EQ(closure->state.ringRole, RingRole::Closure);
    renumber(fx.scene());
    // One character can spell only an index from 0 to 9. A lone six-ring has nodes 0 to 6 with the
    // closing node last, so the target is "6:0". Added hydrogens follow the ring chain in the
    // walk, so 6 goes on naming that node.
    const std::u16string target = std::u16string(u"") + char16_t(u'0' + closure->state.index) + u":0";
    // Four attempts for two free places: the two ring links leave 4 - 2 = 2 units on the first
    // carbon, so the last two must be refused.
    for (int i = 0; i < 4; ++i) fx.command(u"addatom", target);
    EXPECT_TRUE(closure->children.empty());
    // The first atom has two ring links and room for two hydrogens, no more.
    int hydrogens = 0;
    for (AtomNode* child : start->children)
        if (child && child->record.element == H) ++hydrogens;
    EXPECT_EQ(hydrogens, 2);
    for (AtomNode* child : start->children) {
        if (child && child->record.element == H) {
            EXPECT_EQ(child->record.linkOrder, 1);
        }
    }
}
