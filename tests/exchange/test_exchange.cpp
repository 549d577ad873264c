// SMILES and molfiles in: the readers on bad input, the mapping onto element codes, the
// refusal that leaves the molecule whole, and the commands as a host sends them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "engine/Engine.h"
#include "io/DoubleLinkSides.h"
#include "io/Kekulisation.h"
#include "io/LargestPart.h"
#include "io/MoleculeImport.h"
#include "io/MolfileExport.h"
#include "io/MolfileReader.h"
#include "io/SmilesReader.h"
#include "io/StructureBuilder.h"
#include "io/StructurePlan.h"
#include "maths/CalVector.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace fs = std::filesystem;

namespace {

using Events = std::vector<std::string>;

// Matches the plain function and void pointer that walkPreOrder takes, so the vector to fill
// travels through context. The cast is unchecked: the caller must pass the address of a
// std::vector<AtomNode*> and nothing else.
void collect(AtomNode* node, void* context) { static_cast<std::vector<AtomNode*>*>(context)->push_back(node); }

// Gathers what the walk visits in pre-order, without filtering; codes() narrows it to atoms with
// isIndependentAtom. The pointers still belong to the scene, so take a fresh list after each
// import.
std::vector<AtomNode*> nodesOf(MoleculeScene* scene) {
    std::vector<AtomNode*> nodes;
    walkPreOrder(scene->root, collect, &nodes);
    return nodes;
}

bool has(const std::string& text, const std::string& words) { return text.find(words) != std::string::npos; }

class Exchange : public ::testing::Test {
protected:
    // The engine is one instance shared by the whole process, so it is reset before and after each
    // test to keep queued dialog answers and other state from reaching the next one. Members are
    // built before this body runs, so plugin already exists at the reset.
    Exchange() {
        vireo::Engine::instance().reset();
        // mkdtemp writes the chosen name over the X characters, which is why this is a local array
        // and not a pointer to a literal. If it fails, folder stays empty.
        char pattern[] = "/tmp/orvex-exchange-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
    }
    ~Exchange() override {
        // With an error code, remove_all reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code error;
        fs::remove_all(folder, error);
        vireo::Engine::instance().reset();
    }
    MoleculeScene* scene() { return plugin.object->scene; }
    Events& events() { return plugin.sink.events; }

    // The molecule as the export writes it, without the line that carries the time.
    std::string molecule() {
        std::string text;
        // A fixed word stands for a molecule the export cannot write, so comparisons of before and
        // after still work on an empty scene.
        if (!molfileText(scene(), "t", text)) return "(empty)";
        // The inner find stops at the end of the first line and the outer one at the end of the
        // second, the line with the time. The text kept starts with that second newline, so two
        // exports made at different moments compare equal.
        return text.substr(text.find('\n', text.find('\n') + 1));
    }
    // Elements and charge fields in pre-order.
    std::vector<std::pair<int, int>> codes() {
        std::vector<std::pair<int, int>> out;
        // Hydrogens are kept too, as code 0, so the size of the result counts them: methanol gives
        // 6 pairs, not 2.
        for (AtomNode* node : nodesOf(scene()))
            if (isIndependentAtom(node)) out.push_back({node->record.element, node->record.charge});
        return out;
    }

    PluginFixture plugin;
    fs::path folder;
};

// Every case a table row: the text, and words its refusal must name.
struct Bad {
    const char* text;
    // A null pointer here marks a text that the reader must accept and a later stage refuse; only
    // the SMILES reader's test looks for it.
    const char* words;
};

TEST(SmilesReader, MalformedTextIsRefusedWithItsFaultInWords) {
    const Bad cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"C1CC", "ring bond 1 is not closed"},
        {"C%12CC", "ring bond 12 is not closed"},
        {"C%1", "two digits"},
        {"CC(C", "branch is not closed"},
        {"CC)C", "not opened"},
        {"(C)C", "before any atom"},
        {"C(=)C", "bond ends a branch"},
        {"C[NH4+", "not closed"},
        {"C[]", "no element symbol"},
        {"C[N+x]", "unexpected"},
        {"C=", "ends with a bond"},
        {"=C", "before any atom"},
        {"C==C", "two bonds"},
        {"C11", "own atom"},
        {"C1CC=1C1", "not closed"},
        {"C=1CC-1", "two different orders"},
        {"C1C1", "bonded twice"},
        {"C$C", "quadruple"},
        {"*", "wildcard"},
        {"Cx", "'x'"},
        {"C\x01\xff", "does not use"},
        {"c1cccc1", nullptr},  // readable; the Kekulisation refuses it
    };
    for (const Bad& bad : cases) {
        MoleculeGraph graph;
        std::string problem;
        const bool read = readSmiles(bad.text, graph, problem);
        if (!bad.words) {
            EXPECT_TRUE(read) << bad.text;
            EXPECT_FALSE(kekulise(graph, problem)) << bad.text;
            continue;
        }
        EXPECT_FALSE(read) << bad.text;
        EXPECT_TRUE(has(problem, bad.words)) << bad.text << ": " << problem;
        EXPECT_TRUE(graph.atoms.empty());
    }
    std::string problem;
    MoleculeGraph graph;
    EXPECT_FALSE(readSmiles(std::string(MaxSmilesLength + 1, 'C'), graph, problem));
    EXPECT_FALSE(readSmiles(std::string(513, 'C'), graph, problem));
    EXPECT_TRUE(has(problem, "more than 512 atoms")) << problem;
}

