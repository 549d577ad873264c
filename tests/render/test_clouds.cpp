// Electron clouds: loading the nine meshes, each atom's copies, drawing and colouring them.
#include <gtest/gtest.h>

#include "CloudsFixture.h"

namespace {

// ---- loading ---------------------------------------------------------------------------

TEST_F(CloudsTest, LoadsTheNineMeshesWithPositionsNormalsAndTheLoadedColour) {
    loadClouds();
    // The list is in entry order: files[i] is what cloudMeshes[i] must hold, and the entry numbers
    // expected by the choice tests index the same array. Entries 2 and 5 name one path on purpose.
    const char* files[9] = {"cloudg.x",  "cloudcc.x",    "clouds2/cloudD/mesh.cfg", "cloudss.x",
                            "cloudg2.x", "clouds2/cloudD/mesh.cfg", "clouds2/cloudS/mesh.cfg",
                            "clouds2/cloudP/mesh.cfg", "clouds2/cloudP2/mesh.cfg"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(files[i]);
        const MeshBuffers* mesh = resources->cloudMeshes[i];
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->formatA, 0x1C4);
        EXPECT_EQ(mesh->formatB, 0x152);

        // The same file read straight from the objects library.
        const bool config = std::string(files[i]).find(".cfg") != std::string::npos;
        // A .cfg path has to be loaded through a config object and a .x path through a mesh
        // object. Both then answer the same iobject3d query, so the comparison below needs no
        // second branch.
        iobject* object = config ? engine().objects().create_config_object() : engine().objects().create_mesh_object();
        ASSERT_TRUE(object->load((kClouds + files[i]).c_str()));
        iobject3d* data = nullptr;
        ASSERT_TRUE(object->query_interface(IID_iobject3d, reinterpret_cast<void**>(&data)));
        // The stride comes from the source object and need not equal sizeof(CloudVertex), so the
        // source is stepped through in bytes while the loaded mesh is indexed as CloudVertex.
        int stride = 0;
        const void* vertices = nullptr;
        const int count = data->get_vertices(&stride, &vertices);
        const WORD* indices = nullptr;
        const int indexCount = data->get_indices(&indices);
        ASSERT_GT(count, 0);
        EXPECT_EQ(mesh->capacity, unsigned(count));
        ASSERT_EQ(mesh->indexCount, unsigned(indexCount));
        EXPECT_EQ(std::memcmp(mesh->indices, indices, sizeof(WORD) * unsigned(indexCount)), 0);
        const CloudVertex* loaded = verticesOf(mesh);
        ASSERT_NE(loaded, nullptr);
        // Mismatches are counted and checked once after the loop, so a wrongly loaded mesh gives
        // one failure with the number of bad vertices instead of one failure per vertex.
        int wrong = 0;
        for (int v = 0; v < count; ++v) {
            const auto* source = static_cast<const unsigned char*>(vertices) + v * stride;
            // The first 24 bytes are six floats, the position and the normal, and must match the
            // source bit for bit. The diffuse is compared with the fixed loaded colour, not with
            // the source.
            if (std::memcmp(&loaded[v], source, 24) != 0 || loaded[v].diffuse != 0x7CFF0100u) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        // The release waits until the comparisons are done, because vertices and indices are
        // pointers that were obtained through this object.
        object->release();
    }
    // The two lobes are separate meshes of the same file.
    EXPECT_NE(resources->cloudMeshes[2], resources->cloudMeshes[5]);
    // The vertices, and so the colours, live in bufferB. If the two entries shared it, a gradient
    // put on entry 5 would also show in entry 2, which has to keep its own colour.
    EXPECT_NE(resources->cloudMeshes[2]->bufferB, resources->cloudMeshes[5]->bufferB);
    EXPECT_TRUE(sameShape(resources->cloudMeshes[2], resources->cloudMeshes[5]));
    // The copied entries can be told apart, which the choice tests rely on.
    for (int a : {0, 1, 3, 4, 6, 7, 8})
        for (int b : {0, 1, 3, 4, 6, 7, 8})
            if (a < b) {
                // Entries 2 and 5 are left out of both lists because they have the same shape. The
                // a < b test takes each of the 21 remaining pairs once and skips comparing an
                // entry with itself.
                EXPECT_FALSE(sameShape(resources->cloudMeshes[a], resources->cloudMeshes[b])) << a << " " << b;
            }
}

// ---- the plug-in object ----------------------------------------------------------------

std::vector<AtomNode*> linkedAtoms(AtomNode* root) {
    // The atoms that have a link to a parent, in pre-order, so the root is left out: ethene's six
    // atoms give five. The lambda captures nothing; the list reaches it through the walk's untyped
    // argument, and the cast there must match the type of out. The pointers are good only while
    // these atoms exist, so the list has to be taken again after an undo.
    std::vector<AtomNode*> out;
    walkPreOrder(
        root, [](AtomNode* a, void* list) {
            if (a->parent) static_cast<std::vector<AtomNode*>*>(list)->push_back(a);
        },
        &out);
    return out;
}

// Runs the clouds through the plug-in's outer interface: a property notice loads the meshes, text
// commands edit the molecule and set the style, and draw makes the frame. The results are read
// from the plug-in's own scene through pluginScene(), so the fixture's scene member is not the one
// to inspect here.
class PluginCloudsTest : public CloudsTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the instance is then linked to the engine's
        // host and owner. TearDown goes the other way round and destroys the instance before the
        // base is taken down.
        CloudsTest::SetUp();
        ASSERT_TRUE(CreateInstance("zarvoOrvexPlugin", kId, &instance));
        // The cast is unchecked: it relies on this plug-in name creating a PluginObject.
        object = static_cast<PluginObject*>(instance);
        instance->link_host(&engine().linkHost());
        instance->set_owner(&engine().owner());
        // Drops whatever was logged while the instance was created and linked, so a later check
        // for an empty log speaks of the test's own commands alone.
        engine().events().clearLines();
    }
    void TearDown() override {
        DestroyInstance(kId);
        CloudsTest::TearDown();
    }
    // The call to properties_changed carries no folder, so the property must be set on the owner
    // before the notice is sent.
    void notice(const std::u16string& folder) {
        engine().owner().setProperty("clouds", folder);
        static_cast<iproperties*>(object)->properties_changed(0);
    }
    // The record holds bare pointers into the two strings, which live until this call returns.
    void command(const std::u16string& name, const std::u16string& argument = u"") {
        CommandRecord record{name.c_str(), argument.c_str()};
        instance->command(0, &record);
    }
    // The logs are cleared before drawing, so device.indexed and texts describe this one frame.
    void draw() {
        clearLogs();
        bool drawn = false;
        static_cast<idrawable*>(object)->draw(0, &drawn);
    }
    // Ethene: two carbons with a double link, two hydrogens on each.
    void ethene() {
        // The argument of addatom is the parent's index and the element code, with -1 for no
        // parent: "-1:5" makes carbon 0 and "0:5" hangs carbon 1 on it. After "1:2" has made the
        // link of atom 1 double, "0:0" and "1:0" add hydrogens, code 0, to the two carbons.
        command(u"addatom", u"-1:5");
        command(u"addatom", u"0:5");
        command(u"changelink", u"1:2");
        for (const char16_t* arg : {u"0:0", u"0:0", u"1:0", u"1:0"}) command(u"addatom", arg);
    }
    MoleculeScene* pluginScene() { return object->scene; }

    static constexpr std::uint32_t kId = 9051;
    iplugininstance* instance = nullptr;
    PluginObject* object = nullptr;
};

