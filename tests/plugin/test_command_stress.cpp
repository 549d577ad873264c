#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "CommandScript.h"
#include "PluginFixture.h"
#include "engine/Engine.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "plugin/CommandInterface.h"

namespace {

constexpr int Seeds = 24;
constexpr int StepsPerSeed = 300;

void collect(AtomNode* node, std::vector<AtomNode*>& nodes) {
    if (node == nullptr) return;
    nodes.push_back(node);
    for (AtomNode* child : node->children) collect(child, nodes);
}

std::vector<AtomNode*> nodesOf(const MoleculeScene& scene) {
    std::vector<AtomNode*> nodes;
    collect(scene.root, nodes);
    return nodes;
}

// A plug-in object on a freshly reset engine, with a folder of its own for files.
class CommandFindings : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::Engine::instance().reset();
        folder = std::filesystem::temp_directory_path() /
                 ("orvex-findings-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        fixture = std::make_unique<PluginFixture>();
    }
    void TearDown() override {
        fixture.reset();
        vireo::Engine::instance().reset();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    void command(const std::u16string& name, const std::u16string& argument = u"") { fixture->command(name, argument); }
    MoleculeScene& scene() { return *fixture->object->scene; }
    std::vector<std::string>& events() { return fixture->sink.events; }

    std::filesystem::path folder;
    std::unique_ptr<PluginFixture> fixture;
};

}  // namespace

// The generator of the command fuzz target with fixed seeds: whatever the host sends, the
// tree stays a tree, the counts match the flags and every position stays finite.
// The script (and so the command fuzzer) sends every command of the plug-in's table, in
// its order: a new command cannot be left out of either.
TEST(CommandStress, TheScriptKnowsThePluginsWholeCommandTable) {
    std::vector<std::u16string> plugin, script;
    for (std::size_t i = 0; const char* name = commandName(i); ++i) plugin.push_back(commandscript::widen(name));
    for (const commandscript::CommandWord& word : commandscript::kCommands) script.push_back(word.name);
    EXPECT_GT(plugin.size(), 60u);
    EXPECT_EQ(script, plugin);
}

TEST(CommandStress, FixedSeedsKeepTheMoleculeConsistent) {
    commandscript::CommandScript script({ORVEX_CLOUDS_DIR, nullptr});
    for (std::uint64_t seed = 1; seed <= Seeds; ++seed) {
        commandscript::SeededChoices choices(seed);
        EXPECT_EQ(script.run(choices, StepsPerSeed), "") << "seed " << seed;
    }
    // A script that never reached the molecule would check nothing.
    const commandscript::Reach& reach = script.reach();
    EXPECT_GE(reach.largestMolecule, 10);
    EXPECT_GE(reach.mostSelected, 1);
    EXPECT_TRUE(reach.linkSelected);
    EXPECT_TRUE(reach.ring);
    EXPECT_TRUE(reach.clouds);
}

// "c:-1" makes a lone ring Start, which lies on no ring. A ring built on it must not count
// as fused: that made the Start's first child, a hydrogen, the partner of the new ring's
// Last, and deleting the ring left the pointer dangling for the optimiser to read.
TEST_F(CommandFindings, DeletingARingBuiltOnALoneRingStartLeavesNoPartnerBehind) {
    command(u"setxml", u"<atom type=\"c:-1\"><atom type=\"h\"/><atom type=\"c:6\"/></atom>");
    ASSERT_NE(scene().root, nullptr);
    ASSERT_EQ(scene().root->children.size(), 2u);
    AtomNode* hydrogen = scene().root->children[0];
    ASSERT_EQ(hydrogen->record.element, 0);
    EXPECT_EQ(hydrogen->fusedPartner, nullptr) << "a hydrogen lies on no ring";

    command(u"deleteatom", u"3");  // a member of the six-ring: the whole ring goes
    const std::vector<AtomNode*> nodes = nodesOf(scene());
    EXPECT_EQ(nodes.size(), 2u);
    const std::set<const AtomNode*> alive(nodes.begin(), nodes.end());
    for (const AtomNode* node : nodes)
        EXPECT_TRUE(node->fusedPartner == nullptr || alive.count(node->fusedPartner)) << "a partner was deleted";
}

// A link with no order takes no bond unit, so an atom can carry more than six children;
// the molecule file refuses nodes with more than six, so such a molecule is saved but
// cannot be loaded back.
TEST_F(CommandFindings, AnAtomWithMoreThanSixLinksLoadsBackAsSaved) {
    command(u"addatom", u"-1:5");
    for (int i = 0; i < 4; ++i) command(u"addatom", u"0:0");
    for (int i = 1; i <= 3; ++i) {
        command(u"changelink", std::u16string(1, static_cast<char16_t>(u'0' + i)) + u":0");
        command(u"addatom", u"0:0");
    }
    ASSERT_EQ(scene().root->children.size(), 7u);

    const std::string path = (folder / "seven.ovx").string();
    vireo::Engine::instance().dialogs().queueAnswer(path);
    command(u"savelib");
    ASSERT_TRUE(std::filesystem::exists(path));
    command(u"deleteatom", u"0");
    ASSERT_EQ(scene().root, nullptr);

    events().clear();
    vireo::Engine::instance().dialogs().queueAnswer(path);
    command(u"loadlib");
    EXPECT_EQ(std::count(events().begin(), events().end(), "onWarning 6"), 0) << "the file was refused";
    ASSERT_NE(scene().root, nullptr);
    EXPECT_EQ(scene().root->children.size(), 7u);
}