TEST(SmilesReader, AtomsChargesHydrogensAndWhatIsDropped) {
    MoleculeGraph graph;
    std::string problem;
    // Isotope, chirality, class and a title after the blank are read past.
    ASSERT_TRUE(readSmiles("  [13CH3][C@@H](O)[NH3+:7]/C=C\\Cl title", graph, problem)) << problem;
    ASSERT_EQ(graph.atoms.size(), 7u);
    EXPECT_EQ(graph.atoms[0].symbol, "C");
    EXPECT_EQ(graph.atoms[0].hydrogens, 3);
    EXPECT_EQ(graph.atoms[1].hydrogens, 1);
    EXPECT_EQ(graph.atoms[2].hydrogens, 1);  // the organic subset fills up to the valence
    EXPECT_EQ(graph.atoms[3].charge, 1);
    EXPECT_EQ(graph.atoms[3].hydrogens, 3);
    EXPECT_EQ(graph.atoms[6].symbol, "Cl");
    EXPECT_EQ(graph.bonds.size(), 6u);
    EXPECT_EQ(graph.bonds[4].order, 2);

    ASSERT_TRUE(readSmiles("[Fe+++].[O--]", graph, problem));  // two parts: the importer picks
    EXPECT_EQ(graph.atoms.size(), 2u);
    EXPECT_TRUE(graph.bonds.empty());
    ASSERT_TRUE(readSmiles("[O--]", graph, problem));
    EXPECT_EQ(graph.atoms[0].charge, -2);
    ASSERT_TRUE(readSmiles("C%10CC%10", graph, problem));
    EXPECT_EQ(graph.bonds.size(), 3u);

    // Pyrrole's [nH] keeps its hydrogen and takes no double bond; pyridine's n takes one.
    ASSERT_TRUE(readSmiles("c1cc[nH]c1", graph, problem));
    ASSERT_TRUE(kekulise(graph, problem)) << problem;
    int doubles = 0;
    for (const auto& bond : graph.bonds) doubles += bond.order == 2;
    EXPECT_EQ(doubles, 2);
    for (const auto& bond : graph.bonds)
        if (bond.a == 3 || bond.b == 3) {
            EXPECT_EQ(bond.order, 1);
        }
}

// A small V2000 file: ethanol without its hydrogens, oxygen charged by the atom block.
const char* const Ethanol =
    "ethanol\n  test\n\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    1.5400    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    2.0000    1.0000    0.0000 O   0  5  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "M  END\n";

// A bond order may stand at either digit of a ring bond, or at both when they agree; the
// order after a closing digit belongs to the next atom's bond. Bonds as (lower, higher, order).
TEST(SmilesReader, LinkOrdersAtRingBondDigitsInEveryPosition) {
    using Bonds = std::vector<std::array<int, 3>>;
    const Bonds ringOf6 = {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}};
    auto with = [&](Bonds extra) {
        Bonds bonds = ringOf6;
        bonds.insert(bonds.end(), extra.begin(), extra.end());
        std::sort(bonds.begin(), bonds.end());
        return bonds;
    };
    const struct {
        const char* text;
        Bonds bonds;
    } cases[] = {
        {"C1CCCCC=1", with({{0, 5, 2}})},
        {"C=1CCCCC1", with({{0, 5, 2}})},
        {"C=1CCCCC=1", with({{0, 5, 2}})},
        {"C#1CCCCC1", with({{0, 5, 3}})},
        {"C%10CCCCC=%10", with({{0, 5, 2}})},
        {"C1CCCCC1=C", with({{0, 5, 1}, {5, 6, 2}})},
        {"C1CCCCC=1C", with({{0, 5, 2}, {5, 6, 1}})},
        {"C=1CCCCC1C", with({{0, 5, 2}, {5, 6, 1}})},
    };
    for (const auto& c : cases) {
        MoleculeGraph graph;
        std::string problem;
        ASSERT_TRUE(readSmiles(c.text, graph, problem)) << c.text << ": " << problem;
        Bonds bonds;
        for (const GraphBond& bond : graph.bonds)
            bonds.push_back({std::min(bond.a, bond.b), std::max(bond.a, bond.b), bond.order});
        std::sort(bonds.begin(), bonds.end());
        EXPECT_EQ(bonds, c.bonds) << c.text;
    }
    for (const char* text : {"C=1CCCCC#1", "C#1CCCCC=1", "C=%10CCCCC-%10"}) {
        MoleculeGraph graph;
        std::string problem;
        EXPECT_FALSE(readSmiles(text, graph, problem)) << text;
        EXPECT_TRUE(has(problem, "two different orders")) << text << ": " << problem;
    }
}