// The second notice names the missing folder because obeying it would be visible: that folder
// leaves the entries null. Unchanged pointers therefore rule out both a reload and a clearing.
TEST_F(PluginCloudsTest, TheCloudsPropertyLoadsTheMeshesOnce) {
    notice(wide(kClouds));
    MeshBuffers* loaded[9];
    for (int i = 0; i < 9; ++i) {
        loaded[i] = ResourcesOf(pluginScene())->cloudMeshes[i];
        EXPECT_NE(loaded[i], nullptr) << i;
    }
    notice(kMissing);  // a later notice is ignored
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ResourcesOf(pluginScene())->cloudMeshes[i], loaded[i]) << i;
}

TEST_F(PluginCloudsTest, CrossCloudsTwiceLeavesOnePairOfCopiesPerAtom) {
    notice(wide(kClouds));
    ethene();
    // The copies are made by the first frame that draws clouds, and remade by the next.
    command(u"showclouds");
    draw();
    const std::vector<AtomNode*> linked = linkedAtoms(pluginScene()->root);
    ASSERT_EQ(linked.size(), 5u);
    for (AtomNode* a : linked) {
        EXPECT_NE(ownCopy(a), nullptr);
        EXPECT_EQ(parentCopy(a), nullptr);
    }
    // The baseline is taken after a cloud frame, so it holds one copy for each linked atom. The
    // later counts are compared with it to show that replaced copies give their buffers back.
    const std::size_t combined = engine().renderer().buffers().count();

    command(u"crossclouds");
    draw();
    const std::size_t crossed = engine().renderer().buffers().count();
    // The command is repeated while cross clouds are already on. If the frame after it added new
    // copies without releasing the old ones, the count would rise above crossed.
    command(u"crossclouds");
    draw();
    EXPECT_EQ(engine().renderer().buffers().count(), crossed);  // the old pair went with the new
    for (AtomNode* a : linked) {
        EXPECT_EQ(a->record.cloudCross, 1);
        ASSERT_NE(ownCopy(a), nullptr);
        ASSERT_NE(parentCopy(a), nullptr);
        EXPECT_NE(ownCopy(a), parentCopy(a));
    }
    // One more pair of host buffers (A and B) for the parent-side cloud of each atom.
    EXPECT_EQ(crossed, combined + 2 * linked.size());

    command(u"nocrossclouds");
    draw();
    // Going back to combined clouds must free the ten buffers of the five parent-side copies,
    // which brings the count down to the baseline exactly.
    EXPECT_EQ(engine().renderer().buffers().count(), combined);
    for (AtomNode* a : linked) {
        EXPECT_EQ(a->record.cloudCross, 0);
        EXPECT_NE(ownCopy(a), nullptr);
        EXPECT_EQ(parentCopy(a), nullptr);
    }
}

