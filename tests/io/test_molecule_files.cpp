// The molecule's binary file, its XML description and the Molfile export, driven through a
// real plug-in object whose events are recorded.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "PrivateDevice.h"
#include "edit/AddAtom.h"
#include "edit/Deletion.h"
#include "edit/ElementChange.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "engine/Engine.h"
#include "io/FileDialogs.h"
#include "io/MoleculeFile.h"
#include "io/MoleculeFilePlan.h"
#include "io/MoleculeLimits.h"
#include "io/MoleculeXml.h"
#include "io/MolfileDialog.h"
#include "io/MolfileExport.h"
#include "model/AtomNode.h"
#include "model/Elements.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "render/ViewStyle.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Events = std::vector<std::string>;

namespace {

// Codes are positions in the element table, and the event log uses the same numbers, so a carbon
// root shows up as "onRootAdded 5" and an added oxygen as "onAtomAdded 0 7".
constexpr int H = 0, Proton = 1, B = 4, C = 5, N = 6, O = 7, Oxide = 8, F = 9, Cl = 16, V = 21, Fe = 24;
// The Molfile export writes this code with the symbol "*" instead of an element's letters.
constexpr int Marker = 41;
// The same warning announces a refused load, a refused save and an XML text that cannot be used.
// For text given directly to the XML reader it comes alone, as there is no file to name.
const std::string CannotRead = "onWarning 6";

// The warning, then the file's name and why.
Events refused(const std::string& path, const std::string& reason) {
    // Tests compare this pair with the whole log, so a match also proves that no other event was
    // sent, such as a deletion of the old molecule.
    return {CannotRead, "onFileError \"" + path + "\" " + reason};
}
const std::string Malformed = "malformed: not an Orvex molecule file";
const std::string ValenceRefused = "the molecule it describes breaks the valence rules";

// The editing operations a test molecule is built with; each must succeed.
struct Build {
    // Borrowed from a plug-in object that must outlive the Build. Copies share the scene, so two
    // Build objects made from one fixture edit the same molecule.
    MoleculeScene* scene;

    // A null parent makes the new atom the root. EXPECT records a failure without stopping the
    // test, so a refused addition still hands null back to the caller.
    AtomNode* atom(AtomNode* parent, int code) {
        AtomNode* node = addAtom(scene, parent, code, false);
        EXPECT_NE(node, nullptr) << "adding " << code;
        return node;
    }
    void hydrogens(AtomNode* parent, int count) {
        for (int i = 0; i < count; ++i) atom(parent, H);
    }
    // A null target makes the ring the whole molecule; a ring atom as target gives a fused ring.
    // The chain has one node more than the ring has atoms, so n = 6 gives seven nodes. The result
    // is the first of them, from which ringNode counts.
    AtomNode* ring(AtomNode* target, int n) {
        AtomNode* start = buildRing(scene, target, n);
        EXPECT_NE(start, nullptr) << "ring of " << n;
        return start;
    }
    // The order is stored in the lower node of a link, so link(o, 2) sets the link between o and
    // its parent. The record is read back to show that the order was really taken.
    void link(AtomNode* node, int order) {
        setLinkOrder(scene, node, order);
        EXPECT_EQ(node->record.linkOrder, order);
    }
    void element(AtomNode* node, int code) {
        changeElement(scene, code, node);
        EXPECT_EQ(node->record.element, code);
    }
};

// The k-th node after the ring's Start along the chain (0 is the Start).
AtomNode* ringNode(AtomNode* start, int k) {
    // This relies on the chain's next node being the first child of each ring node, with
    // substituents after it. In a six-ring k = 5 is the Last and k = 6 the Closure; a k beyond the
    // end of the chain gives null.
    AtomNode* node = start;
    for (int i = 0; i < k && node; ++i) node = firstChild(node);
    return node;
}

std::vector<FileNodeRecord> recordsOf(const Bytes& bytes) {
    // The division drops an incomplete record at the end: 204 bytes give three records of 68, and
    // so do 210. Copying with memcpy avoids reading records through a byte pointer that may not be
    // aligned for them.
    std::vector<FileNodeRecord> records(bytes.size() / FileRecordSize);
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * FileRecordSize);
    return records;
}

Bytes bytesOf(const std::vector<FileNodeRecord>& records) {
    // The inverse of recordsOf. Together they let a test change single fields of a saved file and
    // turn the result back into bytes.
    Bytes bytes(records.size() * FileRecordSize);
    if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

// A record as the editor would store it for a fresh atom of that element.
FileNodeRecord recordFor(int code, int childCount, RingRole role = RingRole::None, int ringSize = 0,
                         int linkOrder = 1) {
    FileNodeRecord r;
    NodeState state;
    // The template fills both an atom record and a node state, but the file holds the record
    // alone, so the state is thrown away.
    elementTemplate(code, r.atom, state);
    std::vector<ValenceOption> options;
    elementValenceOptions(code, options);
    // The first valence option is the one a fresh atom starts with. An element without options
    // keeps what the template gave it.
    if (!options.empty()) r.atom.unpairedElectrons = options.front().valence;
    r.atom.isProton = code == Proton ? 1 : 0;
    // The default of 1 suits any node below the root. A root record must be given 0, because a
    // link order on the root makes the file malformed.
    r.atom.linkOrder = linkOrder;
    r.atom.ringSize = ringSize;
    r.childCount = childCount;
    r.ringRole = static_cast<int>(role);
    return r;
}

// Where two files first differ, as record and byte within it, for failure messages.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    // The form of mismatch with four iterators stops at the shorter file. If one file is the
    // beginning of the other, the reported place is therefore the shorter one's length. A first
    // difference at offset 96 reads "record 1 byte 28", from 96 / 68 and 96 % 68.
    const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (x == a.end() && y == b.end()) return "none";
    const auto at = static_cast<std::size_t>(x - a.begin());
    return "record " + std::to_string(at / FileRecordSize) + " byte " + std::to_string(at % FileRecordSize) +
           " (sizes " + std::to_string(a.size()) + ", " + std::to_string(b.size()) + ")";
}

// A file that cannot be opened gives no bytes, just as an empty one does. Callers that need to
// tell the two apart check for the file's existence themselves.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The walk takes a plain function and an untyped context, so the vector travels through the void
// pointer and is cast back here.
void collectNodes(AtomNode* node, void* context) { static_cast<std::vector<AtomNode*>*>(context)->push_back(node); }

// The list holds the nodes themselves, not copies. Comparing two such lists therefore tells
// whether the very same atoms are still in the scene, which equal file bytes alone would not show.
std::vector<AtomNode*> preOrder(MoleculeScene* scene) {
    std::vector<AtomNode*> nodes;
    walkPreOrder(scene->root, collectNodes, &nodes);
    return nodes;
}

// One plug-in object with its event log, a scratch folder that is also the resource root.
class MoleculeFiles : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the plug-in object already exists when the
    // engine is reset. In the destructor the body runs first, so the reset there also happens
    // while the plug-in object is alive.
    MoleculeFiles() {
        vireo::Engine::instance().reset();
        // This has to be a writable array and not a pointer to a literal, since mkdtemp replaces
        // the X characters in place.
        char pattern[] = "/tmp/orvex-files-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
        // With the scratch folder as resource root, a file written to the folder can be loaded by
        // its bare name, as loadBytes does with "in.ovx".
        vireo::Engine::instance().resources().setRoot(folder);
    }
    ~MoleculeFiles() override {
        // The overload with an error code does not throw on a file system error, which would end
        // the whole test program if it left a destructor.
        std::error_code error;
        fs::remove_all(folder, error);
        vireo::Engine::instance().reset();
    }

    MoleculeScene* scene() { return plugin.object->scene; }
    Build build() { return Build{scene()}; }
    Events& events() { return plugin.sink.events; }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // The file saveMolecule writes for the molecule now; saving sends nothing when it works.
    Bytes saved() {
        const fs::path probe = folder / "probe.ovx";
        // If an earlier probe were still there, a refused save would leave it in place and its old
        // bytes would pass for the present molecule.
        fs::remove(probe);
        saveMolecule(scene(), probe.c_str());
        Bytes bytes = readFile(probe);
        // Several tests count the entries of a folder to detect leftover temporary files, so the
        // probe must not stay behind.
        fs::remove(probe);
        return bytes;
    }

    // Loads a file of the resource root by its relative name; the events of the load only.
    Events load(const std::string& name) {
        // Clearing first drops what building the molecule has logged. The result is a copy, so
        // later operations do not change it.
        events().clear();
        loadMolecule(scene(), name.c_str());
        return events();
    }

    // The name is constant because the refusal events quote it: tests that call this expect
    // "in.ovx" in the onFileError line.
    Events loadBytes(const Bytes& bytes) {
        writeFile(folder / "in.ovx", bytes);
        return load("in.ovx");
    }

    fs::path folder;
    PluginFixture plugin;
};

// ---------------------------------------------------------------------------------------
// The file's layout

TEST_F(MoleculeFiles, OneCarbonIsOneRecord) {
    build().atom(nullptr, C);
    const Bytes bytes = saved();
    ASSERT_EQ(bytes.size(), 68u);
    const FileNodeRecord r = recordsOf(bytes)[0];
    EXPECT_EQ(r.atom.element, C);
    EXPECT_EQ(r.childCount, 0);
    EXPECT_EQ(r.ringRole, 0);
    // The whole atom part can be compared byte by byte because a lone carbon has no proton bound
    // to it. With one, the field protonBound would be 1 in memory and 0 in the file.
    EXPECT_EQ(std::memcmp(&r.atom, &scene()->root->record, sizeof(AtomRecord)), 0);
}