// A plan in lines: each ring with where and how it is built, then the building order.
std::string planText(const StructurePlan& plan) {
    auto list = [](const std::vector<int>& values) {
        std::string out;
        for (int v : values) {
            if (!out.empty()) out += ',';
            out += std::to_string(v);
        }
        return out;
    };
    std::string text;
    for (const PlannedRing& r : plan.rings) {
        text += "  ring on " + std::to_string(r.target) + (r.fused ? " fused" : "") + (r.linked ? " linked" : "") +
                (r.ofMany ? " of-many" : "") + (r.flat ? " flat" : "") + " entry " + std::to_string(r.entryOrder) +
                " chain " + list(r.chain) + " orders " + list(r.orders) + "\n";
    }
    text += "  steps";
    for (const PlanStep& step : plan.steps) {
        if (step.kind == PlanStep::Kind::Ring)
            text.append(" R").append(std::to_string(step.ring));
        else
            text.append(" ").append(std::to_string(step.atom)).append("<").append(std::to_string(step.parent))
                .append(":").append(std::to_string(step.order));
    }
    return text + "\n";
}

// Ring systems against plans stored as data, so that a fault in the ring planning shows where
// RDKit (and with it the corpus of real molecules) is not installed: fused pairs, systems of
// three and more rings, rings linked to rings, heteroatoms, and the systems refused.
// ORVEX_PLANS_OUT=FILE writes the plans now made, to renew the data after a deliberate change.
TEST(StructurePlan, RingSystemsArePlannedAsTheStoredPlans) {
    std::ifstream in(ORVEX_RING_PLANS);
    ASSERT_TRUE(in) << ORVEX_RING_PLANS;
    std::vector<std::pair<std::string, std::string>> cases;  // the text, its plan
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != ' ')
            cases.push_back({line, ""});
        else if (!cases.empty())
            cases.back().second += line + "\n";
    }
    ASSERT_GE(cases.size(), 10u);
    std::string made;
    for (const auto& [smiles, expected] : cases) {
        MoleculeGraph graph;
        std::string problem, leftOut;
        StructurePlan plan;
        bool planned = readSmiles(smiles, graph, problem);
        if (planned) keepLargestPart(graph, leftOut);
        planned = planned && kekulise(graph, problem) && planStructure(graph, plan, problem);
        const std::string text = planned ? planText(plan) : "  refused: " + problem + "\n";
        made += smiles + "\n" + text + "\n";
        EXPECT_EQ(text, expected) << smiles;
    }
    if (const char* out = std::getenv("ORVEX_PLANS_OUT")) std::ofstream(out) << made;
}

TEST(MolfileReader, V2000V3000AndTheFirstRecordOfAnSdFile) {
    MoleculeGraph graph;
    std::string problem;
    // The separator line ends the first record; what follows is no valid molfile and must not be
    // looked at.
    ASSERT_TRUE(readMolfile(std::string(Ethanol) + "$$$$\nsecond\n", graph, problem)) << problem;
    ASSERT_EQ(graph.atoms.size(), 3u);
    // Hydrogens are not in the file; the reader fills them in from valence, here three for a
    // carbon with one single bond.
    EXPECT_EQ(graph.atoms[0].hydrogens, 3);
    EXPECT_EQ(graph.atoms[2].charge, -1);
    EXPECT_EQ(graph.atoms[2].hydrogens, 0);  // ethoxide

    // "M  CHG" replaces the atom block's charges.
    std::string text = Ethanol;
    // The property line names only atom 1, yet the oxygen's charge from the atom block is gone
    // afterwards: one such line clears the charges of all atoms, not just those it lists.
    text.insert(text.find("M  END"), "M  CHG  1   1   1\n");
    ASSERT_TRUE(readMolfile(text, graph, problem)) << problem;
    EXPECT_EQ(graph.atoms[0].charge, 1);
    EXPECT_EQ(graph.atoms[2].charge, 0);

    // The dash at the end of the nitrogen's line continues it on the next one, so MASS belongs to
    // the same atom and must not be taken for a third. The bond line reads index, type, then the
    // two atoms: a triple bond between 1 and 2.
    const std::string v3000 =
        "\n  test\n\n  0  0  0     0  0            999 V3000\n"
        "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\n"
        "M  V30 1 C 0 0 0 0\nM  V30 2 N 1.2 0 0 0 CHG=1 -\nM  V30 MASS=15\nM  V30 END ATOM\n"
        "M  V30 BEGIN BOND\nM  V30 1 3 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";
    ASSERT_TRUE(readMolfile(v3000, graph, problem)) << problem;
    ASSERT_EQ(graph.atoms.size(), 2u);
    EXPECT_EQ(graph.atoms[1].charge, 1);
    EXPECT_EQ(graph.bonds[0].order, 3);
    EXPECT_EQ(graph.atoms[0].hydrogens, 1);
    // The charged nitrogen has room for four bonds; the triple bond takes three, which leaves one
    // hydrogen.
    EXPECT_EQ(graph.atoms[1].hydrogens, 1);
}