TEST_F(PluginCloudsTest, MissingFolderDrawsNoCloudsButLabelsAndArrowsSilently) {
    notice(kMissing);
    for (MeshBuffers* mesh : ResourcesOf(pluginScene())->cloudMeshes) EXPECT_EQ(mesh, nullptr);
    ethene();
    fakeFonts(pluginScene());
    command(u"drawnames");
    // The commands build on one another within one scene and are not independent cases: the style
    // set by one step stays until another replaces it.
    for (const char16_t* style : {u"showclouds", u"showcloudsne", u"showeffects", u"crossclouds"}) {
        // The name is narrowed character by character for the trace, which keeps it readable
        // because the command names are plain ASCII.
        SCOPED_TRACE(std::string(style, style + std::char_traits<char16_t>::length(style)));
        command(style);
        draw();
        EXPECT_TRUE(device.indexed.empty());  // neither clouds nor lobes
        int carbons = 0;
        int hydrogens = 0;
        for (const TextDraw& t : texts) {
            // Texts in other colours are passed over, so the two counts below depend on the opaque
            // white labels alone.
            if (t.colour != 0xFFFFFFFF) continue;
            carbons += t.text == "C";
            hydrogens += t.text == "H";
        }
        EXPECT_EQ(carbons, 2);
        EXPECT_EQ(hydrogens, 4);
        // The effects style (still in force after "crossclouds") draws a link arrow per C–H.
        const bool effects = pluginScene()->viewStyle == 0x11;
        // Ethene has four C–H links, so four arrows are expected from "showeffects" on, and none
        // for the two commands before it. The C–C link adds no arrow.
        EXPECT_EQ(arrowsIn(device, kLinkArrow).size(), effects ? 4u : 0u);
    }
    for (AtomNode* a : linkedAtoms(pluginScene()->root)) EXPECT_EQ(ownCopy(a), nullptr);
    EXPECT_TRUE(engine().events().lines().empty());
}

// A molecule shown in balls and sticks holds no copies, not even after the cross-clouds
// commands; the first frame in a cloud style makes them; an undo outside the cloud styles
// lets them go with the molecule it replaces.
TEST_F(PluginCloudsTest, CopiesAreMadeOnlyForACloudFrame) {
    notice(wide(kClouds));
    // This count is taken with the nine meshes loaded and no atoms yet. It stays the same through
    // the balls-and-sticks frames below, so any rise above it comes from cloud copies.
    const std::size_t empty = engine().renderer().buffers().count();
    ethene();
    const std::vector<AtomNode*> linked = linkedAtoms(pluginScene()->root);
    ASSERT_EQ(linked.size(), 5u);
    // The tree is walked afresh on each call. The undo further down replaces the molecule, and the
    // atoms in linked must not be touched after that.
    auto holding = [this] {
        int copies = 0;
        for (AtomNode* a : linkedAtoms(pluginScene()->root)) copies += ownCopy(a) != nullptr;
        return copies;
    };
    for (const char16_t* step : {u"crossclouds", u"nocrossclouds", u"fullmodel", u"ballandstics"}) {
        command(step);
        draw();
        EXPECT_EQ(holding(), 0);
        EXPECT_EQ(engine().renderer().buffers().count(), empty);
    }
    // The tags are noted all the same: the saved records carry them.
    for (AtomNode* a : linked) EXPECT_EQ(a->record.cloudKind, a->record.element == 5 ? 1 : 2);

    command(u"showclouds");
    // The command changes the style without making copies; they appear with the draw that follows.
    EXPECT_EQ(holding(), 0);
    draw();
    EXPECT_EQ(holding(), 5);
    // Five linked atoms with one copy each and two host buffers per copy make ten buffers more
    // than before.
    EXPECT_EQ(engine().renderer().buffers().count(), empty + 2 * linked.size());

    command(u"ballandstics");
    command(u"undo");
    draw();
    EXPECT_EQ(holding(), 0);
    EXPECT_EQ(engine().renderer().buffers().count(), empty);
    command(u"showeffects");
    draw();
    // The undo took the last hydrogen away, so four linked atoms are left. The new atoms start
    // without copies and get them in this first cloud frame.
    EXPECT_EQ(holding(), 4);
}