TEST_F(MoleculeFiles, AnEmptyMoleculeWritesNoFileAndSaysSo) {
    saveMolecule(scene(), path("empty.ovx").c_str());
    EXPECT_FALSE(fs::exists(folder / "empty.ovx"));
    EXPECT_EQ(events(), refused(path("empty.ovx"), "the molecule is empty: nothing to save"));
}

TEST_F(MoleculeFiles, CarbonWithTwoHydrogensIsThreeRecords) {
    Build b = build();
    b.hydrogens(b.atom(nullptr, C), 2);
    const auto records = recordsOf(saved());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].atom.element, C);
    EXPECT_EQ(records[0].childCount, 2);
    for (int i : {1, 2}) {
        EXPECT_EQ(records[i].atom.element, H);
        EXPECT_EQ(records[i].childCount, 0);
        EXPECT_EQ(records[i].atom.linkOrder, 1);
    }
}

TEST_F(MoleculeFiles, ChildrenOfANodeFormOneBlockInThePreOrderOfTheirParents) {
    // Root with A and B, A with C: written root, A, B, C (pre-order would be root, A, C, B).
    Build b = build();
    AtomNode* root = b.atom(nullptr, C);
    AtomNode* a = b.atom(root, C);
    b.atom(root, F);
    b.atom(a, N);
    const auto records = recordsOf(saved());
    ASSERT_EQ(records.size(), 4u);
    // A child does not directly follow its parent here: A is record 1, but its nitrogen is record
    // 3, behind the whole block of the root's two children. A reader needs the child counts to
    // find where each block begins.
    const int elements[] = {C, C, F, N};
    const int counts[] = {2, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].atom.element, elements[i]) << i;
        EXPECT_EQ(records[i].childCount, counts[i]) << i;
    }
}

TEST_F(MoleculeFiles, ARingAsTheWholeMoleculeIsItsChainAndLoadsWithOneRing) {
    build().ring(nullptr, 6);
    const Bytes bytes = saved();
    const auto records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        // For six ring atoms the roles run 1, 2, 2, 2, 2, 3, 4: the Start, four Members, the Last
        // and the Closure. The Closure is an extra node that ends the chain, which is why a ring
        // of 6 takes 7 records.
        const int role = i == 0 ? 1 : i == 5 ? 3 : i == 6 ? 4 : 2;
        EXPECT_EQ(records[i].ringRole, role) << i;
        EXPECT_EQ(records[i].childCount, i == 6 ? 0 : 1) << i;
        EXPECT_EQ(records[i].atom.ringSize, 6) << i;
    }

    const Events loaded = loadBytes(bytes);
    // The ring is loaded over the one still in the scene, so one old root is deleted and one new
    // carbon root added. A second "onRootAdded 5" would mean that the ring was built twice.
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "onRootAdded 5"), 1);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "delroot"), 1);
    EXPECT_EQ(saved(), bytes);
    EXPECT_EQ(preOrder(scene()).size(), 7u);
}

TEST_F(MoleculeFiles, TheProtonByteIsWrittenAsZeroAndComesBackWithTheProton) {
    Build b = build();
    AtomNode* nitrogen = b.atom(nullptr, N);
    b.hydrogens(nitrogen, 3);
    b.atom(nitrogen, Proton);
    ASSERT_EQ(nitrogen->record.protonBound, 1);
    const Bytes bytes = saved();
    ASSERT_EQ(bytes.size(), 5 * 68u);
    // The file does not carry the fact that a proton is bound, even though the node in memory has
    // it set, as the assertion above shows.
    EXPECT_EQ(bytes[28], 0);

    loadBytes(bytes);
    ASSERT_NE(scene()->root, nullptr);
    // Loading rebuilds the molecule atom by atom, so adding the proton again sets the nitrogen's
    // field. It cannot have come from the file, where the byte is 0.
    EXPECT_EQ(scene()->root->record.protonBound, 1);
    ASSERT_EQ(scene()->root->children.size(), 4u);
    EXPECT_EQ(scene()->root->children[3]->record.element, Proton);
    EXPECT_EQ(scene()->root->children[3]->record.isProton, 1);
}

// ---------------------------------------------------------------------------------------
// Round trips

struct Molecule {
    // Shown in the failure trace, since the whole corpus runs inside one test.
    const char* name;
    std::function<void(Build&)> make;
};

// Each entry builds one molecule in an empty scene using the editing operations, so what gets
// saved is something the editor can produce. Children keep the order in which they were added, so
// the order of the calls decides the order of the records.
const Molecule Corpus[] = {
    // The editor lets a proton be the root and take one link.
    {"proton root", [](Build& b) { b.hydrogens(b.atom(b.atom(nullptr, Proton), C), 3); }},
    {"ethanol", [](Build& b) {
         AtomNode* c1 = b.atom(nullptr, C);
         b.hydrogens(c1, 3);
         AtomNode* c2 = b.atom(c1, C);
         b.hydrogens(c2, 2);
         b.atom(b.atom(c2, O), H);
     }},
    {"branched", [](Build& b) {
         AtomNode* centre = b.atom(nullptr, C);
         for (int i = 0; i < 3; ++i) b.hydrogens(b.atom(centre, C), 3);
         b.atom(centre, Cl);
     }},
    {"ammonium", [](Build& b) {
         AtomNode* n = b.atom(nullptr, N);
         b.hydrogens(n, 3);
         b.atom(n, Proton);
     }},
    {"link orders 0 to 3", [](Build& b) {
         AtomNode* c1 = b.atom(nullptr, C);
         AtomNode* c2 = b.atom(c1, C);
         AtomNode* none = b.atom(c1, H);  // second child: its "no link" survives the re-layout
         // The orders have to add up to no more than carbon's four links at each step. In the end
         // c1 has 3 + 0, c2 has 3 + 1 and c3 has 1 + 2 + 1.
         b.link(c2, 3);
         b.link(none, 0);
         AtomNode* c3 = b.atom(c2, C);
         AtomNode* o = b.atom(c3, O);
         b.link(o, 2);
         b.hydrogens(c3, 1);
     }},
    {"formyl: a double link after a single one", [](Build& b) {
         AtomNode* c = b.atom(nullptr, C);
         b.atom(c, H);
         b.link(b.atom(c, O), 2);
     }},
    {"charges", [](Build& b) {
         AtomNode* o = b.atom(nullptr, O);
         // The charges are written straight into the records, as no editing operation of the Build
         // sets them. The values 5 and -5 must survive the round trip, while a file with a charge
         // of 6 is refused.
         o->record.charge = -1;
         AtomNode* c = b.atom(o, C);
         c->record.charge = 5;
         b.atom(c, Oxide)->record.charge = -5;
     }},
    {"valence options", [](Build& b) {
         AtomNode* v = b.atom(nullptr, V);
         for (int i = 0; i < 4; ++i) b.atom(v, F);
         AtomNode* fe = b.atom(v, Fe);  // a fifth link moves vanadium to 5
         b.atom(fe, Cl);
         b.link(b.atom(fe, O), 2);
     }},
    {"three-ring", [](Build& b) { b.hydrogens(b.ring(nullptr, 3), 2); }},
    {"five-ring with a double link", [](Build& b) {
         AtomNode* start = b.ring(nullptr, 5);
         b.link(ringNode(start, 1), 2);
         b.element(ringNode(start, 3), N);
     }},
    {"benzene", [](Build& b) {
         AtomNode* start = b.ring(nullptr, 6);
         // An order belongs to the link towards the parent, so 1, 3 and 5 make the bonds 0-1, 2-3
         // and 4-5 double. The bond that closes the ring, 5-0, stays single and the orders
         // alternate all the way round.
         for (int k : {1, 3, 5}) b.link(ringNode(start, k), 2);
         for (int k = 0; k < 6; ++k) b.atom(ringNode(start, k), H);
     }},
    {"two fused six-rings", [](Build& b) {
         AtomNode* start = b.ring(nullptr, 6);
         // A ring built on a ring atom shares that atom and the next one along the chain, here
         // positions 2 and 3.
         b.ring(ringNode(start, 2), 6);
     }},
    {"ring substituents", [](Build& b) {
         AtomNode* c = b.atom(nullptr, C);
         b.hydrogens(c, 3);
         AtomNode* start = b.ring(c, 6);
         b.element(ringNode(start, 3), N);
         b.atom(b.atom(ringNode(start, 2), O), H);
         b.hydrogens(ringNode(start, 4), 2);
         b.hydrogens(b.atom(ringNode(start, 5), C), 3);
     }},
    {"a ring on a chain on a ring", [](Build& b) {
         AtomNode* first = b.ring(nullptr, 6);
         AtomNode* chain = b.atom(ringNode(first, 1), C);
         b.ring(chain, 5);
     }},
    {"a lone ring Start", [](Build& b) {
         AtomNode* c = b.atom(nullptr, C);
         b.ring(c, 0);
     }},
};