// Which substituents of each double bond stand trans or cis, as the marks, the drawing or
// the heaviest branches say; atoms by their index in the text.
TEST(DoubleLinkSides, MarksDrawingsAndTheHeaviestBranches) {
    struct Case {
        const char* smiles;
        std::vector<PlannedDoubleLink> expected;  // a, b, x, y, trans
    };
    const Case cases[] = {
        {"F/C=C/F", {{1, 2, 0, 3, true}}},
        {"F/C=C\\F", {{1, 2, 0, 3, false}}},
        {"C(/F)=C/F", {{0, 2, 1, 3, false}}},
        {"F\\C=C/F", {{1, 2, 0, 3, false}}},
        {"F/C=C/1.C1Cl", {{1, 2, 0, 3, true}}},   // a mark at the opening digit
        {"F/C=C1.C/1Cl", {{1, 2, 0, 3, false}}},  // at the closing digit, read back
        {"FC=CF", {{1, 2, 0, 3, true}}},
        {"CC(CCl)=CC", {{1, 4, 2, 5, true}}},    // the chloroethyl outweighs the methyl
        {"C/C=C/C=C\\C", {{1, 2, 0, 3, true}, {3, 4, 2, 5, false}}},
        {"C=CC", {}},                            // hydrogens alone on one end
        {"C1CC=CC1", {}},                        // in a ring
        {"CC(C)=O", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        MoleculeGraph graph;
        std::string problem;
        ASSERT_TRUE(readSmiles(c.smiles, graph, problem)) << problem;
        const std::vector<PlannedDoubleLink> got = planDoubleLinks(graph);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].a, c.expected[k].a);
            EXPECT_EQ(got[k].b, c.expected[k].b);
            EXPECT_EQ(got[k].x, c.expected[k].x);
            EXPECT_EQ(got[k].y, c.expected[k].y);
            EXPECT_EQ(got[k].trans, c.expected[k].trans);
        }
    }

    // 2-butene drawn cis in 2D; drawn "either", or with every atom at the origin, it is trans.
    const auto butene = [](bool placed, const char* stereo) {
        const auto atom = [&](const char* x, const char* y) {
            return std::string(placed ? x : "    0.0000") + (placed ? y : "    0.0000") + "    0.0000 C   0  0\n";
        };
        return "\n  test\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n" + atom("    0.0000", "    0.0000") +
               atom("    0.7500", "    1.2990") + atom("    2.2500", "    1.2990") + atom("    3.0000", "    0.0000") +
               "  1  2  1  0\n  2  3  2  " + stereo + "\n  3  4  1  0\nM  END\n";
    };
    struct Drawing {
        std::string text;
        bool trans;
    };
    const Drawing drawings[] = {{butene(true, "0"), false}, {butene(true, "3"), true}, {butene(false, "0"), true}};
    for (const Drawing& d : drawings) {
        SCOPED_TRACE(d.text);
        MoleculeGraph graph;
        std::string problem;
        ASSERT_TRUE(readMolfile(d.text, graph, problem)) << problem;
        const std::vector<PlannedDoubleLink> got = planDoubleLinks(graph);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].x, 0);
        EXPECT_EQ(got[0].y, 3);
        EXPECT_EQ(got[0].trans, d.trans);
    }
}