// Copies made for the first cloud frame that needs them are what copies made with every
// addition would hold by then: the same meshes in the same colours, frame after frame.
TEST_F(CloudsTest, CopiesMadeWhenFirstDrawnMatchCopiesMadeAtOnce) {
    loadClouds();
    // The steps a case can take after the common start. Frame is the one that draws and records;
    // the others change the molecule or the scene's settings.
    enum Step { AddH, AddN, Effects, Clouds, Sticks, Cross, NoCross, Charge, Frame };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"coloured before the first frame", {Effects, Frame}},
        {"added while clouds show, then crossed", {Effects, AddH, Frame, Cross, AddN, Frame}},
        {"crossed and charged in balls and sticks", {Cross, Charge, Effects, Sticks, AddH, NoCross, Clouds, AddN, Frame}},
        {"added after the first frame", {Clouds, Frame, AddH, Frame, Effects, AddN, Frame, Cross, Frame}},
    };
    // Every vertex of every cloud drawn, frame after frame.
    auto run = [this](const Case& c, bool atOnce) {
        clearMolecule();
        // The flag and the style are set back by hand, since the previous run may have left either
        // changed. Style 2 is balls and sticks, so the building itself calls for no copies.
        scene->crossClouds = 0;
        SetViewStyle(scene, 2);
        AtomNode* c1 = add(nullptr, element::C);
        AtomNode* c2 = add(c1, element::C);
        AtomNode* o = add(c2, element::O);
        setLinkOrder(scene, o, 2);
        add(c1, element::H);
        add(c1, element::H);
        if (atOnce) makeOwedCopies();
        std::vector<CloudVertex> drawn;
        for (Step step : c.steps) {
            switch (step) {
                case AddH: add(c1, element::H); break;
                case AddN: add(c2, element::N); break;
                case Effects: SetViewStyle(scene, 0x11); break;
                case Clouds: SetViewStyle(scene, 9); break;
                case Sticks: SetViewStyle(scene, 2); break;
                case Cross: SetCrossClouds(scene, 1); break;
                case NoCross: SetCrossClouds(scene, 0); break;
                // The charge is written straight into the record, which by itself recolours
                // nothing. The one case that uses it has an Effects step right after, and the
                // style change is where the colours are brought up to date.
                case Charge: o->record.charge = -1; break;
                case Frame:
                    frame();
                    for (const IndexedDraw& d : device.indexed) drawn.insert(drawn.end(), d.vertices.begin(), d.vertices.end());
                    break;
            }
            if (atOnce) makeOwedCopies();
        }
        return drawn;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CloudVertex> later = run(c, false);
        const std::vector<CloudVertex> atOnce = run(c, true);
        // Two empty runs would compare equal and prove nothing, so there must be vertices. The
        // sizes are asserted before the memcmp, which would otherwise read past the shorter
        // vector. The comparison is bitwise: a colour one step off in one channel fails.
        ASSERT_FALSE(atOnce.empty());
        ASSERT_EQ(later.size(), atOnce.size());
        EXPECT_EQ(std::memcmp(later.data(), atOnce.data(), later.size() * sizeof(CloudVertex)), 0);
    }
}

// ---- choosing the meshes ---------------------------------------------------------------