TEST_F(MoleculeFiles, SaveLoadSaveGivesTheSameBytes) {
    for (const Molecule& molecule : Corpus) {
        SCOPED_TRACE(molecule.name);
        // Each molecule gets a plug-in object of its own, so it starts from an empty scene and a
        // log without the events of the entry before.
        PluginFixture other(9000);
        Build b{other.object->scene};
        molecule.make(b);
        // The file lies in the resource root, so the full path used for saving and the bare name
        // used for loading mean the same file.
        const fs::path file = folder / "corpus.ovx";
        saveMolecule(b.scene, file.c_str());
        const Bytes first = readFile(file);
        ASSERT_FALSE(first.empty());

        other.sink.events.clear();
        loadMolecule(b.scene, "corpus.ovx");
        const Events& loaded = other.sink.events;
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), CannotRead), 0);
        // "onWarning 0" is what a refused atom sends. Its absence shows that the rebuild accepted
        // each atom of a molecule that the editor itself had built.
        EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "onWarning 0"), 0);
        // Walks the rebuilt tree and checks that no node has an empty slot among its children.
        for (AtomNode* node : preOrder(b.scene))
            for (AtomNode* child : node->children) EXPECT_NE(child, nullptr);

        saveMolecule(b.scene, file.c_str());
        // The load has replaced the molecule built above, so equal bytes mean that the rebuilt
        // tree has the same fields and the same order of children as the first one.
        const Bytes again = readFile(file);
        EXPECT_TRUE(again == first) << firstDifference(again, first);
        EXPECT_EQ(b.scene->loading, 0);
        EXPECT_EQ(b.scene->fitFlags, 6);
    }
}

TEST_F(MoleculeFiles, LoadingSendsTheEventsOfTheOperations) {
    // Formaldehyde, loaded over a lone carbon: the old root goes, then every atom is added
    // and its stored link order set.
    Build b = build();
    AtomNode* c = b.atom(nullptr, C);
    b.hydrogens(c, 2);
    b.link(b.atom(c, O), 2);
    const Bytes bytes = saved();
    // The saved molecule is removed and a single carbon put in its place, so the load has exactly
    // one old atom to delete, giving one "onAtomDeleted 0".
    deleteAtom(scene(), scene()->root);
    b.atom(nullptr, C);

    // Each child is first added with a single link and then given its stored order. The oxygen,
    // node 3, therefore sends "onLinkChanged 3 1" on being added and "onLinkChanged 3 2"
    // afterwards. The hydrogens are stored with order 1, which they already have, so no second
    // event follows for them.
    const Events expected = {
        "delroot",         "onAtomDeleted 0", "onRootAdded 5",   "onLinkChanged 1 1", "onAtomAdded 0 0",
        "onLinkChanged 2 1", "onAtomAdded 0 0", "onLinkChanged 3 1", "onAtomAdded 0 7", "onLinkChanged 3 2",
    };
    EXPECT_EQ(loadBytes(bytes), expected);
}

TEST_F(MoleculeFiles, LoadingARingSendsTheRingBuildersEventsThenTheStoredOrders) {
    Build b = build();
    AtomNode* start = b.ring(nullptr, 6);
    for (int k : {1, 3, 5}) b.link(ringNode(start, k), 2);
    const Bytes bytes = saved();
    // The scene has to be empty before the load. Otherwise the log would begin with the deletion
    // of the old ring, which the reference below does not contain.
    deleteAtom(scene(), scene()->root);

    // The expected events are recorded from the ring builder itself, so this test keeps to its
    // point, that loading uses the builder, even if the builder's own events change.
    PluginFixture reference(9001);
    buildRing(reference.object->scene, nullptr, 6);
    Events expected = reference.sink.events;
    // Only nodes whose stored order differs from the builder's single links send a further event.
    // These are 1, 3 and 5, in the order of the chain.
    for (const char* stored : {"onLinkChanged 1 2", "onLinkChanged 3 2", "onLinkChanged 5 2"}) expected.push_back(stored);
    EXPECT_EQ(loadBytes(bytes), expected);
}

TEST_F(MoleculeFiles, TheLoadlibDialogPathIsServedOutsideTheResourceRoot) {
    build().atom(nullptr, N);
    // The process id keeps test programs that run at the same time from using the same file, which
    // lies outside each one's scratch folder.
    const fs::path elsewhere = fs::temp_directory_path() / ("orvex-elsewhere-" + std::to_string(getpid()) + ".ovx");
    saveMolecule(scene(), elsewhere.c_str());
    deleteAtom(scene(), scene()->root);

    // The load works with this outside path because the open dialog returned it. An absolute path
    // that no dialog has approved is reported as "not found", as another test checks.
    vireo::Engine::instance().dialogs().queueAnswer(elsewhere.string());
    std::string chosen;
    ASSERT_TRUE(askOpenPath(chosen));
    loadMolecule(scene(), chosen.c_str());
    // Removed before the assertions below, which would leave the function early if they failed.
    fs::remove(elsewhere);
    ASSERT_NE(scene()->root, nullptr);
    EXPECT_EQ(scene()->root->record.element, N);
}

TEST_F(MoleculeFiles, APathThatCannotBeReadSaysSoAndChangesNothing) {
    build().atom(nullptr, C);
    const Bytes before = saved();
    fs::create_directory(folder / "folder.ovx");
    ASSERT_EQ(mkfifo(path("fifo.ovx").c_str(), 0644), 0);
    auto& resources = vireo::Engine::instance().resources();
    // As the open dialog approves them: the library serves them by their full paths.
    resources.approve(path("folder.ovx"));
    resources.approve(path("fifo.ovx"));
    // A FIFO with no writer would block an ordinary open: this test would then hang.
    // The reason is found out beside the working folder, as a dialog's path is: the
    // resource folder's relative names are only checked to be refused.
    const struct {
        // An empty reason means that just the warning and the start of the file event are checked,
        // not the wording after the name.
        std::string name, reason;
    } cases[] = {{"missing.ovx", "not found"},
                 {path("absolute-but-not-chosen.ovx"), "not found"},
                 {path("folder.ovx"), "not a regular file"},
                 {"folder.ovx", ""},
                 {path("fifo.ovx"), "not a regular file"},
                 {"fifo.ovx", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Events events = load(c.name);
        if (c.reason.empty()) {
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0], CannotRead);
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the event begins with the expected text.
            EXPECT_EQ(events[1].rfind("onFileError \"" + c.name + "\" ", 0), 0u) << events[1];
        } else {
            EXPECT_EQ(events, refused(c.name, c.reason));
        }
        EXPECT_EQ(saved(), before);
    }
    // Refused paths must not leave a stream open either.
    EXPECT_EQ(resources.openStreams(), 0u);
}

TEST_F(MoleculeFiles, ADeviceIsNeitherReadNorReplaced) {
    build().atom(nullptr, C);
    const Bytes before = saved();
    // The lambda gathers its checks in a bool, as its outcome comes back to the test as the
    // DeviceRun value and not through EXPECT.
    const DeviceRun run = withPrivateDevice(folder, [&](const fs::path& node) {
        vireo::Engine::instance().resources().approve(node.string());
        const Events notRegular = refused(node.string(), "not a regular file");
        bool ok = load(node.string()) == notRegular && saved() == before;
        for (auto save : {saveMolecule, exportMolfile}) {
            events().clear();
            save(scene(), node.c_str());
            struct stat info {};
            // Uses lstat so that a link put in the node's place would not pass for the device: the
            // entry itself must still be a character device after both kinds of save.
            ok = ok && events() == notRegular && lstat(node.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
        }
        // A single entry in the node's folder shows that neither save left a temporary file beside
        // it.
        return ok && std::distance(fs::directory_iterator(node.parent_path()), fs::directory_iterator()) == 1;
    });
    if (run == DeviceRun::Unavailable) GTEST_SKIP() << "no private mount namespace for a device node here";
    EXPECT_EQ(run, DeviceRun::Passed);
}

TEST_F(MoleculeFiles, SavesRefuseAnythingButAWritableFileAndFollowLinks) {
    Build b = build();
    // The molecule must not be empty, or both savers would refuse it for that reason before the
    // target mattered.
    b.hydrogens(b.atom(nullptr, C), 1);
    struct Saver {
        const char* name;
        void (*save)(MoleculeScene*, const char*);
    };
    for (const Saver saver : {Saver{"savelib", saveMolecule}, Saver{"savemol", exportMolfile}}) {
        SCOPED_TRACE(saver.name);
        // Each saver works in its own folder, so the entry counts at the end are not mixed up.
        const fs::path dir = folder / saver.name;
        fs::create_directory(dir);
        const std::string old = "old bytes";
        std::ofstream(dir / "read-only") << old;
        fs::permissions(dir / "read-only", fs::perms(0444));
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
        fs::create_directory(dir / "folder");
        fs::create_symlink(dir / "read-only", dir / "link-to-read-only");
        fs::create_symlink(dir / "nowhere", dir / "dangling");
        const struct {
            const char* name;
            const char* reason;
        } targets[] = {{"read-only", "no permission"},
                       {"fifo", "not a regular file"},
                       {"folder", "not a regular file"},
                       {"link-to-read-only", "no permission"},
                       {"dangling", "not found: the link names nothing"}};
        for (const auto& target : targets) {
            SCOPED_TRACE(target.name);
            events().clear();
            saver.save(scene(), (dir / target.name).c_str());
            EXPECT_EQ(events(), refused((dir / target.name).string(), target.reason));
        }
        const Bytes oldBytes(old.begin(), old.end());
        EXPECT_EQ(readFile(dir / "read-only"), oldBytes);
        EXPECT_EQ(fs::status(dir / "read-only").permissions(), fs::perms(0444));
        EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
        EXPECT_TRUE(fs::is_directory(dir / "folder"));
        EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
        // A save through the dangling link must not create the file that the link names.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));

        // A link to a writable file: the file is written in its own folder, the link stays.
        const fs::path elsewhere = dir / "folder";
        std::ofstream(elsewhere / "target") << old;
        // With the usual umask a newly created file would get 0644, so finding 0640 afterwards
        // shows that the save kept the mode of the file it replaced.
        fs::permissions(elsewhere / "target", fs::perms(0640));
        fs::create_symlink(elsewhere / "target", dir / "link");
        events().clear();
        saver.save(scene(), (dir / "link").c_str());
        EXPECT_TRUE(events().empty());
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
        EXPECT_EQ(fs::read_symlink(dir / "link"), elsewhere / "target");
        const Bytes written = readFile(elsewhere / "target");
        EXPECT_NE(written, oldBytes);
        // The other saver writes a Molfile, which cannot be compared with the bytes of the binary
        // format.
        if (saver.save == saveMolecule) {
            EXPECT_EQ(written, saved());
        }
        EXPECT_EQ(fs::status(elsewhere / "target").permissions(), fs::perms(0640));
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1) << "a temporary file was left";
        // The six entries are read-only, fifo, folder, link-to-read-only, dangling and link. A
        // seventh would be something that a save left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
    }
}