TEST(MolfileReader, MalformedFilesAreRefusedWithTheirFaultInWords) {
    const std::string head = "t\n  p\n\n";
    const std::string atom = "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    // Promises two atoms and one bond. The cases built on body already have both atoms, so what
    // they append is the first thing that can be wrong; those built on head and counts spoil the
    // atom block itself.
    const std::string counts = "  2  1  0  0  0  0  0  0  0  0999 V2000\n";
    const std::string body = head + counts + atom + atom;
    const std::string v30 = head + "  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\n";
    const struct {
        // A std::string, unlike in Bad, because the binary case holds zero bytes and needs its
        // length of 7 given. Its literal is split after \x7f since the E of ELF would otherwise be
        // read as another hex digit.
        std::string text;
        const char* words;
    } cases[] = {
        {"", "ends before"},
        {"t\n", "ends before"},
        {head + "  x  0\n", "counts line"},
        {head + "  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n", "gives 0 atoms"},
        {head + counts + atom, "ends inside"},
        {body + "  1  2  1  0\n", "no \"M  END\""},
        {body + "  1  3  1  0\nM  END\n", "not there"},
        {body + "  1  1  1  0\nM  END\n", "itself"},
        {body + "  1  2  9  0\nM  END\n", "bond type 9"},
        {body + "  1  2\nM  END\n", "no atoms and type"},
        {head + counts + "    0.0000    0.0000 C\n" + atom + "  1  2  1  0\nM  END\n", "too short"},
        {head + counts + "    zero      0.0000    0.0000 C   0  0\n" + atom + "  1  2  1  0\nM  END\n", "coordinates"},
        {head + counts + "    0.0000    0.0000    0.0000 c1  0  0\n" + atom + "  1  2  1  0\nM  END\n", "element symbol"},
        {body + "  1  2  1  0\nM  CHG  1   5   1\nM  END\n", "names atom 5"},
        {body + "  1  2  1  0\nM  CHG  3   1   1\nM  END\n", "ends early"},
        {body + "  1  2  1  0\nM  RAD  1   1   2\nM  END\n", "radicals"},
        {head + "999999  0\n", "at most 512"},
        {std::string("\x7f" "ELF\0\0\x01", 7), "binary"},
        {v30 + "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0\nM  V30 END ATOM\n", "incomplete"},
        {v30 + "M  V30 COUNTS 2 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n",
         "counts differ"},
        {v30 + "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\n", "no complete"},
        {v30 + "garbage\n", "must start"},
    };
    for (const auto& bad : cases) {
        MoleculeGraph graph;
        std::string problem;
        EXPECT_FALSE(readMolfile(bad.text, graph, problem)) << bad.text;
        EXPECT_TRUE(has(problem, bad.words)) << bad.text << " -> " << problem;
        EXPECT_TRUE(graph.atoms.empty());
    }
}

// How charged and uncharged atoms land on element codes and charge fields.
TEST_F(Exchange, AtomsTakeTheCodesTheValenceRulesAccept) {
    const struct {
        const char* smiles;
        std::vector<std::pair<int, int>> heavy;  // (code, charge field) of the atoms before the hydrogens
    } cases[] = {
        {"C[N+](C)(C)C", {{5, 0}, {42, 0}, {5, 0}, {5, 0}, {5, 0}}},  // four links: code 42 carries the +1
        {"[NH2-]", {{42, 0}}},                                       // two links: code 42 carries the -1
        {"CC[O-]", {{5, 0}, {5, 0}, {8, 0}}},                        // alkoxide: "O-"
        {"[OH-]", {{8, 0}}},
        {"C[OH+]C", {{5, 0}, {43, 0}, {5, 0}}},                      // oxonium: oxygen of valence 3
        {"CN", {{5, 0}, {6, 0}}},
        {"[CH3+]", {{5, 1}}},                                        // other charges stay in the field
        {"[Cl-]", {{16, -1}}},
        {"[H+]", {{1, 0}}},                                          // a lone proton
    };
    // The scene is not cleared between cases; each import replaces the molecule of the one before,
    // so leftovers would show up as extra codes.
    for (const auto& c : cases) {
        EXPECT_TRUE(importSmiles(scene(), c.smiles)) << c.smiles;
        const auto all = codes();
        ASSERT_GE(all.size(), c.heavy.size()) << c.smiles;
        // The plan's pre-order puts every atom's hydrogens after it, so the heavy atoms are
        // found in order among the nodes.
        std::vector<std::pair<int, int>> heavy;
        // Code 0 is an ordinary hydrogen. The lone proton has code 1 and so survives this filter,
        // which lets its case be checked like the others.
        for (const auto& a : all)
            if (a.first != 0) heavy.push_back(a);
        EXPECT_EQ(heavy, c.heavy) << c.smiles;
    }
}