TEST_F(CloudsTest, MeshChoiceFollowsTheOrbitalBlocksOfTheLink) {
    loadClouds();
    // One link and what must be chosen for it. The name gives the parent first and the atom
    // second, while the brackets read the other way: "C-H (s on p)" is an s atom on a p parent.
    // For that row the tag is 2, the combined cloud is entry 0, and with cross clouds on the atom
    // gets entry 6 and the parent's side entry 8.
    struct Case {
        const char* name;
        int parent, atom;
        int tag;
        int combined;        // entry with cross clouds off
        int own, parentSide; // entries with cross clouds on
    };
    const Case cases[] = {
        {"H-H (s s)", element::H, element::H, 4, 3, 6, 6},
        {"C-H (s on p)", element::C, element::H, 2, 0, 6, 8},
        {"Fe-H (s on d)", el::Fe, element::H, 9, 0, 6, 8},
        {"H-C (p on s)", element::H, element::C, 3, 4, 7, 6},
        {"C-C (p p)", element::C, element::C, 1, 1, 7, 8},
        {"Fe-C (p on d)", el::Fe, element::C, 7, 4, 7, 6},
        {"H-Fe (d on s)", element::H, el::Fe, 10, 4, 7, 6},
        {"C-Fe (d on p)", element::C, el::Fe, 6, 0, 6, 8},
        {"Fe-Fe (d d)", el::Fe, el::Fe, 8, 1, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each link is tried from both starting states, so the outcome is shown not to depend on
        // whether the atom was added before or after the switch.
        for (int crossFirst : {0, 1}) {
            SCOPED_TRACE(crossFirst ? "added with cross clouds on" : "added with cross clouds off");
            clearMolecule();
            // The flag can be set directly because the molecule is empty at this point and has no
            // atoms to bring along.
            scene->crossClouds = crossFirst;
            AtomNode* root = add(nullptr, c.parent);
            AtomNode* atom = add(root, c.atom);
            EXPECT_EQ(ownCopy(root), nullptr);  // the root has no link
            // From 0 the settings run 0, 1, 0 and from 1 they run 1, 0, 1. The first turn checks
            // the atom as it was added, the other two a switch and the way back.
            for (int cross : {crossFirst, 1 - crossFirst, crossFirst}) {
                if (cross != scene->crossClouds) SetCrossClouds(scene, cross);
                // No frame is drawn here, so the copies have to be asked for before they can be
                // looked at.
                makeOwedCopies();
                EXPECT_EQ(atom->record.cloudKind, c.tag);
                EXPECT_EQ(atom->record.cloudCross, cross);
                EXPECT_EQ(entryOf(ownCopy(atom)), cross ? c.own : c.combined);
                // With cross clouds off there is no parent-side copy, which entryOf reports as -1.
                EXPECT_EQ(entryOf(parentCopy(atom)), cross ? c.parentSide : -1);
            }
        }
    }
}

// An entry of -1 stands for no mesh and a tag of 0 for no known pair of blocks. The second half
// first makes a real copy, so that there is something to let go when the block turns unknown.
TEST_F(CloudsTest, UnknownBlocksChooseNothing) {
    EXPECT_EQ(ChooseCloudMeshes(3, 1, 0).own, -1);
    EXPECT_EQ(ChooseCloudMeshes(1, -1, 1).tag, 0);
    loadClouds();
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    makeOwedCopies();
    ASSERT_NE(ownCopy(atom), nullptr);
    atom->record.orbitalBlock = 5;
    SelectCloudMeshes(atom);  // the old copies no longer suit the tag 0
    EXPECT_EQ(ownCopy(atom), nullptr);
    EXPECT_EQ(atom->record.cloudKind, 1);  // a tag is stored only with new copies
}

// ---- drawing ---------------------------------------------------------------------------

TEST_F(CloudDrawTest, PassOneDrawsTheSigmaCloudScaledToTheLink) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    const float len = atom->state.localOffset.length();
    ASSERT_NEAR(len, linkLength(atom, root), 1e-4);
    // An odd alpha is planted so that the check for 1.0 further down shows that the pass sets it,
    // and not that it was 1.0 all along.
    atom->state.material.Diffuse.a = 0.3f;
    drawIn(atom, 1);
    ASSERT_EQ(device.indexed.size(), 1u);
    const IndexedDraw& d = device.indexed[0];
    // The cloud is stretched along the link alone: x is scaled by the length times 0.15625, so a
    // link of 6.4 would give a factor of 1, while y and z keep their size. The scaling is applied
    // before the atom's world.
    EXPECT_TRUE(matrixNear(d.world, product({scaling(len * 0.15625f, 1, 1), world})));
    EXPECT_EQ(d.vertices.size(), ownCopy(atom)->capacity);
    EXPECT_FLOAT_EQ(d.material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.g, 252.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.b, 18.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.a, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Power, 100.0f);
    EXPECT_EQ(atom->state.material.Diffuse.a, 1.0f);
    // Pass 1 leaves its world for the next item's DrawAtom to replace.
    EXPECT_TRUE(matrixNear(device.transform(D3DTS_WORLD), d.world));

    // A marker atom and the root draw nothing.
    drawIn(root, 1);
    EXPECT_TRUE(device.indexed.empty());
    AtomNode* marker = add(root, element::Marker);
    drawIn(marker, 1);
    EXPECT_TRUE(device.indexed.empty());
}

TEST_F(CloudDrawTest, CrossCloudsDrawTwoAtomicCloudsTheParentSideOneOnTheParent) {
    AtomNode* root = add(nullptr, element::H);
    AtomNode* atom = add(root, element::H);
    SetCrossClouds(scene, 1);
    const float d = static_cast<float>(linkLength(atom, root));
    ASSERT_NEAR(atom->state.localOffset.length(), d, 1e-4f);
    drawIn(atom, 1);
    ASSERT_EQ(device.indexed.size(), 2u);
    // An atomic cloud is scaled by the atom's size, equally on the three axes, whereas the
    // combined cloud follows the link's length.
    const float s = 1.0f * 0.41666665f;  // both are hydrogens of size 1
    EXPECT_TRUE(matrixNear(device.indexed[0].world, product({scaling(s, s, s), world})));
    // The shift comes after the scaling, so d stays a full link length. In the other order it
    // would shrink to about 0.42 of that and the cloud would miss the parent.
    EXPECT_TRUE(matrixNear(device.indexed[1].world, product({scaling(s, s, s), translation(-d, 0, 0), world})));
    // The second cloud is centred on the parent: its centre lands where the link starts.
    EXPECT_TRUE(pointNear(imageOf(0, 0, 0, device.indexed[1].world), imageOf(-d, 0, 0, world)));
    // Both are the s cloud; the parent-side copy carries the parent's end of the colours.
    EXPECT_EQ(entryOf(ownCopy(atom)), 6);
    EXPECT_EQ(entryOf(parentCopy(atom)), 6);
}