// ---------------------------------------------------------------------------------------
// Files that cannot be read

TEST_F(MoleculeFiles, AnUnreadableFileLeavesTheMoleculeAndSaysSo) {
    // A ring on a carbon, a ring fused onto it, substituents; the scene is left empty.
    Build b = build();
    AtomNode* root = b.atom(nullptr, C);
    AtomNode* start = b.ring(root, 6);
    b.ring(ringNode(start, 2), 6);
    b.hydrogens(ringNode(start, 4), 2);
    b.atom(root, O);
    const Bytes good = saved();
    deleteAtom(scene(), scene()->root);

    const auto records = recordsOf(good);
    ASSERT_GE(records.size(), 16u);
    // Record 1 is the ring's Start, record 2 the oxygen, 3 the ring's first Member.
    ASSERT_EQ(records[1].ringRole, 1);
    ASSERT_EQ(records[2].atom.element, O);
    ASSERT_EQ(records[3].ringRole, 2);

    // Each case starts from a fresh copy of the good records and changes them in one respect, so a
    // refusal can be put down to that change.
    auto edited = [&](std::function<void(std::vector<FileNodeRecord>&)> edit) {
        auto copy = records;
        edit(copy);
        return bytesOf(copy);
    };
    // A constant seed makes the generator give the same sequence in each run, so a failing case
    // can be repeated. Each call of noise carries on where the last one stopped, so blocks of the
    // same size still differ.
    std::mt19937 random(20240611);
    auto noise = [&](std::size_t size) {
        Bytes bytes(size);
        for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
        return bytes;
    };

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"truncated by a record", Bytes(good.begin(), good.end() - 68)},
        {"truncated inside a record", Bytes(good.begin(), good.end() - 10)},
        {"a size not a multiple of 68", [&] { Bytes b = good; b.insert(b.end(), 5, 0); return b; }()},
        {"a record left over", [&] { Bytes b = good; b.insert(b.end(), good.end() - 68, good.end()); return b; }()},
        {"random bytes", noise(68 * 7)},
        {"random bytes, odd size", noise(1000)},
        {"element code 44", edited([](auto& r) { r[2].atom.element = 44; })},
        {"element code -1", edited([](auto& r) { r[2].atom.element = -1; })},
        {"ring size 7", edited([](auto& r) { r[1].atom.ringSize = 7; })},
        {"ring size 2", edited([](auto& r) { r[1].atom.ringSize = 2; })},
        {"ring role 5", edited([](auto& r) { r[2].ringRole = 5; })},
        {"child count 7", edited([](auto& r) { r[0].childCount = 7; })},
        {"negative child count", edited([](auto& r) { r[2].childCount = -1; })},
        {"child counts promising more records", edited([](auto& r) { r[2].childCount = 3; })},
        {"a chain record with another role", edited([](auto& r) { r[3].ringRole = 3; })},
        {"a chain record of another size", edited([](auto& r) {
             for (auto& x : r)
                 if (x.ringRole == 4) x.atom.ringSize = 5;
         })},
        {"a ring Start where the chain continues", edited([](auto& r) { r[3].ringRole = 1; })},
        {"a ring atom where no chain continues", edited([](auto& r) {
             // Puts a ring Member where the oxygen was, directly below the plain root carbon. Its
             // child count is set to 0 so that the number of records still fits the counts.
             r[2] = r[3];
             r[2].childCount = 0;
         })},
        {"a ring member without its chain child", edited([](auto& r) { r[3].childCount = 0; })},
        {"a link order of 5", edited([](auto& r) { r[2].atom.linkOrder = 5; })},
        {"a link order on the root", edited([](auto& r) { r[0].atom.linkOrder = 1; })},
        // The loader takes a ring node's first record for its chain continuation, and a
        // Closure has none: nothing can be rebuilt on it.
        {"a Closure with a child", [&] {
             auto copy = records;
             for (auto& x : copy)
                 if (x.ringRole == 4) {
                     x.childCount = 1;
                     break;
                 }
             // Supplies the record that the raised child count promises, so the total still agrees
             // and the refusal is about the Closure having a child.
             copy.push_back(recordFor(H, 0));
             return bytesOf(copy);
         }()},
        {"a charge of 6", edited([](auto& r) { r[2].atom.charge = 6; })},
        {"lone pairs beyond the element's", edited([](auto& r) { r[2].atom.lonePairs = 99; })},
        {"another element's valence fields", edited([](auto& r) { r[2].atom.element = N; })},
        {"a proton with children", edited([](auto& r) {
             r[2].atom.element = Proton;
             r[2].atom.isProton = 1;
             r[2].childCount = 1;
         })},
    };
    // Sizes go from one to five whole records, each four times over, so the length of these blocks
    // gives no reason to refuse them.
    for (int seed = 0; seed < 20; ++seed) cases.push_back({"more random bytes", noise(68 * (1 + seed % 5))});

    // The molecule that has to survive each refusal. It is built after the good file was saved, so
    // its bytes differ from that file's.
    b.hydrogens(b.atom(b.atom(nullptr, C), O), 1);
    const Bytes before = saved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Events events = loadBytes(c.bytes);
        if (c.bytes.empty()) {
            EXPECT_EQ(events, refused("in.ovx", "the file is empty"));
        } else {
            // A bad file may be stopped by the checks on its records or by the valence rules
            // during the rebuild. The test accepts either reason, but requires that nothing else
            // is logged.
            EXPECT_TRUE(events == refused("in.ovx", Malformed) || events == refused("in.ovx", ValenceRefused))
                << ::testing::PrintToString(events);
        }
        EXPECT_EQ(saved(), before);
    }
    // The unedited file does load.
    const Events loaded = loadBytes(good);
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), CannotRead), 0);
    // Shows that the base of the edited cases is itself a valid file, without which their refusals
    // would prove nothing.
    EXPECT_EQ(saved(), good);
}

TEST_F(MoleculeFiles, FilesBeyondTheSizeAndDepthLimitsAreRefused) {
    // Rebuilding trees that large is slow (every addition refreshes the whole world), so the
    // accepted sides are checked on the plan alone.
    auto chain = [](int length) {
        std::vector<FileNodeRecord> records;
        // Every carbon but the last has one child, and only the root has link order 0. chain(3)
        // gives child counts 1, 1, 0 and link orders 0, 1, 1, so the depth equals the number of
        // records.
        for (int i = 0; i < length; ++i)
            records.push_back(recordFor(C, i + 1 < length ? 1 : 0, RingRole::None, 0, i ? 1 : 0));
        return bytesOf(records);
    };
    // Carbons, the root with four children and every other with three: shallow and wide.
    auto tree = [](int count) {
        // Numbers the carbons level by level: node 0 has children 1 to 4, node 1 has 5 to 7 and
        // node 2 has 8 to 10. For late nodes the first number is beyond count, the loop does not
        // run and they become leaves. With its parent, an inner carbon has at most four links.
        auto children = [count](int k) {
            const int first = k == 0 ? 1 : 3 * k + 2;
            const int last = std::min(count, first + (k == 0 ? 4 : 3));
            std::vector<int> list;
            for (int c = first; c < last; ++c) list.push_back(c);
            return list;
        };
        std::vector<FileNodeRecord> records{recordFor(C, static_cast<int>(children(0).size()), RingRole::None, 0, 0)};
        // Writes the whole block of a node's children before going down into the first of them,
        // which is the order of the file's layout. It is a std::function because a lambda cannot
        // call itself by name otherwise.
        std::function<void(int)> visit = [&](int k) {
            for (int c : children(k)) records.push_back(recordFor(C, static_cast<int>(children(c).size())));
            for (int c : children(k)) visit(c);
        };
        visit(0);
        return bytesOf(records);
    };
    MoleculeFilePlan plan;
    const Bytes deepest = chain(MaxFileDepth);
    // The limits are inclusive: a chain of exactly MaxFileDepth and a tree of exactly
    // MaxFileRecords are still accepted.
    EXPECT_TRUE(planMoleculeFile(deepest.data(), deepest.size(), plan));
    EXPECT_EQ(plan.nodes.size(), static_cast<std::size_t>(MaxFileDepth));
    const Bytes largest = tree(static_cast<int>(MaxFileRecords));
    EXPECT_TRUE(planMoleculeFile(largest.data(), largest.size(), plan));
    EXPECT_EQ(plan.nodes.size(), MaxFileRecords);

    build().atom(nullptr, N);
    const Bytes before = saved();
    // 34816 bytes are 512 records of 68. One record more makes 34884 bytes, which is refused by
    // the file's size.
    EXPECT_EQ(loadBytes(chain(MaxFileDepth + 1)), refused("in.ovx", "too large (more than 34816 bytes)"));
    EXPECT_EQ(loadBytes(tree(static_cast<int>(MaxFileRecords) + 1)), refused("in.ovx", "too large (more than 34816 bytes)"));
    EXPECT_EQ(saved(), before);
}