TEST_F(Exchange, RefusalLeavesTheMoleculeAsItWasAndNamesTheProblem) {
    ASSERT_TRUE(importSmiles(scene(), "CC(=O)O"));
    const std::string before = molecule();
    const std::size_t nodes = nodesOf(scene()).size();
    const Bad cases[] = {
        {"C1CCCCCCCC1", "ring of 9 atoms (at atom 1 (C)): only rings of 3 to 8 atoms"},
        {"C12(CC1)CC2", "spiro"},
        {"C1CC2CCC1C2", "bridged"},
        {"C12C3C1C23", "atom 3 (C) lies in more than two rings"},
        {"[Xe]", "element Xe"},
        {"C(C)(C)(C)(C)C", "valence 5 of atom 1 (C)"},
        {"F(C)C", "valence 2 of atom 1 (F)"},
        {"[C+6]", "beyond -5..+5"},
        {".C", "dot stands before"},
        {"C1CC", "not closed"},
        {"c1cccc1", "aromatic"},
    };
    for (const Bad& bad : cases) {
        events().clear();
        EXPECT_FALSE(importSmiles(scene(), bad.text)) << bad.text;
        ASSERT_EQ(events().size(), 2u) << bad.text;
        EXPECT_EQ(events()[0], "onWarning 6");
        EXPECT_TRUE(has(events()[1], "onImportError ")) << events()[1];
        EXPECT_TRUE(has(events()[1], bad.words)) << bad.text << ": " << events()[1];
        EXPECT_EQ(molecule(), before) << bad.text;
        EXPECT_EQ(nodesOf(scene()).size(), nodes);
    }
    for (const auto& bad : {std::string("junk"), std::string(Ethanol).substr(0, 120)}) {
        events().clear();
        EXPECT_FALSE(importMolfileText(scene(), bad));
        EXPECT_EQ(events().size(), 2u);
        EXPECT_EQ(molecule(), before);
    }
}

// A plan that an operation still refuses (here a hydrogen with two links, which the plan's
// checks would not let through): the trial is thrown away unseen, the molecule stays.
TEST_F(Exchange, AStructureTheOperationsRefuseIsNotHalfBuilt) {
    ASSERT_TRUE(importSmiles(scene(), "CO"));
    const std::string before = molecule();
    // Kept to compare by address: an equal molecule rebuilt from scratch would pass the text
    // comparison but not this one.
    AtomNode* oldRoot = scene()->root;
    StructurePlan plan;
    // Both carbons are linked to atom 0, the hydrogen. The first link is fine and the second is
    // one too many, so the refusal comes at the last step, when part of the trial already stands.
    plan.atoms = {{0, 0, "atom 1 (H)"}, {5, 0, "atom 2 (C)"}, {5, 0, "atom 3 (C)"}};
    plan.steps = {{PlanStep::Kind::Atom, 0, -1, 1, -1},
                  {PlanStep::Kind::Atom, 1, 0, 1, -1},
                  {PlanStep::Kind::Atom, 2, 0, 1, -1}};
    events().clear();
    std::string problem;
    EXPECT_FALSE(replaceWithPlan(scene(), plan, problem));
    // The name comes from the plan's own atom entry, and it is the hydrogen that is blamed, not
    // the carbon being added.
    EXPECT_EQ(problem, "the valence rules refuse atom 1 (H)");
    // At this level the problem is returned only through the string; the warning and the error
    // event seen in the test above come from the import functions.
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(scene()->root, oldRoot);
    // The counter has to return to 0 on the failing path too, not just after a successful
    // replacement.
    EXPECT_EQ(scene()->loading, 0);
    EXPECT_EQ(molecule(), before);
}

TEST_F(Exchange, AReplacementSendsTheUsualEvents) {
    ASSERT_TRUE(importSmiles(scene(), "C"));
    events().clear();
    ASSERT_TRUE(importSmiles(scene(), "CO"));
    // The old methane goes, then the new atoms come as hand-built ones would.
    ASSERT_GE(events().size(), 4u);
    // The first three events are fixed in order: the old root is removed before the new one is
    // announced with its code, 5 for carbon.
    EXPECT_EQ(events()[0], "delroot");
    EXPECT_EQ(events()[1], "onAtomDeleted 0");
    EXPECT_EQ(events()[2], "onRootAdded 5");
    // Atom 0 is the parent and 7 the code of oxygen. It is counted rather than looked up by
    // position, so the test does not depend on where the hydrogens' events fall.
    EXPECT_EQ(std::count(events().begin(), events().end(), "onAtomAdded 0 7"), 1);
    EXPECT_EQ(scene()->loading, 0);
    EXPECT_EQ(codes().size(), 6u);  // C, O and four hydrogens
}