TEST_F(CloudDrawTest, LobesByLinkOrderStyleAndEffectKind) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    const float len = atom->state.localOffset.length();
    // The lobes lie in the same stretched frame as the pass 1 cloud. It is worked out once, which
    // holds for all rows because they write linkOrder directly and leave the atom's offset alone.
    const D3DXMATRIX link = product({scaling(len * 0.15625f, 1, 1), world});
    struct Case {
        const char* name;
        int order, style, kind;
        int sideLobes;          // at ±3 along y
        float lowAlpha, highAlpha;  // of the side lobes, parent's end then atom's end
        bool gradient;          // entry 5 rather than entry 2
    };
    // Kinds 5 and 6 mirror each other: the alpha runs from 0.8 to 0.4 or from 0.4 to 0.8, seen
    // from the parent. In a single link the side lobes appear for kind 3 and are dropped by style
    // 0x21; a double link keeps its lobes in that style.
    const Case cases[] = {
        {"single, clouds, no effect", 1, 9, 0, 0, 0, 0, false},
        {"single, clouds, conjugated", 1, 9, 3, 2, 0.2f, 0.2f, true},
        {"single, clouds without side lobes", 1, 0x21, 3, 0, 0, 0, false},
        {"single, effects, conjugated", 1, 0x11, 3, 2, 0.2f, 0.2f, true},
        {"double, no effect", 2, 9, 0, 2, 0.8f, 0.8f, false},
        {"double, without side lobes", 2, 0x21, 0, 2, 0.8f, 0.8f, false},
        {"double toward the parent", 2, 9, 5, 2, 0.8f, 0.4f, true},
        {"double toward the atom", 2, 0x21, 6, 2, 0.4f, 0.8f, true},
        {"triple", 3, 9, 0, 2, 0.8f, 0.8f, false},
        {"triple toward the parent", 3, 0x11, 5, 2, 0.8f, 0.4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atom->record.linkOrder = c.order;
        atom->record.effectStyle = c.kind;
        scene->viewStyle = c.style;
        // Taken before the draw, so that a gradient row can show that entry 2 was left as it was
        // while entry 5 took the colours.
        const std::vector<CloudVertex> uniformBefore = copyOf(resources->cloudMeshes[2]);
        drawIn(atom, 2);
        // A triple link adds a second pair of lobes, shifted along z where the first pair is
        // shifted along y, for four draws in all.
        const std::size_t extra = c.order == 3 ? 2 : 0;
        ASSERT_EQ(device.indexed.size(), std::size_t(c.sideLobes) + extra);
        for (int i = 0; i < c.sideLobes; ++i) {
            const IndexedDraw& d = device.indexed[std::size_t(i)];
            EXPECT_EQ(d.pass, 2);
            const float side = i == 0 ? 3.0f : -3.0f;
            // The shift is applied before the link's matrix. That matrix stretches x alone, so the
            // 3 units along y are not scaled by it.
            EXPECT_TRUE(matrixNear(d.world, product({translation(0, side, 0), link})));
            EXPECT_FLOAT_EQ(d.material.Diffuse.r, 230.0f / 255.0f);
            EXPECT_FLOAT_EQ(d.material.Diffuse.g, 30.0f / 255.0f);
            const MeshBuffers* lobe = resources->cloudMeshes[c.gradient ? 5 : 2];
            ASSERT_EQ(d.vertices.size(), lobe->capacity);
            const XSpan span = spanOf(d.vertices);
            for (const CloudVertex& v : d.vertices) {
                // t runs from 0 at the parent's end, the lowest x, to 1 at the atom's end. For a
                // lobe toward the parent the alpha is 0.8 at t = 0, 0.6 at t = 0.5 and 0.4 at t =
                // 1.
                const float t = (v.x - span.low) / (span.high - span.low);
                const float alpha = c.lowAlpha + t * (c.highAlpha - c.lowAlpha);
                if (!colourNear(v.diffuse, D3DCOLORVALUE{0.8f, 0.0f, 0.0f, alpha})) {
                    ADD_FAILURE() << "lobe vertex at x " << v.x << ": " << colourNear(v.diffuse, {0.8f, 0, 0, alpha}).message();
                    // One bad vertex is enough; without the break, a wrongly coloured lobe would
                    // report each of its vertices.
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < extra; ++i) {
            const IndexedDraw& d = device.indexed[std::size_t(c.sideLobes) + i];
            const float side = i == 0 ? 3.0f : -3.0f;
            EXPECT_TRUE(matrixNear(d.world, product({translation(0, 0, side), link})));
            // Entry 2 as it stands; these lobes do not recolour it.
            const std::vector<CloudVertex> now = copyOf(resources->cloudMeshes[2]);
            ASSERT_EQ(d.vertices.size(), now.size());
            EXPECT_EQ(std::memcmp(d.vertices.data(), now.data(), now.size() * sizeof(CloudVertex)), 0);
            if (c.gradient) {
                EXPECT_EQ(std::memcmp(now.data(), uniformBefore.data(), now.size() * sizeof(CloudVertex)), 0);
            }
        }
        // The atom's world and alpha are put back at the end of pass 2.
        EXPECT_TRUE(matrixNear(device.transform(D3DTS_WORLD), world));
        EXPECT_EQ(atom->state.material.Diffuse.a, 1.0f);
    }
}

TEST_F(CloudDrawTest, EtheneFramesInTheCloudStyles) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);
    // The link is made double before the hydrogens are added, and the assertion below checks that
    // it still is once they are there.
    setLinkOrder(scene, c2, 2);
    add(c1, element::H);
    add(c1, element::H);
    add(c2, element::H);
    add(c2, element::H);
    ASSERT_EQ(c2->record.linkOrder, 2);
    for (int style : {9, 0x21, 0x11}) {
        SCOPED_TRACE(style);
        SetViewStyle(scene, style);
        frame();
        int first = 0;
        int second = 0;
        // The conditional picks the counter itself, not its value, so the increment lands in first
        // or second.
        for (const IndexedDraw& d : device.indexed) (d.pass == 1 ? first : second) += 1;
        EXPECT_EQ(first, 3 * 5);  // five σ clouds in each of the three first passes
        EXPECT_EQ(second, 2);     // only the double link has lobes: the C–H links are not conjugated
    }
}