TEST_F(MoleculeFiles, AMoleculeTheValenceRulesRefuseLeavesTheOldOneExactly) {
    // Every record is valid on its own; the rebuild is refused part-way.
    const std::vector<std::vector<FileNodeRecord>> files = {
        // A carbon with five hydrogens.
        {recordFor(C, 5, RingRole::None, 0, 0), recordFor(H, 0), recordFor(H, 0), recordFor(H, 0), recordFor(H, 0),
         recordFor(H, 0)},
        // An oxygen promised three links: the third child is refused, after a branch was built.
        {recordFor(O, 3, RingRole::None, 0, 0), recordFor(C, 1), recordFor(H, 0), recordFor(C, 2), recordFor(F, 0),
         recordFor(H, 0), recordFor(H, 0)},
    };
    Build b = build();
    AtomNode* root = b.atom(nullptr, N);
    b.hydrogens(b.atom(root, C), 3);
    b.link(b.atom(root, O), 2);
    const Bytes before = saved();
    // Remembers the nodes themselves, as an old molecule that was deleted and rebuilt would save
    // to the same bytes.
    const std::vector<AtomNode*> nodes = preOrder(scene());
    for (const auto& records : files) {
        EXPECT_EQ(loadBytes(bytesOf(records)), refused("in.ovx", ValenceRefused));
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(preOrder(scene()), nodes);  // the very same atoms, not a copy
        EXPECT_EQ(scene()->loading, 0);
    }
}


TEST_F(MoleculeFiles, AFailedWriteKeepsTheOldFile) {
    build().atom(nullptr, C);
    const fs::path target = folder / "kept.ovx";
    saveMolecule(scene(), target.c_str());
    const Bytes old = readFile(target);
    ASSERT_EQ(old.size(), 68u);
    build().hydrogens(scene()->root, 4);

    // The disk fills up after 100 bytes: the new file of 340 cannot be written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and saveMolecule can report it.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards without special rights.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    events().clear();
    saveMolecule(scene(), target.c_str());
    // The limit and the signal handler are put back before anything is asserted, so a failure
    // cannot leave them in force for later tests or for the test program's own output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(events(), refused(target.string(), "too large for the file size limit of this process"));
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "a temporary file was left";
}

