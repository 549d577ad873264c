// Undo and redo through the command interface, on the host engine with a recording device:
// what comes back must be the molecule as it was, down to the saved bytes and the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "edit/DeletionPermissions.h"
#include "edit/EditHistory.h"
#include "edit/MoleculeSnapshot.h"
#include "engine/Engine.h"
#include "io/MoleculeFile.h"
#include "io/MolfileExport.h"
#include "model/AtomNode.h"
#include "render/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "plugin/CommandInterface.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/CloudMeshes.h"
#include "render/SceneResources.h"
#include "support/PluginOnEngine.h"
#include "vireo/Vireo.h"

namespace {

namespace fs = std::filesystem;

// What must come back: the file bytes, every atom's "getatomkoords" answer, and the
// geometry behind it to the bit (screen places are whole pixels).
struct Molecule {
    std::string bytes;
    std::vector<std::string> coords;
    std::vector<std::string> geometry;
    bool operator==(const Molecule&) const = default;
};

// The first line that differs, for the failure message.
std::string difference(const Molecule& a, const Molecule& b) {
    if (a.bytes != b.bytes) return "saved bytes differ (" + std::to_string(a.bytes.size()) + " and " + std::to_string(b.bytes.size()) + ")";
    auto first = [](const std::vector<std::string>& x, const std::vector<std::string>& y, const char* what) {
        for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
            const std::string l = i < x.size() ? x[i] : "(none)";
            const std::string r = i < y.size() ? y[i] : "(none)";
            if (l != r) return std::string(what) + " " + std::to_string(i) + ": " + l + " / " + r;
        }
        return std::string();
    };
    const std::string coords = first(a.coords, b.coords, "coords");
    return coords.empty() ? first(a.geometry, b.geometry, "node") : coords;
}
void PrintTo(const Molecule& m, std::ostream* out) { *out << m.coords.size() << " nodes, " << m.bytes.size() << " bytes"; }

class History : public PluginOnEngine {
public:
    static constexpr std::uint32_t kId = 9161;