// ---- colours ---------------------------------------------------------------------------

TEST_F(CloudsTest, CloudsBlendFromTheParentColourToTheAtomColour) {
    loadClouds();
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    for (int cross : {0, 1}) {
        SCOPED_TRACE(cross);
        SetCrossClouds(scene, cross);
        SetViewStyle(scene, 9);
        makeOwedCopies();
        const D3DCOLORVALUE from = withAlpha(c->state.material.Diffuse, 0.9f);
        const D3DCOLORVALUE to = withAlpha(o->state.material.Diffuse, 0.9f);
        const std::vector<CloudVertex> own = copyOf(ownCopy(o));
        std::vector<CloudVertex> parentSide = copyOf(parentCopy(o));
        // The parent-side copy is stored around its own origin and is moved to the parent when
        // drawn. Taking d off its x values puts both copies in one coordinate, so the blend can be
        // measured across the pair. With cross clouds off, the own copy alone spans the whole
        // range.
        const float d = static_cast<float>(linkLength(o, c));
        // Both copies along one line, the parent-side one moved back by the link length.
        for (CloudVertex& v : parentSide) v.x -= d;
        std::vector<CloudVertex> all = own;
        all.insert(all.end(), parentSide.begin(), parentSide.end());
        const XSpan span = spanOf(all);
        int atParent = 0;
        int atAtom = 0;
        for (const CloudVertex& v : all) {
            const float t = (v.x - span.low) / (span.high - span.low);
            // The blend is flat up to 0.3, linear from there to 0.7 and flat again after that. At
            // t = 0.4, m is 0.25, a quarter of the way to the atom's colour. Vertices within 1e-4
            // of either bend are not checked, because rounding could put them on either side.
            if (t < 0.3f - 1e-4f) {
                EXPECT_TRUE(colourNear(v.diffuse, from)) << t;
                ++atParent;
            } else if (t >= 0.7f + 1e-4f) {
                EXPECT_TRUE(colourNear(v.diffuse, to)) << t;
                ++atAtom;
            } else if (t > 0.3f + 1e-4f && t < 0.7f - 1e-4f) {
                const float m = (t - 0.3f) / 0.4f;
                EXPECT_TRUE(colourNear(v.diffuse, D3DCOLORVALUE{from.r + m * (to.r - from.r), from.g + m * (to.g - from.g),
                                                                from.b + m * (to.b - from.b), 0.9f}))
                    << t;
            }
        }
        // Guards against a mesh with no vertices in the flat ends, for which the loop would pass
        // without checking them.
        EXPECT_GT(atParent, 0);
        EXPECT_GT(atAtom, 0);
    }
}

// The alpha at the atom's end (largest x) and at the parent's end (smallest x) of the own cloud.
struct EndAlphas {
    // Alphas as bytes from 0 to 255, which is why the expected values are multiplied by 255.
    int parentEnd, atomEnd;
};

// The list must not be empty: at(0) throws if it is. Of several vertices with the same extreme x,
// the first is taken.
EndAlphas endAlphas(const std::vector<CloudVertex>& vertices) {
    const CloudVertex* low = &vertices.at(0);
    const CloudVertex* high = &vertices.at(0);
    for (const CloudVertex& v : vertices) {
        if (v.x < low->x) low = &v;
        if (v.x > high->x) high = &v;
    }
    return EndAlphas{unpack(low->diffuse).a, unpack(high->diffuse).a};
}