TEST_F(MoleculeFiles, AFolderThatTakesNoFileSaysSo) {
    build().atom(nullptr, C);
    // A folder already bearing the file's name: the save must neither replace it nor write into
    // it.
    fs::create_directory(folder / "taken.ovx");
    const struct {
        fs::path target;
        const char* reason;
    } cases[] = {{folder / "no-such-folder" / "a.ovx", "not found: the folder does not exist"},
                 {folder / "taken.ovx", "not a regular file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        events().clear();
        saveMolecule(scene(), c.target.c_str());
        EXPECT_EQ(events(), refused(c.target.string(), c.reason));
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.ovx"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------------------
// The XML description

class MoleculeXml : public MoleculeFiles {
protected:
    // As "setxml" hands it over: the command interface has lower-cased the whole text.
    Events setxml(std::string text) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold. Attribute names are lowered here too, unlike in
        // loadMoleculeXml.
        for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        events().clear();
        // The result is true even for a text that is refused, so a test of a refusal has to look
        // at the events.
        EXPECT_TRUE(readMoleculeXml(scene(), text.c_str()));
        return events();
    }
    AtomNode* root() { return scene()->root; }
};

TEST_F(MoleculeXml, NestingGivesTheTree) {
    // The scene is still empty at this point, so the log starts with the new root and contains no
    // deletion. Later calls in the same test replace the molecule built before.
    const Events built = setxml(R"(<atom type="c"><atom type="h"/><atom type="h"/></atom>)");
    const Events expected = {"onRootAdded 5", "onLinkChanged 1 1", "onAtomAdded 0 0", "onLinkChanged 2 1",
                             "onAtomAdded 0 0"};
    EXPECT_EQ(built, expected);

    setxml(R"(<?xml version="1.0"?>
        <!-- a comment -->
        <molecule>
          <atom type="c">
            <atom type="c"> <atom type="o"/> </atom>
            <atom type="h"/>
          </atom>
        </molecule>)");
    ASSERT_NE(root(), nullptr);
    ASSERT_EQ(root()->children.size(), 2u);
    EXPECT_EQ(root()->children[0]->record.element, C);
    EXPECT_EQ(root()->children[1]->record.element, H);
    ASSERT_EQ(root()->children[0]->children.size(), 1u);
    EXPECT_EQ(root()->children[0]->children[0]->record.element, O);
}

TEST_F(MoleculeXml, RingFormsAndRingPositions) {
    struct Case {
        const char* text;
        int ringSize;             // of the root
        int position;             // ring position that should carry the inner atoms, -1: none
        int positionElement;      // its element
        int startChildren;        // children of the root (the chain and any substituents)
    };
    const Case cases[] = {
        {R"(<atom type="c:6"><atom index="2" type="n"><atom type="h"/></atom></atom>)", 6, 2, N, 1},
        {R"(<atom type="c:6"><atom index="2" type="c"><atom type="h"/></atom></atom>)", 6, 2, C, 1},
        // Position 0 is the Start itself, so the hydrogen is its substituent.
        {R"(<atom type="c:6"><atom index="0" type="n"><atom type="h"/></atom></atom>)", 6, -1, N, 2},
        {R"(<atom type="x_5"><atom index="4" type="n"><atom type="h"/></atom></atom>)", 5, 4, N, 1},
        // "index" after "type" selects no ring atom: a nitrogen is added to the Start.
        {R"(<atom type="c:6"><atom type="n" index="2"/></atom>)", 6, -1, C, 2},
        // A position past the ring names no atom; the inner atom goes to the Start.
        {R"(<atom type="c:6"><atom index="9" type="n"><atom type="h"/></atom></atom>)", 6, -1, C, 2},
        {R"(<atom type="c:3"/>)", 3, -1, C, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setxml(c.text);
        ASSERT_NE(root(), nullptr);
        EXPECT_EQ(root()->state.ringRole, RingRole::Start);
        EXPECT_EQ(root()->record.ringSize, c.ringSize);
        EXPECT_EQ(static_cast<int>(root()->children.size()), c.startChildren);
        // Counts the ring's atoms, one more for the Closure, the root's substituents beside the
        // chain, and the hydrogen on the chosen position. The first case gives 6 + 1 + 0 + 1 = 8;
        // the one with index 0 gives 6 + 1 + 1 + 0 = 8.
        EXPECT_EQ(preOrder(scene()).size(), static_cast<std::size_t>(c.ringSize + 1 + (c.startChildren - 1) +
                                                                        (c.position >= 0 ? 1 : 0)));
        if (c.position >= 0) {
            AtomNode* atom = ringNode(root(), c.position);
            EXPECT_EQ(atom->record.element, c.positionElement);
            // The chain's next node is the first child, so the hydrogen added by the text is the
            // second.
            ASSERT_EQ(atom->children.size(), 2u);
            EXPECT_EQ(atom->children[1]->record.element, H);
        }
    }
    // The case with index 0 has position -1 in the table, which skips the element check in the
    // loop. The changed element of the Start is therefore checked here.
    setxml(cases[2].text);
    EXPECT_EQ(root()->record.element, N);
}

TEST_F(MoleculeXml, AttributesAreReadInTheirOrder) {
    struct Case {
        const char* text;
        int linkOrder;
    };
    // "troub" is the word the reader takes for order 3 and has to be spelled that way. An unknown
    // word leaves the new atom with its single link.
    const Case cases[] = {
        {R"(<atom type="c"><atom type="c" link="double"/></atom>)", 2},
        {R"(<atom type="c"><atom type="c" link="troub"/></atom>)", 3},
        {R"(<atom type="c"><atom type="c" link="other"/></atom>)", 1},
        {R"(<atom type="c"><atom link="double" type="c"/></atom>)", 1},  // no atom yet: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setxml(c.text);
        ASSERT_EQ(root()->children.size(), 1u);
        EXPECT_EQ(root()->children[0]->record.linkOrder, c.linkOrder);
    }
}

TEST_F(MoleculeXml, NamesOutsideTheTableAddHydrogen) {
    // An unknown or empty name is no error: the atom is still made, so atoms nested inside it have
    // a parent.
    for (const char* text : {R"(<atom type="zz"/>)", R"(<atom type="cr"/>)", R"(<atom type=""/>)"}) {
        SCOPED_TRACE(text);
        setxml(text);
        ASSERT_NE(root(), nullptr);
        EXPECT_EQ(root()->record.element, H);
    }
    setxml(R"(<atom type="o-"><atom type="h+"/></atom>)");
    EXPECT_EQ(root()->record.element, Oxide);
    EXPECT_EQ(root()->children[0]->record.element, Proton);
}

TEST_F(MoleculeXml, LabelsFlipsAndTheView) {
    setxml(R"(<molecule view="wireframe"/><atom type="c:6" drawname="true" drawlength="false" flipped="true">)"
           R"(<atom index="1" type="c" drawname="maybe"/></atom>)");
    EXPECT_EQ(scene()->viewStyle, 1);
    EXPECT_EQ(root()->nameLabel, 1);
    // A label setting has three values: 1 for "true", 2 for "false" and 0 where the word is
    // unknown, as "maybe" shows below. The flip has no such third value: "no" gives a plain 0.
    EXPECT_EQ(root()->lengthLabel, 2);
    EXPECT_EQ(root()->flipped, 1);
    EXPECT_EQ(ringNode(root(), 1)->nameLabel, 0);
    EXPECT_EQ(ringNode(root(), 1)->flipped, 0);

    setxml(R"(<molecule view="nonsense"><atom type="c" flipped="no"/></molecule>)");
    // An unknown view name leaves the style from the text before, here wireframe, in force.
    EXPECT_EQ(scene()->viewStyle, 1);
    EXPECT_EQ(root()->flipped, 0);
    setxml(R"(<molecule view="fullmodel"/>)");
    EXPECT_EQ(scene()->viewStyle, 4);
}

TEST_F(MoleculeXml, ReadingOverAMoleculeDeletesItWithItsEvents) {
    build().atom(nullptr, C);
    // The flag and the count are set together by hand so that the root stands as a selected atom.
    // The count of 0 at the end shows that deleting it on reading also takes it out of the
    // selection.
    scene()->root->state.atomFlags |= 2;
    scene()->selectedCount = 1;
    const Events built = setxml(R"(<atom type="o"/>)");
    const Events expected = {"delroot", "onAtomDeleted 0", "onRootAdded 7"};
    EXPECT_EQ(built, expected);
    EXPECT_EQ(root()->record.element, O);
    EXPECT_EQ(scene()->selectedCount, 0);
    EXPECT_EQ(scene()->loading, 0);
}

TEST_F(MoleculeXml, ARefusedAtomHandsItsChildrenToTheEnclosingAtom) {
    // Three hydrogens take the carbon's lone pair, so the proton is refused; the fluorine
    // inside it goes to the carbon.
    const Events built = setxml(R"(<atom type="c"><atom type="h"/><atom type="h"/><atom type="h"/>)"
                                R"(<atom type="h+" link="double" drawname="true"><atom type="f"/></atom></atom>)");
    EXPECT_EQ(std::count(built.begin(), built.end(), "onWarning 0"), 1);
    ASSERT_EQ(root()->children.size(), 4u);
    EXPECT_EQ(root()->children[3]->record.element, F);
    // The attributes written on the refused proton go with it: its double link and its label do
    // not pass to the fluorine that takes its place.
    EXPECT_EQ(root()->children[3]->record.linkOrder, 1);
    EXPECT_EQ(root()->children[3]->nameLabel, 0);
}

TEST_F(MoleculeXml, ATextBeyondTheBoundKeepsTheOldMolecule) {
    const auto withAtoms = [](int count) {
        std::string text = R"(<atom type="c">)";
        for (int i = 0; i < count; ++i) text += R"(<atom type="h"/>)";
        return text + R"(</atom><molecule view="wireframe"/>)";
    };
    // A carbon chain with a three-ring on every link: each level is five nodes, one more
    // than its two elements suggest.
    const auto ringChain = [](int levels) {
        // Each level adds a three-ring of four nodes and one carbon, with one carbon at the top.
        // 102 levels make 1 + 5 * 102 = 511 nodes and 103 make 516, past the bound of 512.
        std::string text = R"(<atom type="c">)";
        for (int i = 0; i < levels; ++i) text += R"(<atom type="c:3"/><atom type="c">)";
        // One end tag more than there are levels, because the outermost carbon has to be closed
        // too. The ring elements close themselves.
        for (int i = 0; i <= levels; ++i) text += "</atom>";
        return text;
    };
    setxml(R"(<atom type="n"/>)");
    const Bytes before = saved();
    for (const std::string& text : {withAtoms(2 * MaxMoleculeNodes), ringChain(103)}) {
        EXPECT_EQ(setxml(text), Events{CannotRead});
        EXPECT_EQ(saved(), before);
        // The first text ends with a request for wireframe, which would make this 1. It staying at
        // 2 shows that the view of a refused text is not applied.
        EXPECT_EQ(scene()->viewStyle, 2);
    }
    // One level less fits, and the loader takes the file it saves. (Loading it again would
    // only run the same checks and builders, at the cost of a second optimiser run.)
    const Events built = setxml(ringChain(102));
    EXPECT_EQ(std::count(built.begin(), built.end(), CannotRead), 0);
    const Bytes largest = saved();
    EXPECT_EQ(largest.size(), 511 * FileRecordSize);
    MoleculeFilePlan plan;
    EXPECT_TRUE(planMoleculeFile(largest.data(), largest.size(), plan));

    // Only an element's first 64 attributes are read.
    const auto withPadding = [](int count) {
        // The type comes after the padding. With 63 fillers it is the 64th attribute and is read;
        // with 64 it is the 65th and is ignored, so no atom is made and the scene ends up empty.
        std::string text = "<atom";
        for (int i = 0; i < count; ++i) text += " x" + std::to_string(i) + "=\"\"";
        return text + R"( type="n"/>)";
    };
    setxml(withPadding(63));
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->record.element, N);
    setxml(withPadding(64));
    EXPECT_EQ(root(), nullptr);
}

TEST_F(MoleculeFiles, TheEditorStopsAtTheBoundTheLoaderAccepts) {
    // Without the optimiser, which would make building 512 atoms slow.
    scene()->loading = 1;
    Build b = build();
    AtomNode* atom = b.atom(nullptr, C);
    // Each pass adds a hydrogen and the next carbon of the chain, so the count goes 1, 3, 5 and so
    // on up to one below the bound. The hydrogen added after the loop takes the last place.
    while (MaxLoadedAtoms - static_cast<std::size_t>(preOrder(scene()).size()) >= 2) {
        b.atom(atom, H);
        atom = b.atom(atom, C);
    }
    b.atom(atom, H);
    ASSERT_EQ(preOrder(scene()).size(), static_cast<std::size_t>(MaxMoleculeNodes));
    events().clear();
    EXPECT_EQ(addAtom(scene(), atom, H, false), nullptr);
    EXPECT_EQ(events(), Events{"onWarning 7"});
    // Takes the last hydrogen away again, which leaves room for exactly one node.
    deleteAtom(scene(), atom->children.back());
    events().clear();
    // A ring needs four nodes where one is left: refused whole.
    EXPECT_EQ(buildRing(scene(), atom, 3), nullptr);
    EXPECT_EQ(events(), Events{"onWarning 7"});
    EXPECT_EQ(preOrder(scene()).size(), static_cast<std::size_t>(MaxMoleculeNodes) - 1);
    // The flag was set by hand above and no load is there to reset it, so it is cleared by hand as
    // well.
    scene()->loading = 0;

    const Bytes file = saved();
    MoleculeFilePlan plan;
    EXPECT_TRUE(planMoleculeFile(file.data(), file.size(), plan));
}


TEST_F(MoleculeXml, AReaderErrorLeavesTheMoleculeAsItWas) {
    setxml(R"(<atom type="n"><atom type="h"/></atom>)");
    const Bytes before = saved();
    const std::vector<AtomNode*> nodes = preOrder(scene());
    // The four texts have a wrong end tag, a missing one, an end inside an attribute value and an
    // unfinished comment. In the last one the atom before the comment is complete, yet it must not
    // replace the old molecule either.
    for (const char* text : {R"(<atom type="c"><atom type="o"/></b><atom type="n"/>)", R"(<atom type="c"><atom type="o"/>)",
                             R"(<atom type="c"><atom type="o)", R"(<atom type="c"/><!-- unterminated)"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(setxml(text), Events{CannotRead});
        EXPECT_EQ(saved(), before);
        // The same nodes, not just the same content: the old molecule must not be deleted before
        // the text has been read to its end.
        EXPECT_EQ(preOrder(scene()), nodes);
        EXPECT_EQ(scene()->loading, 0);
    }
}


TEST_F(MoleculeXml, LoadxmlLowersElementNamesAndValuesButNotAttributeNames) {
    std::ofstream(folder / "mol.xml") << R"(<Molecule><Atom Type="N" type="O"><ATOM type="H"/></Atom></Molecule>)";
    std::ofstream(folder / "case.xml") << R"(<Atom type="C"><Atom type="H"/></atom><Atom type="n"/>)";
    std::ofstream(folder / "empty.xml");

    events().clear();
    EXPECT_TRUE(loadMoleculeXml(scene(), "mol.xml"));
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->record.element, O);  // "Type" is not "type"
    ASSERT_EQ(root()->children.size(), 1u);
    EXPECT_EQ(root()->children[0]->record.element, H);

    // End tags must repeat their start tag letter for letter: "atom" closes nothing here,
    // which is a reader error, so the molecule stays.
    const Bytes before = saved();
    events().clear();
    // A text that breaks off still returns true and shows its refusal in the events. False is
    // returned for the cases below, where the name is not accepted or there is no content to read.
    EXPECT_TRUE(loadMoleculeXml(scene(), "case.xml"));
    EXPECT_EQ(events(), refused("case.xml", "malformed: the XML text cannot be read to its end"));
    EXPECT_EQ(saved(), before);

    // A path a file dialog approved is still no name in the resource folder.
    vireo::Engine::instance().resources().approve(path("mol.xml"));
    const std::string outside = "not in the resource folder";
    // The last name goes into a folder first and then climbs out by two steps, so looking only at
    // the beginning of the path would not show that it leaves the root.
    const struct {
        std::string name, reason;
    } cases[] = {{"missing.xml", "not found in the resource folder, or not a regular file"},
                 {"empty.xml", "the file is empty"},
                 {"../outside.xml", outside},
                 {path("mol.xml"), outside},
                 {"sub/../../outside.xml", outside}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events().clear();
        EXPECT_FALSE(loadMoleculeXml(scene(), c.name.c_str()));
        EXPECT_EQ(events(), refused(c.name, c.reason));
    }
    EXPECT_EQ(saved(), before);
    EXPECT_EQ(vireo::Engine::instance().resources().openStreams(), 0u);
}

// ---------------------------------------------------------------------------------------
// Export as a Molfile

struct Molfile {
    struct Atom {
        double x, y, z;
        std::string symbol;
    };
    struct Bond {
        // Atom numbers count from 1, as in the file, so 1 has to be taken off to index the atoms
        // vector.
        int a, b, order;
    };
    std::vector<std::string> lines;
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    // Pairs of an atom number, counted from 1, and its charge, collected from all the charge
    // lines.
    std::vector<std::pair<int, int>> charges;

    double length(const Bond& bond) const {
        const Atom& p = atoms[bond.a - 1];
        const Atom& q = atoms[bond.b - 1];
        return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
    }
    int count(const std::string& symbol) const {
        return static_cast<int>(std::count_if(atoms.begin(), atoms.end(), [&](const Atom& a) { return a.symbol == symbol; }));
    }
    int charge(int atom) const {
        for (auto [number, value] : charges)
            if (number == atom) return value;
        // The file lists only charged atoms, so an atom without an entry is neutral.
        return 0;
    }
};

// Reads the fixed columns of a V2000 file; fails the test where a column is out of place.
Molfile parseMolfile(const std::string& text) {
    Molfile mol;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) mol.lines.push_back(line);
    EXPECT_GE(mol.lines.size(), 5u);
    // EXPECT does not stop the function, so a text that is too short has to return here before the
    // counts line is indexed.
    if (mol.lines.size() < 5) return mol;
    // The fourth line, after three header lines. It holds the number of atoms and of bonds in
    // three columns each.
    const std::string& counts = mol.lines[3];
    EXPECT_EQ(counts.size(), 39u);
    EXPECT_EQ(counts.substr(33), " V2000");
    const int atoms = std::stoi(counts.substr(0, 3));
    const int bonds = std::stoi(counts.substr(3, 3));
    EXPECT_GE(mol.lines.size(), static_cast<std::size_t>(4 + atoms + bonds + 1));
    for (int i = 0; i < atoms; ++i) {
        // Uses at, which throws when a line is missing, so wrong counts fail the test instead of
        // reading past the end.
        const std::string& line = mol.lines.at(4 + i);
        EXPECT_EQ(line.size(), 69u) << line;
        EXPECT_EQ(line[30], ' ');
        std::string symbol = line.substr(31, 3);
        // The symbol is padded with blanks on the right, so "C  " becomes "C" and can be compared
        // directly.
        symbol.erase(symbol.find_last_not_of(' ') + 1);
        mol.atoms.push_back({std::stod(line.substr(0, 10)), std::stod(line.substr(10, 10)), std::stod(line.substr(20, 10)), symbol});
    }
    for (int i = 0; i < bonds; ++i) {
        const std::string& line = mol.lines.at(4 + atoms + i);
        mol.bonds.push_back({std::stoi(line.substr(0, 3)), std::stoi(line.substr(3, 3)), std::stoi(line.substr(6, 3))});
        EXPECT_GE(mol.bonds.back().a, 1);
        EXPECT_LE(mol.bonds.back().a, atoms);
        EXPECT_GE(mol.bonds.back().b, 1);
        EXPECT_LE(mol.bonds.back().b, atoms);
    }
    for (std::size_t i = 4 + atoms + bonds; i < mol.lines.size(); ++i) {
        const std::string& line = mol.lines[i];
        EXPECT_EQ(line.substr(0, 3), "M  ") << "only property lines follow the bonds";
        if (line.rfind("M  CHG", 0) != 0) continue;
        const int entries = std::stoi(line.substr(6, 3));
        // An entry takes eight columns: a blank, three for the atom, a blank and three for the
        // charge. Two entries make a line of 9 + 16 = 25 characters, and the second atom number
        // starts at column 9 + 8 + 1 = 18.
        EXPECT_EQ(line.size(), 9u + 8u * entries);
        for (int k = 0; k < entries; ++k)
            mol.charges.push_back({std::stoi(line.substr(9 + 8 * k + 1, 3)), std::stoi(line.substr(9 + 8 * k + 5, 3))});
    }
    EXPECT_EQ(mol.lines.back(), "M  END");
    return mol;
}