    void SetUp() override {
        resetEngine();
        folder = fs::temp_directory_path() / ("orvex-history-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        engine().resources().setRoot(folder);
        startPlugin(kId);
    }

    void TearDown() override {
        PluginOnEngine::TearDown();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    AtomNode* atom(int index) {
        renumber(scene);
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
    Pt centre(int index) {
        const RECT& r = atom(index)->state.screenRect;
        return Pt{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    }
    Pt linkMiddle(int child) {
        const Pt a = centre(child);
        const RECT& r = atom(child)->parent->state.screenRect;
        const Pt b{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        return Pt{(a.x + b.x) / 2, (a.y + b.y) / 2};
    }

    // A fresh engine and plug-in object, as SetUp makes them.
    void restart() {
        PluginOnEngine::TearDown();
        resetEngine();
        engine().resources().setRoot(folder);
        startPlugin(kId);
    }

    // The pointer pressed on atom 2 to turn its branch; where it was pressed.
    Pt pressOnBranch() {
        cmd("selatomsmode");
        cmd("bondrtn");
        const Pt p = centre(2);
        move(p);
        frame();
        down(p);
        cmd("selectedatom", "5");
        return p;
    }
    // The branch at atom 2 turned by hand, which "optimize" may then straighten.
    void turnByHand() {
        const Pt p = pressOnBranch();
        move(Pt{p.x + 30, p.y});
        frame();
        up();
    }

    // Ethane saved by another plug-in object of the same process; the molecule stays.
    void saveEthane() {
        cmd("deleteatom", "2");
        const std::string bytes = saved();
        std::ofstream(folder / "ethane.ovx", std::ios::binary) << bytes;
        cmd("undo");
    }
    // A file command whose dialog chooses the file of that name.
    void load(const std::string& command, const std::string& file) {
        engine().dialogs().queueAnswer((folder / file).string());
        cmd(command);
    }

    // Propane with hydrogens on the middle carbon and a five-ring on the last.
    void build() {
        cmd("addatom", "-1:5");
        cmd("addatom", "0:5");
        cmd("addatom", "1:5");
        cmd("addatom", "1:0");
        cmd("cycle5");
        cmd("addatom", "2:5");
        cmd("fit");
        frame();
        frame();
    }

    std::string saved() {
        const fs::path file = folder / "saved.ovx";
        fs::remove(file);
        saveMolecule(scene, file.string().c_str());
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Two frames: an edit may have asked for a camera fit, which the first one makes.
    Molecule state() {
        frame();
        frame();
        Molecule m;
        m.bytes = saved();
        int nodes = 0;
        walkPreOrder(scene->root, [](AtomNode*, void* c) { ++*static_cast<int*>(c); }, &nodes);
        engine().events().clearLines();
        for (int i = 0; i < nodes; ++i) cmd("getatomkoords", std::to_string(i));
        m.coords = engine().events().lines();
        renumber(scene);
        walkPreOrder(
            scene->root,
            [](AtomNode* n, void* c) {
                const NodeState& s = n->state;
                char line[512];
                // The partner by its index: the nodes are new ones after an undo.
                std::snprintf(line, sizeof line, "%a %a %a | %a %a %a %a | %a %a %a %a | %d %d %d %d %d %d",
                              s.worldPosition.x, s.worldPosition.y, s.worldPosition.z, s.localRotation.x,
                              s.localRotation.y, s.localRotation.z, s.localRotation.w, s.baseRotation.x,
                              s.baseRotation.y, s.baseRotation.z, s.baseRotation.w, s.fixed, n->nameLabel,
                              n->flipped, static_cast<int>(n->valenceOptions.size()), n->depth,
                              n->fusedPartner ? n->fusedPartner->state.index : -1);
                static_cast<std::vector<std::string>*>(c)->push_back(line);
            },
            &m.geometry);
        engine().events().clearLines();
        return m;
    }

    std::size_t undoCount() const { return object->history.undoCount(); }
    std::size_t redoCount() const { return object->history.redoCount(); }

    std::vector<std::string> historyEvents() {
        std::vector<std::string> out;
        for (const std::string& line : engine().events().lines())
            if (line.rfind("onHistory", 0) == 0) out.push_back(line);
        return out;
    }

    fs::path folder;
};

// Each kind of edit from the same molecule: one step, undone to the state before, redone to
// the state after, and undone again.
TEST_F(History, EveryKindOfEditIsUndoneAndRedoneExactly) {
    const std::string xml = R"(<atom type="n"><atom type="h"/><atom type="h" drawname="true"/></atom>)";
    struct Case {
        const char* name;
        std::function<void(History&)> prepare;  // what is no edit: modes, selection
        std::function<void(History&)> edit;
    };
    const Case cases[] = {
        {"addatom", nullptr, [](History& t) { t.cmd("addatom", "0:7"); }},
        {"add-mode click", nullptr, [](History& t) { t.click(t.centre(0), 6); }},
        {"ring by addatom", [](History& t) { t.cmd("cycle6"); }, [](History& t) { t.cmd("addatom", "0:5"); }},
        {"ring by click", [](History& t) { t.cmd("cycle3"); }, [](History& t) { t.click(t.centre(0)); }},
        {"deleteatom", nullptr, [](History& t) { t.cmd("deleteatom", "1"); }},
        {"deleteatom of a ring atom", nullptr, [](History& t) { t.cmd("deleteatom", "5"); }},
        {"delete-mode click", [](History& t) { t.cmd("delatomsmode"); }, [](History& t) { t.click(t.centre(2)); }},
        {"delete-mode click on a double link",
         [](History& t) {
             t.cmd("changelink", "1:2");
             t.cmd("delatomsmode");
         },
         [](History& t) { t.click(t.linkMiddle(1)); }},
        {"delatomsmode on a selection",
         [](History& t) {
             t.cmd("selatomsmode");
             t.click(t.centre(3));
         },
         [](History& t) { t.cmd("delatomsmode"); }},
        {"changelink", nullptr, [](History& t) { t.cmd("changelink", "1:2"); }},
        {"pending order on a selected link",
         [](History& t) {
             t.cmd("selatomsmode");
             t.click(t.linkMiddle(1));
         },
         [](History& t) { t.cmd("setdoublelink"); }},
        {"charge",
         [](History& t) {
             t.cmd("selatomsmode");
             t.click(t.centre(0));
         },
         [](History& t) { t.cmd("setpluscharge"); }},
        {"element change",
         [](History& t) {
             t.cmd("selatomsmode");
             t.click(t.centre(0));
         },
         [](History& t) { t.cmd("uselect", "7"); }},
        {"branch turned by a drag",
         [](History& t) {
             t.cmd("selatomsmode");
             t.cmd("bondrtn");
         },
         [](History& t) {
             const Pt p = t.centre(2);
             t.move(p);
             t.frame();
             t.down(p);
             t.cmd("selectedatom", "5");
             for (int dx = 5; dx <= 40; dx += 5) {
                 t.move(Pt{p.x + dx, p.y});
                 t.frame();
             }
             t.up();
         }},
        {"optimize after a hand turn", [](History& t) { t.turnByHand(); },
         [](History& t) { t.cmd("optimize"); }},
        {"setxml", nullptr, [xml](History& t) { t.cmd("setxml", xml); }},
        {"loadxml",
         [xml](History& t) { std::ofstream(t.folder / "n.xml") << xml; },
         [](History& t) { t.cmd("loadxml", "n.xml"); }},
        {"loadlib", [](History& t) { t.saveEthane(); }, [](History& t) { t.load("loadlib", "ethane.ovx"); }},
        {"setsmiles", nullptr, [](History& t) { t.cmd("setsmiles", "C1=CC=CC=C1O"); }},
        {"loadmol",
         // The molecule as another program would hand it back: its molfile export.
         [](History& t) { exportMolfile(t.scene, (t.folder / "propane.mol").string().c_str()); },
         [](History& t) { t.load("loadmol", "propane.mol"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* reset : {"deselectall", "setnocharge", "setsinglelink", "nocycle", "addatomsmode", "rtnmode"})
            cmd(reset);
        cmd("deleteatom", "0");
        build();
        if (c.prepare) c.prepare(*this);
        const Molecule before = state();
        const std::size_t steps = undoCount();
        c.edit(*this);
        const Molecule after = state();
        ASSERT_NE(before, after) << "the edit changed nothing";
        EXPECT_EQ(undoCount(), steps + 1);
        EXPECT_EQ(redoCount(), 0u);
        cmd("undo");
        Molecule now = state();
        EXPECT_EQ(now, before) << difference(now, before);
        EXPECT_EQ(redoCount(), 1u);
        cmd("redo");
        now = state();
        EXPECT_EQ(now, after) << difference(now, after);
        EXPECT_EQ(undoCount(), steps + 1);
        cmd("undo");
        now = state();
        EXPECT_EQ(now, before) << difference(now, before);
    }
}

// What is no edit takes no step: views, modes, selection, the camera, refused edits.
TEST_F(History, RefusedEditsAndOtherCommandsTakeNoStep) {
    build();
    const std::size_t steps = undoCount();
    engine().events().clearLines();
    move(Pt{30, 30});  // the pointer over the view, not pressed
    cmd("fullmodel");  // link lengths of the style, not an edit
    cmd("ballandstics");
    cmd("drawnames");
    cmd("rotate", "y:0.5");
    cmd("selatomsmode");
    frame();
    click(centre(1));
    cmd("deselectall");
    int hydrogen = 0;
    while (atom(hydrogen)->record.element != 0) ++hydrogen;
    const std::string h = std::to_string(hydrogen);
    cmd("addatom", "99:5");          // no such atom
    cmd("addatom", h + ":5");        // a hydrogen takes no second link
    cmd("changelink", h + ":3");     // refused by the valence rules
    cmd("loadxml", "missing.xml");
    engine().dialogs().queueCancel();
    cmd("loadlib");
    EXPECT_EQ(undoCount(), steps);
    EXPECT_TRUE(historyEvents().empty());
}

// A view style chosen after the edit holds for the molecule the undo brings back: its link
// lengths and effect kinds are the style's, as if the style had been chosen before the edit.
// Built twice the same way, so that a style chosen and left again is not in the way; the
// framing of the two builds may differ, so the screen places are left out.
TEST_F(History, AnUndoTakesTheViewStyleInForce) {
    // A double link gives the effects style something to show.
    auto fresh = [this] {
        cmd("ballandstics");
        cmd("deleteatom", "0");
        build();
        cmd("changelink", "1:2");
    };
    for (const char* style : {"fullmodel", "showeffects"}) {
        SCOPED_TRACE(style);
        fresh();
        cmd(style);
        Molecule styled = state();
        fresh();
        cmd("addatom", "0:7");
        cmd(style);
        cmd("undo");
        Molecule now = state();
        now.coords.clear();
        styled.coords.clear();
        EXPECT_EQ(now, styled) << difference(now, styled);
    }
}

// With the cloud meshes loaded and a cloud style shown, every atom's cloud copies come back
// with the vertices and colours they had.
TEST_F(History, CloudsComeBackAsTheyWere) {
    instance->set_owner(&engine().owner());
    engine().owner().setProperty("clouds", ORVEX_CLOUDS_DIR);
    object->properties_changed(0);
    ASSERT_NE(CloudEntry(scene, 0), nullptr);
    build();
    cmd("changelink", "1:2");
    cmd("showeffects");
    auto clouds = [this] {
        frame();  // the copies are made when a frame first draws them
        std::vector<std::string> out;
        irenderer* renderer = get_irenderer();
        for (int i = 0; AtomNode* a = atom(i); ++i) {
            const AtomMeshSet* copies = ResourcesOf(scene)->atoms.find(a);
            for (const MeshBuffers* mesh : {copies ? copies->ownCloud : nullptr, copies ? copies->parentCloud : nullptr}) {
                void* data = nullptr;
                if (mesh == nullptr || !renderer->lock_buffer(mesh->bufferB, 0, &data) || data == nullptr) {
                    out.emplace_back();
                    continue;
                }
                out.emplace_back(static_cast<const char*>(data), mesh->capacity * sizeof(CloudVertex));
                renderer->unlock_buffer(mesh->bufferB);
            }
        }
        return out;
    };
    const std::vector<std::string> before = clouds();
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(before[2].empty());
    const Molecule molecule = state();
    cmd("addatom", "0:7");
    cmd("undo");
    EXPECT_TRUE(clouds() == before);
    EXPECT_EQ(state(), molecule);
    cmd("redo");
    cmd("undo");
    EXPECT_TRUE(clouds() == before);
}

TEST_F(History, StepsEndAtBothEndsAndANewEditDropsRedo) {
    cmd("addatomsmode");
    click(Pt{100, 100});  // the root, on empty space
    frame();
    click(centre(0));
    frame();
    EXPECT_EQ(undoCount(), 2u);
    engine().events().clearLines();
    cmd("undo");
    cmd("undo");
    EXPECT_EQ(scene->root, nullptr);
    cmd("undo");  // past the first step: nothing, and nothing said
    EXPECT_EQ(historyEvents(), (std::vector<std::string>{"onHistory 1 1 1", "onHistory 0 2 0"}));
    for (const std::string& line : engine().events().lines()) EXPECT_EQ(line.rfind("onWarning", 0), std::string::npos) << line;
    cmd("redo");
    cmd("redo");
    cmd("redo");  // past the last
    EXPECT_EQ(undoCount(), 2u);
    EXPECT_EQ(redoCount(), 0u);
    cmd("undo");
    EXPECT_EQ(redoCount(), 1u);
    frame();
    click(centre(0), 7);  // a new edit
    EXPECT_EQ(redoCount(), 0u);
    cmd("redo");
    EXPECT_EQ(scene->root->children.size(), 1u);
    EXPECT_EQ(scene->root->children[0]->record.element, 7);
}

// The events the host learns the counts from follow the gate: an add-mode click tells, a
// host-driven "addatom" runs silent and tells nothing ("gethistory" asks), "undo" and
// "redo" tell. A ring's closing node is no atom.
TEST_F(History, TheHistoryEventFollowsTheGate) {
    cmd("addatom", "-1:5");
    cmd("addatom", "0:5");
    frame();
    EXPECT_TRUE(historyEvents().empty());
    cmd("gethistory");
    EXPECT_EQ(historyEvents(), (std::vector<std::string>{"onHistory 2 0 2"}));
    engine().events().clearLines();
    click(centre(1), 0);
    cmd("cycle3");
    click(centre(0));
    EXPECT_EQ(historyEvents(), (std::vector<std::string>{"onHistory 3 0 3", "onHistory 4 0 6"}));
    engine().events().clearLines();
    cmd("undo");
    cmd("redo");
    EXPECT_EQ(historyEvents(), (std::vector<std::string>{"onHistory 3 1 3", "onHistory 4 0 6"}));
}

// Atoms only: a fused ring's two nodes on the shared link are the atoms of the ring it is
// fused onto, counted once.
TEST_F(History, FusedRingsCountEachSharedAtomOnce) {
    cmd("cycle6");
    cmd("addatom", "-1:5");
    cmd("cycle6");
    cmd("addatom", "2:5");
    cmd("gethistory");
    EXPECT_EQ(historyEvents().back(), "onHistory 2 0 10");  // two fused six-rings: ten carbons
    struct Case {
        const char* smiles;
        int atoms;
    };
    for (const Case& c : {Case{"c1ccc2ccccc2c1", 18}, Case{"C1CCc2ccccc21", 19}, Case{"c1ccc2[nH]ccc2c1", 16}}) {
        engine().events().clearLines();
        cmd("setsmiles", c.smiles);
        ASSERT_FALSE(historyEvents().empty()) << c.smiles;
        EXPECT_EQ(historyEvents().back().substr(historyEvents().back().rfind(' ') + 1), std::to_string(c.atoms))
            << c.smiles;
    }
}

// "linkrings 1" makes a ring on a ring atom hang on it by a link: the same clicks as above
// give twelve carbons, and undo takes the ring away whole. Other arguments are refused.
TEST_F(History, LinkringsHangsTheNextRingsByALink) {
    cmd("cycle6");
    cmd("addatom", "-1:5");
    cmd("linkrings", "1");
    cmd("cycle6");
    cmd("addatom", "2:5");
    cmd("gethistory");
    EXPECT_EQ(historyEvents().back(), "onHistory 2 0 12");
    cmd("undo");
    EXPECT_EQ(historyEvents().back(), "onHistory 1 1 6");
    engine().events().clearLines();
    cmd("linkrings", "2");
    cmd("linkrings", "");
    EXPECT_EQ(engine().events().lines(), (std::vector<std::string>{"onRefused linkrings the argument must be 0 or 1",
                                                                   "onRefused linkrings the argument must be 0 or 1"}));
    cmd("linkrings", "0");
    cmd("redo");
    cmd("cycle6");
    cmd("addatom", "8:5");
    cmd("gethistory");
    EXPECT_EQ(historyEvents().back(), "onHistory 3 0 16");  // fused onto the linked ring
}

TEST_F(History, AnUndoThatClearsTheSelectionSaysSo) {
    cmd("addatom", "-1:5");
    cmd("addatom", "0:5");
    frame();
    cmd("selatomsmode");
    click(centre(1));
    ASSERT_EQ(scene->selectedCount, 1);
    engine().events().clearLines();
    cmd("undo");
    EXPECT_EQ(scene->selectedCount, 0);
    EXPECT_EQ(engine().events().lines(), (std::vector<std::string>{"noselected", "onHistory 1 1 1"}));
    cmd("redo");
    EXPECT_EQ(engine().events().lines().back(), "onHistory 2 0 2");
}

TEST_F(History, ManyEditsKeepTheLastTwoHundred) {
    // 250 edits: a chain of ten carbons, then the first link made double and single by turns.
    cmd("addatom", "-1:5");
    for (int i = 1; i < 10; ++i) cmd("addatom", std::to_string(i - 1) + ":5");
    for (int i = 0; i < 240; ++i) cmd("changelink", i % 2 ? "1:1" : "1:2");
    EXPECT_EQ(undoCount(), EditHistory::Depth);
    // The oldest kept step is the chain before the 41st change of the link.
    for (std::size_t i = 0; i < EditHistory::Depth; ++i) cmd("undo");
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_EQ(redoCount(), EditHistory::Depth);
    cmd("undo");
    int atoms = 0;
    walkPreOrder(scene->root, [](AtomNode*, void* c) { ++*static_cast<int*>(c); }, &atoms);
    EXPECT_EQ(atoms, 10);
    EXPECT_EQ(atom(1)->record.linkOrder, 1);
    for (std::size_t i = 0; i < EditHistory::Depth; ++i) cmd("redo");
    EXPECT_EQ(atom(1)->record.linkOrder, 1);
    EXPECT_EQ(undoCount(), EditHistory::Depth);
    cmd("undo");
    EXPECT_EQ(atom(1)->record.linkOrder, 2);
}

// A drag that turns nothing (the whole molecule rotated) takes no step; one that turns a
// branch takes one at the release, whatever frames came between.
TEST_F(History, ADragIsOneStepAtTheRelease) {
    build();
    const std::size_t steps = undoCount();
    const Pt p = pressOnBranch();
    EXPECT_EQ(scene->pivot, atom(2));
    for (int dx = 4; dx <= 40; dx += 4) {
        move(Pt{p.x + dx, p.y});
        frame();
        EXPECT_EQ(undoCount(), steps);
    }
    up();
    EXPECT_EQ(undoCount(), steps + 1);
    cmd("rtnmode");
    down(Pt{10, 10});
    for (int x = 20; x < 100; x += 20) {
        move(Pt{x, 10});
        frame();
    }
    up();
    EXPECT_EQ(undoCount(), steps + 1);
}

// Driven from the command table itself: every command it marks as an edit makes exactly one
// step from a state where it changes the molecule, and every other command makes none, with
// any argument. A new edit command without a case here fails, so none can miss its step.
TEST_F(History, TheCommandTableSaysWhichCommandsAreOneStep) {
    using Prepare = std::function<void(History&)>;
    auto selectAtom = [](int index) {
        return [index](History& t) {
            t.cmd("selatomsmode");
            t.click(t.centre(index));
        };
    };
    // A selected double link.
    auto selectLink = [](History& t) {
        t.cmd("selatomsmode");
        t.click(t.linkMiddle(1));
        t.cmd("setdoublelink");
    };
    const std::string xml = R"(<atom type="n"><atom type="h"/></atom>)";
    // The state each edit changes, then the edit. "setnolink" only sets the order new links
    // take, so it never changes the molecule.
    const std::map<std::string, std::pair<Prepare, Prepare>> edits = {
        {"selectedatom", {nullptr, [](History& t) { t.click(t.centre(0), 6); }}},
        {"addatom", {nullptr, [](History& t) { t.cmd("addatom", "0:7"); }}},
        {"deleteatom", {nullptr, [](History& t) { t.cmd("deleteatom", "1"); }}},
        {"changelink", {nullptr, [](History& t) { t.cmd("changelink", "1:2"); }}},
        {"uselect", {selectAtom(0), [](History& t) { t.cmd("uselect", "7"); }}},
        {"optimize", {[](History& t) { t.turnByHand(); }, [](History& t) { t.cmd("optimize"); }}},
        {"delatomsmode", {selectAtom(3), [](History& t) { t.cmd("delatomsmode"); }}},
        {"setsinglelink", {selectLink, [](History& t) { t.cmd("setsinglelink"); }}},
        {"setdoublelink",
         {[](History& t) {
              t.cmd("selatomsmode");
              t.click(t.linkMiddle(1));
          },
          [](History& t) { t.cmd("setdoublelink"); }}},
        {"setnolink", {selectLink, nullptr}},
        {"settroublink",
         // The middle carbon's hydrogen goes first, to leave it room for a triple link.
         {[](History& t) {
              int hydrogen = 0;
              while (t.atom(hydrogen)->record.element != 0) ++hydrogen;
              t.cmd("deleteatom", std::to_string(hydrogen));
              t.frame();
              t.frame();
              t.cmd("selatomsmode");
              t.click(t.linkMiddle(1));
          },
          [](History& t) { t.cmd("settroublink"); }}},
        {"setminuscharge", {selectAtom(0), [](History& t) { t.cmd("setminuscharge"); }}},
        {"setpluscharge", {selectAtom(0), [](History& t) { t.cmd("setpluscharge"); }}},
        {"loadxml",
         {[xml](History& t) { std::ofstream(t.folder / "n.xml") << xml; },
          [](History& t) { t.cmd("loadxml", "n.xml"); }}},
        {"setxml", {nullptr, [xml](History& t) { t.cmd("setxml", xml); }}},
        {"setsmiles", {nullptr, [](History& t) { t.cmd("setsmiles", "C1=CC=CC=C1O"); }}},
        {"addhydrogens", {nullptr, [](History& t) { t.cmd("addhydrogens"); }}},
        {"removehydrogens", {nullptr, [](History& t) { t.cmd("removehydrogens"); }}},
        {"relieve",
         // A carbon laid along the incoming link of a three-ring hung on a chain.
         {[](History& t) {
              t.cmd("deleteatom", "0");
              t.cmd("addatom", "-1:5");
              t.cmd("cycle3");
              t.cmd("addatom", "0:5");
              t.cmd("addatom", "1:5");
          },
          [](History& t) { t.cmd("relieve"); }}},
        {"loadlib", {[](History& t) { t.saveEthane(); }, [](History& t) { t.load("loadlib", "ethane.ovx"); }}},
        {"loadmol",
         {[](History& t) { exportMolfile(t.scene, (t.folder / "propane.mol").string().c_str()); },
          [](History& t) { t.load("loadmol", "propane.mol"); }}},
    };
    auto fresh = [this] {
        restart();
        build();
    };
    std::size_t covered = 0;
    for (std::size_t i = 0; const char* name = commandName(i); ++i) {
        SCOPED_TRACE(name);
        const HistoryRole role = commandHistoryRole(i);
        if (role == HistoryRole::Edit || role == HistoryRole::StructureEdit || role == HistoryRole::EditAfterDialog) {
            const auto found = edits.find(name);
            ASSERT_NE(found, edits.end()) << "an edit command with no case here";
            ++covered;
            fresh();
            if (found->second.first) found->second.first(*this);
            const Molecule before = state();
            const std::size_t steps = undoCount();
            if (!found->second.second) {
                cmd(name);
                EXPECT_EQ(state(), before);
                EXPECT_EQ(undoCount(), steps);
                continue;
            }
            found->second.second(*this);
            ASSERT_NE(state(), before) << "the case changed nothing";
            EXPECT_EQ(undoCount(), steps + 1);
            continue;
        }
        EXPECT_EQ(edits.count(name), 0u) << "a case for a command the table calls no edit";
        for (const char* argument : {"", "1", "0:5"}) {
            fresh();
            const std::size_t steps = undoCount() + redoCount();
            cmd(name, argument);
            engine().dialogs().clearAnswers();
            // "undo" and "redo" move a step from one side to the other and make none.
            EXPECT_EQ(undoCount() + redoCount(), steps) << "argument \"" << argument << "\"";
        }
    }
    EXPECT_EQ(covered, edits.size()) << "a case for a command not in the table";
}

// "undo" and "redo" while the pointer is still down end the open drag first, as a step of its
// own when it changed the molecule; the rest of the drag changes nothing and its release makes
// no step.
TEST_F(History, UndoAndRedoDuringEveryKindOfDragEndTheDrag) {
    const struct {
        const char* name;
        const char* mode;
        bool branch;  // pressed on an atom with a branch to turn: the drag changes the molecule
    } drags[] = {
        {"rotate", "rtnmode", false},
        {"move", "trnmode", false},
        {"scale", "sclmode", false},
        {"turn a branch", "bondrtn", true},
    };
    auto snapshot = [this] {
        frame();
        return MoleculeSnapshot::take(*scene);
    };
    for (const auto& drag : drags) {
        for (const std::string step : {"undo", "redo"}) {
            SCOPED_TRACE(std::string(drag.name) + ", " + step);
            restart();
            build();
            const MoleculeSnapshot built = snapshot();
            cmd("addatom", "0:7");
            const MoleculeSnapshot added = snapshot();
            if (step == "redo") cmd("undo");
            const MoleculeSnapshot start = snapshot();
            cmd("selatomsmode");
            cmd(drag.mode);
            const Pt p = drag.branch ? centre(2) : Pt{20, 20};
            move(p);
            frame();
            down(p);
            if (drag.branch) cmd("selectedatom", "5");
            for (int dx = 5; dx <= 20; dx += 5) {
                move(Pt{p.x + dx, p.y + dx / 2});
                frame();
            }
            const MoleculeSnapshot dragged = snapshot();
            ASSERT_EQ(dragged.sameMolecule(start), !drag.branch) << "the fixture's drag";
            cmd(step);
            const MoleculeSnapshot& expected =
                drag.branch ? (step == "undo" ? start : dragged) : (step == "undo" ? built : added);
            EXPECT_TRUE(snapshot().sameMolecule(expected));
            ASSERT_NE(scene->root, nullptr);
            const std::size_t undos = undoCount();
            const std::size_t redos = redoCount();
            EXPECT_EQ(undos, step == "undo" && !drag.branch ? 5u : 6u);
            EXPECT_EQ(redos, step == "undo" ? 1u : 0u);
            for (int dx = 25; dx <= 40; dx += 5) {
                move(Pt{p.x + dx, p.y + dx / 2});
                frame();
            }
            up();
            EXPECT_TRUE(snapshot().sameMolecule(expected)) << "the drag went on after the " << step;
            EXPECT_EQ(undoCount(), undos);
            EXPECT_EQ(redoCount(), redos);
        }
    }
}

}  // namespace