TEST_F(CloudsTest, EffectAlphasFollowThePolarity) {
    loadClouds();
    // Formaldehyde: polarity values H 1.1, C 1.275, O 1.72.
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    setLinkOrder(scene, o, 2);
    AtomNode* h = add(c, element::H);
    add(c, element::H);
    SetViewStyle(scene, 0x11);
    makeOwedCopies();
    // The lowest value, hydrogen's 1.1, maps to 0.4 and the highest, oxygen's 1.72, to 0.9, with
    // 0.62 as the range between them. Carbon comes to 0.175 / 0.62 * 0.5 + 0.4, about 0.541, or
    // 138 as a byte. The tolerance of 1.01 allows for the fraction lost in packing.
    const float carbon = (1.275f - 1.1f) / 0.62f * 0.5f + 0.4f;
    const EndAlphas oxygen = endAlphas(copyOf(ownCopy(o)));
    EXPECT_NEAR(oxygen.atomEnd, 0.9f * 255, 1.01f);
    EXPECT_NEAR(oxygen.parentEnd, carbon * 255, 1.01f);
    const EndAlphas hydrogen = endAlphas(copyOf(ownCopy(h)));
    EXPECT_NEAR(hydrogen.atomEnd, 0.4f * 255, 1.01f);
    EXPECT_NEAR(hydrogen.parentEnd, carbon * 255, 1.01f);

    // Without bit 0x10 the alphas are the plain 0.9.
    SetViewStyle(scene, 9);
    // No copies are asked for again here: the change of style recolours the ones already made.
    EXPECT_NEAR(endAlphas(copyOf(ownCopy(h))).atomEnd, 0.9f * 255, 1.01f);

    // A positive charge on the oxygen makes it the lowest value: 0.72.
    o->record.charge = 1;
    // Writing the charge leaves the colours alone, so the style has to be set again for the copies
    // to follow it.
    SetViewStyle(scene, 0x11);
    EXPECT_NEAR(endAlphas(copyOf(ownCopy(o))).atomEnd, 0.4f * 255, 1.01f);
}

TEST_F(CloudsTest, EqualPolarityKeepsTheAlphasFinite) {
    loadClouds();
    for (int code : {element::C, element::H}) {
        SCOPED_TRACE(code);
        clearMolecule();
        AtomNode* root = add(nullptr, code);
        AtomNode* atom = add(root, code);
        if (code == element::C) add(atom, element::C);
        SetViewStyle(scene, 0x11);
        makeOwedCopies();
        // The range is widened downwards by 1, so every atom sits at its top: 0.5 + 0.4.
        for (const CloudVertex& v : copyOf(ownCopy(atom))) {
            // With value v, the widened range runs from v - 1 to v, so the fraction is 1 and the
            // alpha 0.9. Times 255 that is 229.5, which packing cuts to 229. Without the widening
            // the fraction would be 0 / 0.
            ASSERT_EQ(unpack(v.diffuse).a, 229) << v.x;
        }
    }
}

TEST_F(CloudsTest, FlatMeshTakesTheColourHalfway) {
    MeshBuffers mesh(0x1C4, 0x152);
    EXPECT_EQ(XRange(&mesh).low, 0.0f);  // no vertices
    EXPECT_EQ(XRange(&mesh).high, 0.0f);
    mesh.EnsureCapacity(&device, 3, 3);
    void* data = nullptr;
    ASSERT_TRUE(engine().renderer().lock_buffer(mesh.bufferB, 0, &data));
    auto* v = static_cast<CloudVertex*>(data);
    // The three vertices share x = 2, so the mesh has no extent along x and a plain fraction along
    // it would divide zero by zero.
    for (int i = 0; i < 3; ++i) v[i] = CloudVertex{2.0f, float(i), 0, 0, 0, 1, 0, 0, 0};
    engine().renderer().unlock_buffer(mesh.bufferB);
    EXPECT_EQ(XRange(&mesh).low, 2.0f);
    EXPECT_EQ(XRange(&mesh).high, 2.0f);

    const D3DCOLORVALUE black{0, 0, 0, 0};
    const D3DCOLORVALUE white{1, 1, 1, 1};
    ColourLinear(&mesh, black, white);
    // Halfway between black and white is 0.5 in each channel, alpha included, and 127.5 is cut to
    // 127, or 0x7F.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].diffuse, 0x7F7F7F7Fu);
    // The colours are passed in the opposite order here; the midpoint is the same either way, so
    // the expected value does not change.
    ColourSmoothStep(&mesh, 2.0f, 2.0f, 0.5f, 0.2f, white, black);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].diffuse, 0x7F7F7F7Fu);
    // Channels past the ends saturate.
    EXPECT_EQ(PackColour(D3DCOLORVALUE{1.5f, -0.2f, 0.5f, -3.0f}), 0x00FF007Fu);
}

}  // namespace