class MolfileExport : public MoleculeFiles {
protected:
    // The title passed here becomes the first line of the file, where the benzene test looks for
    // it.
    Molfile exported() {
        std::string text;
        EXPECT_TRUE(molfileText(scene(), "test", text));
        return parseMolfile(text);
    }
    // What the length labels show for a bond: from the atoms' sizes, shorter on a ring and
    // for double and triple bonds.
    static double labelLength(const std::string& p, const std::string& q, int order, bool ring) {
        // Looking up an element that is not in the table throws, so a molecule with another
        // element needs its size added here first.
        const std::map<std::string, double> sizes{{"H", 1.0}, {"C", 2.4}, {"N", 2.26}, {"O", 2.2}, {"B", 2.47}};
        // Two carbons give (2.4 + 2.4) * 0.32088 = 1.5402. A double link shortens that to 1.3400
        // and a ring to 1.4401. The ring is tested first, so a double bond on a ring is as long as
        // a single one there.
        double length = (sizes.at(p) + sizes.at(q)) * 0.32088;
        if (ring) return length * 0.935;
        if (order == 2) return length * 0.87;
        if (order == 3) return length * 0.78;
        return length;
    }
    // Every bond once, and as long as its label says; atoms 1..ringAtoms form the rings.
    static void expectBondLengths(const Molfile& mol, int ringAtoms = 0) {
        std::vector<std::pair<int, int>> pairs;
        for (const Molfile::Bond& bond : mol.bonds) {
            // The smaller number goes first, so that a bond written once as 1-2 and once as 2-1 is
            // found as a repeat after sorting.
            pairs.push_back({std::min(bond.a, bond.b), std::max(bond.a, bond.b)});
            const std::string& p = mol.atoms[bond.a - 1].symbol;
            const std::string& q = mol.atoms[bond.b - 1].symbol;
            // A bond counts as a ring bond if both its atoms have low numbers. This works because
            // ring chains are numbered before their hydrogens, and it needs a molecule in which no
            // bond between two of those atoms lies outside the rings.
            const bool ring = bond.a <= ringAtoms && bond.b <= ringAtoms;
            // Coordinates in this format have four decimals, so rounding both ends shifts a length
            // by less than 0.0002, well within the tolerance.
            EXPECT_NEAR(mol.length(bond), labelLength(p, q, bond.order, ring), 1e-3) << p << bond.a << "-" << q << bond.b;
        }
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end()) << "a bond written twice";
    }
};

AtomNode* benzene(Build& b) {
    AtomNode* start = b.ring(nullptr, 6);
    for (int k : {1, 3, 5}) b.link(ringNode(start, k), 2);
    // Added after the ring is complete, so each hydrogen comes behind the chain's next node and
    // ringNode still finds its way.
    for (int k = 0; k < 6; ++k) b.atom(ringNode(start, k), H);
    return start;
}

TEST_F(MolfileExport, BenzeneIsSixCarbonsSixRingBondsAndItsHydrogens) {
    Build b = build();
    benzene(b);
    const Molfile mol = exported();
    EXPECT_EQ(mol.lines[0], "test");
    // The tree has 13 nodes, seven of the ring and six hydrogens. The Closure stands for an atom
    // already in the ring and is not written.
    EXPECT_EQ(mol.atoms.size(), 12u);
    EXPECT_EQ(mol.count("C"), 6);
    EXPECT_EQ(mol.count("H"), 6);
    // Six bonds round the ring and one to each hydrogen. The one that closes the ring must be
    // there although no atom is written for the Closure.
    EXPECT_EQ(mol.bonds.size(), 12u);
    int doubles = 0, ringBonds = 0;
    for (const auto& bond : mol.bonds) {
        if (mol.atoms[bond.a - 1].symbol == "C" && mol.atoms[bond.b - 1].symbol == "C") {
            ++ringBonds;
            doubles += bond.order == 2;
        } else {
            EXPECT_EQ(bond.order, 1);
        }
    }
    EXPECT_EQ(ringBonds, 6);
    EXPECT_EQ(doubles, 3);
    expectBondLengths(mol, 6);
    EXPECT_TRUE(mol.charges.empty());
}

TEST_F(MolfileExport, EthanolAndItsBondLengths) {
    Build b = build();
    AtomNode* c1 = b.atom(nullptr, C);
    b.hydrogens(c1, 3);
    AtomNode* c2 = b.atom(c1, C);
    b.hydrogens(c2, 2);
    b.atom(b.atom(c2, O), H);
    const Molfile mol = exported();
    EXPECT_EQ(mol.atoms.size(), 9u);
    EXPECT_EQ(mol.count("C"), 2);
    EXPECT_EQ(mol.count("O"), 1);
    EXPECT_EQ(mol.count("H"), 6);
    // Nine atoms without a ring are joined by eight bonds.
    EXPECT_EQ(mol.bonds.size(), 8u);
    expectBondLengths(mol);
}