// Salts, hydrates and solvents: the largest part is built, the others are named, numbered
// as the input numbers its atoms, in one event after the build's own.
TEST_F(Exchange, SeveralPartsBuildTheLargestAndNameTheOthers) {
    struct Case {
        const char* smiles;
        std::size_t atoms;  // of the part built, hydrogens included
        const char* words;
    };
    const Case cases[] = {
        {"[Na+].[O-]C(=O)c1ccccc1", 14, "built the largest of 2 parts; left out Na+ (atom 1)"},
        {"CCO.O.O", 9, "built the largest of 3 parts; left out H2O (atom 4), H2O (atom 5)"},
        {"Cl.CN", 7, "built the largest of 2 parts; left out ClH (atom 1)"},
        {"OC(=O)C(O)=O.CCN(CC)CC", 22, "built the largest of 2 parts; left out C2H2O4 (atoms 1 to 6)"},
    };
    for (const Case& c : cases) {
        events().clear();
        ASSERT_TRUE(importSmiles(scene(), c.smiles)) << c.smiles << ": " << (events().empty() ? "" : events().back());
        EXPECT_EQ(codes().size(), c.atoms) << c.smiles;
        ASSERT_FALSE(events().empty());
        EXPECT_EQ(events().back(), std::string("onImportPartial ") + c.words) << c.smiles;
        EXPECT_EQ(std::count(events().begin(), events().end(), "onWarning 6"), 0) << c.smiles;
    }
    // A refusal in the part kept names its atom as the input numbers it; nothing is built.
    const std::string before = molecule();
    events().clear();
    EXPECT_FALSE(importSmiles(scene(), "O.C[Pt]C"));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_TRUE(has(events()[1], "atom 3 (Pt)")) << events()[1];
    EXPECT_EQ(molecule(), before);
    // A molfile with two parts likewise: the ethanol's oxygen stands alone here.
    std::string twoParts = Ethanol;
    twoParts.replace(twoParts.find("  3  2  0"), 9, "  3  1  0");
    twoParts.erase(twoParts.find("  2  3  1  0\n"), 13);
    events().clear();
    ASSERT_TRUE(importMolfileText(scene(), twoParts)) << events().back();
    EXPECT_EQ(codes().size(), 8u);  // ethane
    EXPECT_EQ(events().back(), "onImportPartial built the largest of 2 parts; left out HO- (atom 3)");
}

// 0.7 A in the model's units, where a C-C link of 1.54 A measures 9.6.
constexpr float NearestApart = 0.7f * 9.6f / 1.54f;

// A ring bonded to an atom of another ring is hung on it by a link: biphenyl is twelve
// carbons and ten hydrogens, each carbon with its own place.
TEST_F(Exchange, RingsBondedToRingAtomsAreBuiltByALink) {
    struct Case {
        const char* smiles;
        std::size_t atoms;
    };
    for (const Case& c : {Case{"c1ccccc1-c1ccccc1", 22}, Case{"C1CCC(CC1)C1CCCCC1", 34}, Case{"C1CC1C1CC1", 16},
                          Case{"c1ccc(cc1)-c1ccc(cc1)-c1ccccc1", 32}, Case{"c1ccc2ccccc2c1-c1ccncc1", 27}}) {
        events().clear();
        ASSERT_TRUE(importSmiles(scene(), c.smiles)) << c.smiles << ": " << events().back();
        EXPECT_EQ(codes().size(), c.atoms) << c.smiles;
        std::vector<CalVector> places;
        for (AtomNode* node : nodesOf(scene()))
            if (isIndependentAtom(node)) places.push_back(node->state.worldPosition);
        for (std::size_t i = 0; i < places.size(); ++i)
            for (std::size_t j = i + 1; j < places.size(); ++j)
                EXPECT_GT((places[i] - places[j]).length(), NearestApart) << c.smiles << ": atoms " << i << " and " << j;
    }
}

// What the importer builds beyond the ring click (rings hung by a link, systems of three and
// more fused rings) comes back from the molecule file as the same molecule: the same atoms
// and bonds, no ring fused that was hung, none refused.
TEST_F(Exchange, RingsOnRingsAndLargeSystemsComeBackFromTheMoleculeFile) {
    // Atoms and bonds of the export, without the coordinates, which the loader lays out anew.
    const auto topology = [&] {
        std::string text;
        if (!molfileText(scene(), "t", text)) return std::string("(empty)");
        std::istringstream in(text);
        std::string line, out;
        for (int k = 0; std::getline(in, line); ++k)
            if (k >= 3) out += line.size() > 30 && line[5] == '.' ? line.substr(30) + "\n" : line + "\n";
        return out;
    };
    for (const char* smiles : {"c1ccccc1-c1ccccc1", "C1CCC(CC1)c1ccc(cc1)-c1ccncc1", "c1ccc2cc3ccccc3cc2c1",
                               "CC12CCC3C(CCC4CC(O)CCC34C)C1CCC2O", "c1ccc2c(c1)ccc1ccccc12"}) {
        ASSERT_TRUE(importSmiles(scene(), smiles)) << smiles;
        const std::string before = topology();
        const std::string path = (folder / "rings.ovx").string();
        vireo::Engine::instance().dialogs().queueAnswer(path);
        plugin.command(u"savelib");
        ASSERT_TRUE(importSmiles(scene(), "C"));
        events().clear();
        vireo::Engine::instance().dialogs().queueAnswer(path);
        plugin.command(u"loadlib");
        EXPECT_EQ(std::count(events().begin(), events().end(), "onWarning 6"), 0) << smiles;
        EXPECT_EQ(topology(), before) << smiles;
    }
}

