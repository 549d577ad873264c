// Clash relief, judged on the exported molfile the way other chemistry programs see it:
// no two atoms that are not bonded closer than 0.7 A, no bond angle under 60 degrees outside
// three- and four-rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PluginFixture.h"
#include "engine/Engine.h"
#include "geometry/ClashRelief.h"
#include "io/MoleculeImport.h"
#include "io/MolfileExport.h"
#include "model/MoleculeScene.h"

namespace {

struct Molfile {
    std::vector<std::array<double, 3>> at;
    std::vector<std::pair<int, int>> bonds;
};

Molfile read(const std::string& text) {
    Molfile m;
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(in, line);
    std::getline(in, line);
    const int atoms = std::stoi(line.substr(0, 3)), bonds = std::stoi(line.substr(3, 3));
    for (int i = 0; i < atoms; ++i) {
        std::getline(in, line);
        m.at.push_back({std::stod(line.substr(0, 10)), std::stod(line.substr(10, 10)), std::stod(line.substr(20, 10))});
    }
    for (int i = 0; i < bonds; ++i) {
        std::getline(in, line);
        m.bonds.push_back({std::stoi(line.substr(0, 3)) - 1, std::stoi(line.substr(3, 3)) - 1});
    }
    return m;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Every fault in words: "atoms 3 and 9 0.41 A apart", "angle 2-1-7 of 54 degrees".
std::vector<std::string> faults(const std::string& text) {
    const Molfile m = read(text);
    const std::size_t n = m.at.size();
    std::vector<std::set<int>> next(n);
    for (const auto& [a, b] : m.bonds) {
        next[a].insert(b);
        next[b].insert(a);
    }
    std::vector<std::string> found;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (!next[i].count(static_cast<int>(j)) && distance(m.at[i], m.at[j]) < 0.7)
                found.push_back("atoms " + std::to_string(i + 1) + " and " + std::to_string(j + 1) + " " +
                                std::to_string(distance(m.at[i], m.at[j])) + " A apart");
    for (std::size_t b = 0; b < n; ++b)
        for (int a : next[b])
            for (int c : next[b]) {
                if (a >= c) continue;
                // a-b-c in a three-ring (a bonded to c) or a four-ring (a common neighbour).
                bool small = next[a].count(c) > 0;
                for (int d : next[a])
                    if (d != static_cast<int>(b) && next[c].count(d)) small = true;
                if (small) continue;
                const auto& p = m.at[b];
                double u[3], v[3], dot = 0, lu = 0, lv = 0;
                for (int k = 0; k < 3; ++k) {
                    u[k] = m.at[a][k] - p[k];
                    v[k] = m.at[c][k] - p[k];
                    dot += u[k] * v[k];
                    lu += u[k] * u[k];
                    lv += v[k] * v[k];
                }
                const double angle = std::acos(std::clamp(dot / std::sqrt(lu * lv), -1.0, 1.0)) * 180.0 / M_PI;
                if (angle < 60.0)
                    found.push_back("angle " + std::to_string(a + 1) + "-" + std::to_string(b + 1) + "-" +
                                    std::to_string(c + 1) + " of " + std::to_string(angle) + " degrees");
            }
    return found;
}

class Relief : public ::testing::Test {
protected:
    Relief() { vireo::Engine::instance().reset(); }
    ~Relief() override { vireo::Engine::instance().reset(); }
    MoleculeScene* scene() { return plugin.object->scene; }
    std::string exported() {
        std::string text;
        return molfileText(scene(), "t", text) ? text : std::string();
    }
    std::size_t count(const std::string& prefix) {
        return static_cast<std::size_t>(std::count_if(plugin.sink.events.begin(), plugin.sink.events.end(),
                                                      [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
    PluginFixture plugin;
};

// Real molecules whose placement left atoms on top of each other or angles of 54 degrees and
// less: a substituent on a ring's first atom laid back onto the link it came by, rings on a
// ring side by side, ortho neighbours, fused systems of three rings.
TEST_F(Relief, ImportedMoleculesKeepAtomsApartAndAnglesOpen) {
    for (const char* smiles :
         {"CC1CCCCC1", "OC(=O)C1CC1", "C1CCC2CCCC2C1", "CC1(C)CCCCC1", "C[N+]1(C)CCCCC1", "Cc1ccccc1-c1ccccc1C",
          "OC1(CCCC1)C#CC2(O)CCCC2", "NC(=O)C1C(C1C(=O)N)C(=O)N", "ClC1=CC(=C(OCC2CO2)C=C1)Cl",
          "C1=CC=C(C=C1)C(N=C(C2=CC=CC=C2)C3=CC=CC=C3)C4=CC=CC=C4", "CC12CCC3C(CCC4CC(O)CCC34C)C1CCC2O",
          "CCOC(=O)C1CN(C)C(=O)C1=O", "CC(C)(C)c1ccccc1C(C)(C)C"}) {
        ASSERT_TRUE(importSmiles(scene(), smiles)) << smiles;
        const std::vector<std::string> found = faults(exported());
        EXPECT_TRUE(found.empty()) << smiles << ": " << found.front();
        EXPECT_EQ(countClashes(scene()), 0) << smiles;
    }
}

// What has no fault is left bit for bit as placement and the optimiser made it.
TEST_F(Relief, AMoleculeWithoutFaultsIsLeftAsItIs) {
    for (const char* smiles : {"CCO", "c1ccccc1", "CC(C)CC(C)(C)C", "C1CCCCC1O"}) {
        ASSERT_TRUE(importSmiles(scene(), smiles)) << smiles;
        const std::string before = exported();
        EXPECT_EQ(relieveClashes(scene()), 0);
        EXPECT_EQ(exported(), before) << smiles;
    }
}

// "relieve" on a molecule built by hand: a carbon on the first atom of a three-ring hung on a
// chain is laid along the incoming link, on top of it. One step, which undo takes back; on a
// sound molecule "relieve" is no step.
TEST_F(Relief, TheCommandMendsAHandBuiltMoleculeInOneStep) {
    plugin.command(u"addatom", u"-1:5");
    plugin.command(u"cycle3");
    plugin.command(u"addatom", u"0:5");
    plugin.command(u"addatom", u"1:5");
    const std::string broken = exported();
    ASSERT_FALSE(faults(broken).empty()) << "the fixture must start with a fault";
    plugin.sink.events.clear();
    plugin.command(u"relieve");
    const std::vector<std::string> found = faults(exported());
    EXPECT_TRUE(found.empty()) << found.front();
    EXPECT_EQ(count("onHistory"), 1u);
    plugin.command(u"undo");
    EXPECT_EQ(exported().substr(exported().find('\n', exported().find('\n') + 1)),
              broken.substr(broken.find('\n', broken.find('\n') + 1)));
    plugin.command(u"redo");
    plugin.sink.events.clear();
    plugin.command(u"relieve");
    EXPECT_EQ(count("onHistory"), 0u) << "nothing left to mend";
    plugin.command(u"deleteatom", u"0");
    plugin.command(u"relieve");
    EXPECT_EQ(count("onHistory"), 0u) << "an empty molecule";
}

}  // namespace