TEST_F(MolfileExport, FusedRingsShareTheirAtomsAndTheirCommonBond) {
    Build b = build();
    AtomNode* start = b.ring(nullptr, 6);
    b.ring(ringNode(start, 2), 6);
    const Molfile mol = exported();
    // Atoms in pre-order: the first ring 1..6 (its third atom is 3, the next one 4), then the
    // fused ring's four Members 7..10; its Start stands for atom 3 and its Last for atom 4.
    EXPECT_EQ(mol.atoms.size(), 10u);
    // The first ring has six bonds and the second adds five, since the bond between atoms 3 and 4
    // belongs to both and is written once.
    EXPECT_EQ(mol.bonds.size(), 11u);
    // One element more than there are atoms, so it can be indexed by the file's numbers from 1.
    // Element 0 stays unused and is left out of the count below.
    std::vector<int> degree(mol.atoms.size() + 1);
    for (const auto& bond : mol.bonds) {
        ++degree[bond.a];
        ++degree[bond.b];
    }
    EXPECT_EQ(degree[3], 3);
    EXPECT_EQ(degree[4], 3);
    // Eight atoms with two bonds and two with three make 22 bond ends, which agrees with the 11
    // bonds.
    EXPECT_EQ(std::count(degree.begin() + 1, degree.end(), 2), 8);
    auto bonded = [&](int a, int b2) {
        return std::any_of(mol.bonds.begin(), mol.bonds.end(),
                           [&](const auto& bond) { return (bond.a == a && bond.b == b2) || (bond.a == b2 && bond.b == a); });
    };
    EXPECT_TRUE(bonded(3, 7));
    EXPECT_TRUE(bonded(10, 4));

    // The fused ring's Last is laid out apart from the atom it stands for, yet every ring
    // bond comes out at its label length and the rings close on the shared atoms.
    expectBondLengths(mol, 10);
}

TEST_F(MolfileExport, TheFullModelExportsTheSameLengths) {
    Build b = build();
    benzene(b);
    // The lengths in the file must not depend on how the molecule is shown, so the same
    // expectations are used as for the default view.
    SetViewStyle(scene(), 4);
    const Molfile mol = exported();
    EXPECT_EQ(mol.bonds.size(), 12u);
    expectBondLengths(mol, 6);
}

TEST_F(MolfileExport, ChargesDummyAtomsAndLinkOrders) {
    Build b = build();
    AtomNode* oxide = b.atom(nullptr, Oxide);  // "O-": oxygen with -1
    AtomNode* c = b.atom(oxide, C);
    c->record.charge = 2;
    AtomNode* n = b.atom(c, N);
    n->record.charge = -1;
    b.hydrogens(n, 2);
    b.atom(n, Proton);  // "H+": hydrogen with +1
    b.atom(c, Marker);
    AtomNode* none = b.atom(c, H);
    b.link(none, 0);
    none->record.linkOrder = 0;
    AtomNode* four = b.atom(c, B);
    // Written straight into the record without the editing operation, to see what the export does
    // with an order above 3.
    four->record.linkOrder = 4;

    const Molfile mol = exported();
    ASSERT_EQ(mol.atoms.size(), 9u);
    const char* symbols[] = {"O", "C", "N", "H", "H", "H", "*", "H", "B"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(mol.atoms[i].symbol, symbols[i]) << i;
    // The oxide's own -1; the carbon's field; the nitrogen's -1 made up by the proton on its
    // lone pair, which is written as a plain hydrogen.
    EXPECT_EQ(mol.charge(1), -1);
    EXPECT_EQ(mol.charge(2), 2);
    EXPECT_EQ(mol.charge(3), 0);
    EXPECT_EQ(mol.charge(6), 0);
    // Only the oxide and the carbon are listed. The nitrogen's sum of 0 and the plain hydrogens
    // get no entry.
    EXPECT_EQ(mol.charges.size(), 2u);
    // No bond to the unlinked hydrogen (atom 8); order 4 is written single.
    EXPECT_EQ(mol.bonds.size(), 7u);
    for (const auto& bond : mol.bonds) {
        EXPECT_NE(bond.a, 8);
        EXPECT_NE(bond.b, 8);
        if (bond.a == 9 || bond.b == 9) {
            EXPECT_EQ(bond.order, 1);
        }
    }
}

// What other programs read as ions: the charge sits on the atom chemistry puts it on.
TEST_F(MolfileExport, ProtonsAndChargedCodesGiveTheFormalCharges) {
    // The charge follows from the links as well as from the code: code 42 comes out as +1 with
    // four links and as -1 with two.
    const struct {
        const char* name;
        std::function<void(Build&)> make;
        int atom, charge;  // the one charged atom of the file, from 1
    } cases[] = {
        {"ammonium from a proton", [](Build& b) {
             b.hydrogens(b.atom(nullptr, N), 3);
             b.atom(b.scene->root, Proton);
         }, 1, 1},
        {"oxonium from a proton", [](Build& b) {
             b.hydrogens(b.atom(nullptr, O), 2);
             b.atom(b.scene->root, Proton);
         }, 1, 1},
        {"code 42 with four links", [](Build& b) { b.hydrogens(b.atom(nullptr, 42), 4); }, 1, 1},
        {"code 42 with two links", [](Build& b) { b.hydrogens(b.atom(nullptr, 42), 2); }, 1, -1},
        {"code 43 with three links", [](Build& b) { b.hydrogens(b.atom(nullptr, 43), 3); }, 1, 1},
        {"hydroxide", [](Build& b) { b.hydrogens(b.atom(nullptr, Oxide), 1); }, 1, -1},
        {"a lone proton", [](Build& b) { b.atom(nullptr, Proton); }, 1, 1},
    };
    for (const auto& c : cases) {
        // Each case builds its own root, so the molecule of the case before has to go first.
        if (scene()->root) deleteAtom(scene(), scene()->root);
        Build b = build();
        c.make(b);
        const Molfile mol = exported();
        // Exactly one entry, so the ammonium's charge may not appear on the proton as well as on
        // the nitrogen.
        ASSERT_EQ(mol.charges.size(), 1u) << c.name;
        EXPECT_EQ(mol.charge(c.atom), c.charge) << c.name;
    }
}

TEST_F(MolfileExport, ManyChargesTakeSeveralPropertyLines) {
    Build b = build();
    AtomNode* c = b.atom(nullptr, C);
    c->record.charge = 1;
    AtomNode* chain = c;
    // With the first carbon this makes ten charged atoms. A charge line of this format holds at
    // most eight entries, so they need a second line, and the parser has to collect both.
    for (int i = 0; i < 9; ++i) {
        chain = b.atom(chain, C);
        chain->record.charge = -1;
    }
    const Molfile mol = exported();
    EXPECT_EQ(mol.charges.size(), 10u);
    EXPECT_EQ(mol.charge(1), 1);
    // The last carbon of the chain, whose entry is on the second line.
    EXPECT_EQ(mol.charge(10), -1);
}

TEST_F(MolfileExport, TheDialogAndTheFile) {
    auto& dialogs = vireo::Engine::instance().dialogs();
    dialogs.queueAnswer(path("out.mol"));
    std::string chosen;
    ASSERT_TRUE(askMolfilePath(chosen));
    EXPECT_EQ(chosen, path("out.mol"));
    // The request stays available after the dialog has been answered, so the test can check what
    // the program asked for.
    const auto& request = dialogs.last();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, vireo::DialogRequest::Kind::Save);
    EXPECT_EQ(request->filter, (std::vector<std::string>{"MDL Molfile(*.mol)", "*.mol"}));
    EXPECT_EQ(request->title, "Export molecule");
    EXPECT_EQ(request->defaultExtension, "mol");
    EXPECT_EQ(request->flags, 1042u);
    EXPECT_EQ(request->structSize, 76u);
    EXPECT_EQ(request->maxFile, 260u);
    EXPECT_EQ(request->maxFileTitle, 260u);
    // A cancelled dialog is reported by the return value, not by an event.
    dialogs.queueCancel();
    EXPECT_FALSE(askMolfilePath(chosen));

    // An empty molecule writes nothing and says so.
    exportMolfile(scene(), path("out.mol").c_str());
    EXPECT_FALSE(fs::exists(folder / "out.mol"));
    EXPECT_EQ(events(), refused(path("out.mol"), "the molecule is empty: nothing to save"));

    Build b = build();
    benzene(b);
    events().clear();
    exportMolfile(scene(), path("out.mol").c_str());
    EXPECT_TRUE(events().empty());
    const Bytes written = readFile(folder / "out.mol");
    const Molfile mol = parseMolfile(std::string(written.begin(), written.end()));
    // The title is the file's name without its folder and extension.
    EXPECT_EQ(mol.lines[0], "out");
    EXPECT_EQ(mol.lines[1].substr(0, 10), "  Orvex   ");
    // The ten columns skipped before this hold the date and time in this format, which differ from
    // run to run and are not compared.
    EXPECT_EQ(mol.lines[1].substr(20), "3D");
    EXPECT_EQ(mol.atoms.size(), 12u);

    exportMolfile(scene(), path("no-such-folder/out.mol").c_str());
    // The log was empty after the successful export, so it now holds the events of the refused one
    // alone.
    EXPECT_EQ(events(), refused(path("no-such-folder/out.mol"), "not found: the folder does not exist"));
    // Only out.mol is in the folder: the refused export neither created the missing folder nor
    // left a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