// Ring systems of three and more rings, each fused along one bond: the flat (aromatic) ones
// lie in one plane, the saturated ones keep their puckers; rings that share more, or atoms in
// three rings, are refused naming an atom.
TEST_F(Exchange, SystemsOfThreeAndMoreRingsAreFlatWhenAromaticAndPuckeredWhenSaturated) {
    struct Case {
        const char* smiles;
        bool flat;
    };
    for (const Case& c : {Case{"c1ccc2cc3ccccc3cc2c1", true}, Case{"c1ccc2c(c1)ccc1ccccc12", true},
                          Case{"c1ccc2cc3cc4ccccc4cc3cc2c1", true}, Case{"c1ccc2c(c1)[nH]c1ccccc12", true},
                          Case{"C1CCC2C(C1)CCC1CCCCC12", false}, Case{"C1CCC2CC3CCCCC3CC2C1", false}}) {
        ASSERT_TRUE(importSmiles(scene(), c.smiles)) << c.smiles << ": " << events().back();
        std::vector<CalVector> heavy;
        for (AtomNode* node : nodesOf(scene()))
            if (isIndependentAtom(node) && node->record.element != 0) heavy.push_back(node->state.worldPosition);
        // Heights above the plane of the three atoms furthest apart along the first axis.
        const CalVector a = heavy[0], b = heavy[heavy.size() / 2], d = heavy.back();
        CalVector normal = (b - a).getNormal(d - a);
        float highest = 0.0f;
        for (const CalVector& p : heavy) {
            const CalVector r = p - a;
            highest = std::max(highest, std::fabs(r.x * normal.x + r.y * normal.y + r.z * normal.z));
        }
        if (c.flat) {
            EXPECT_LT(highest, 0.6f) << c.smiles;  // against links of 9.6
        } else {
            EXPECT_GT(highest, 2.0f) << c.smiles;
        }
    }
    struct Refused {
        const char* smiles;
        const char* words;
    };
    for (const Refused& r : {Refused{"c1cc2ccc3cccc4ccc(c1)c2c34", "lies in more than two rings"},
                             Refused{"C1CC2CCC1C2", "are bridged"}, Refused{"C1CC2(C1)CCC2", "spiro"}}) {
        events().clear();
        EXPECT_FALSE(importSmiles(scene(), r.smiles)) << r.smiles;
        ASSERT_EQ(events().size(), 2u) << r.smiles;
        EXPECT_TRUE(has(events()[1], r.words)) << events()[1];
        EXPECT_TRUE(has(events()[1], "atom ")) << events()[1];
    }
}

TEST_F(Exchange, SetsmilesKeepsTheCaseOfItsArgument) {
    // Lower-cased, "CO" (methanol) would read as two aromatic atoms, which cannot be Kekulised.
    plugin.command(u"SetSmiles", u"CO");
    EXPECT_EQ(codes().size(), 6u);
    EXPECT_EQ(std::count(events().begin(), events().end(), "onWarning 6"), 0);
    plugin.command(u"setsmiles", u"c1ccccc1");
    EXPECT_EQ(codes().size(), 12u);
    // Other commands still lower their argument.
    plugin.command(u"atoms_deleting", u"FALSE");
    plugin.command(u"atoms_deleting", u"TRUE");
}

TEST_F(Exchange, LoadmolReadsTheFileTheDialogChose) {
    const fs::path file = folder / "ethoxide.mol";
    std::ofstream(file) << Ethanol;
    vireo::Engine::instance().dialogs().queueAnswer(file.string());
    plugin.command(u"loadmol");
    const auto all = codes();
    ASSERT_EQ(all.size(), 8u);  // C, C, O- and five hydrogens
    EXPECT_EQ(std::count(all.begin(), all.end(), std::make_pair(8, 0)), 1);
    const std::string before = molecule();

    vireo::Engine::instance().dialogs().queueAnswer((folder / "missing.mol").string());
    events().clear();
    plugin.command(u"loadmol");
    EXPECT_EQ(molecule(), before);
    EXPECT_EQ(events(), (std::vector<std::string>{"onWarning 6", "onImportError the file cannot be opened",
                                                  "onFileError \"" + (folder / "missing.mol").string() + "\" not found"}));

    // A cancelled dialog does nothing.
    events().clear();
    plugin.command(u"loadmol");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(molecule(), before);
}

}  // namespace
