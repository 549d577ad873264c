// The builder's aids as a host sends them: what each refuses (and that a refusal changes
// nothing), the order of new links, hydrogens as steps of the history, and the settings
// that leave the defaults alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginFixture.h"
#include "edit/AddAtom.h"
#include "edit/MoleculeSnapshot.h"
#include "engine/Engine.h"
#include "io/SmilesWriter.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/LabelBits.h"
#include "model/LengthUnits.h"
#include "model/MoleculeScene.h"

namespace {

using Events = std::vector<std::string>;

class Builder : public ::testing::Test {
protected:
    Builder() { vireo::Engine::instance().reset(); }
    ~Builder() override { vireo::Engine::instance().reset(); }

    MoleculeScene* scene() { return f.object->scene; }
    Events& events() { return f.sink.events; }
    // The events one command sends.
    Events send(const std::u16string& name, const std::u16string& argument = u"") {
        events().clear();
        f.command(name, argument);
        return events();
    }
    std::string smiles() { return smilesText(scene()); }
    void ethanolSkeleton() {
        f.command(u"addatom", u"-1:5");
        f.command(u"addatom", u"0:5");
        f.command(u"addatom", u"1:7");
    }

    PluginFixture f;
};

std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST_F(Builder, BadArgumentsAreRefusedInWordsAndChangeNothing) {
    ethanolSkeleton();
    struct Case {
        const char* command;
        const char* argument;
        const char* reason;
    };
    const Case cases[] = {
        {"measure", "", "give 2, 3 or 4 atom indices"},
        {"measure", "0", "give 2, 3 or 4 atom indices"},
        {"measure", "0 1 2 0 1", "give 2, 3 or 4 atom indices"},
        {"measure", "0 x", "\"x\" is not an atom index"},
        {"measure", "0 1.5", "\"1.5\" is not an atom index"},
        {"measure", "0 3", "atom 3 does not exist"},
        {"measure", "-1 0", "atom -1 does not exist"},
        {"measure", "0 99999999999", "\"99999999999\" is not an atom index"},
        {"measure", "1 0 1", "atom 1 is given twice"},
        {"addhydrogens", "7", "atom 7 does not exist"},
        {"addhydrogens", "0 1", "give one atom index or none"},
        {"addhydrogens", "c", "\"c\" is not an atom index"},
        {"removehydrogens", "-2", "atom -2 does not exist"},
        {"autohydrogens", "", "the value must be 0 or 1"},
        {"autohydrogens", "2", "the value must be 0 or 1"},
        {"autohydrogens", "1 1", "the value must be 0 or 1"},
        {"newlinkorder", "", "the order must be 1, 2 or 3"},
        {"newlinkorder", "0", "the order must be 1, 2 or 3"},
        {"newlinkorder", "4", "the order must be 1, 2 or 3"},
        {"newlinkorder", "2.5", "the order must be 1, 2 or 3"},
        {"autofit", "yes", "the value must be 0 or 1"},
        {"lengthunit", "", "the unit must be default, nm, pm or a"},
        {"lengthunit", "km", "the unit must be default, nm, pm or a"},
        {"lengthunit", "nm pm", "the unit must be default, nm, pm or a"},
        {"chargelabels", "", "the style must be formal or delta"},
        {"chargelabels", "both", "the style must be formal or delta"},
        {"getsmiles", "now", "it takes no argument"},
        {"getcharges", "0", "it takes no argument"},
    };
    const MoleculeSnapshot before = MoleculeSnapshot::take(*scene());
    const EditSettings settings = f.object->tracker.settings;
    for (const Case& c : cases) {
        const Events got = send(wide(c.command), wide(c.argument));
        EXPECT_EQ(got, Events{"onRefused " + std::string(c.command) + " " + c.reason})
            << c.command << " " << c.argument;
    }
    EXPECT_TRUE(MoleculeSnapshot::take(*scene()).sameMolecule(before));
    EXPECT_EQ(f.object->tracker.settings.newLinkOrder, settings.newLinkOrder);
    EXPECT_EQ(f.object->tracker.settings.autoHydrogens, settings.autoHydrogens);
    EXPECT_EQ(scene()->autoFit, 1);
    EXPECT_EQ(scene()->lengthUnit, LengthUnit::Initial);
    EXPECT_EQ(scene()->chargeLabels, ChargeLabels::Partial);
    EXPECT_EQ(f.object->history.undoCount(), 3u);
}

TEST_F(Builder, AnEmptyOrFrozenSceneIsRefusedOrAnsweredEmpty) {
    EXPECT_EQ(send(u"addhydrogens"), Events{"onRefused addhydrogens the molecule is empty"});
    EXPECT_EQ(send(u"removehydrogens"), Events{"onRefused removehydrogens the molecule is empty"});
    EXPECT_EQ(send(u"measure", u"0 1"), Events{"onRefused measure the molecule is empty"});
    EXPECT_EQ(send(u"getsmiles"), Events{"onSmiles "});
    EXPECT_EQ(send(u"getcharges"), Events{"onCharges 0"});
    ethanolSkeleton();
    f.command(u"freeze");
    EXPECT_EQ(send(u"addhydrogens"), Events{"onRefused addhydrogens the scene is frozen"});
    EXPECT_EQ(send(u"removehydrogens", u"0"), Events{"onRefused removehydrogens the scene is frozen"});
    EXPECT_EQ(smiles(), "[C][C][O]");
    f.command(u"unfreeze");
    send(u"addhydrogens");
    EXPECT_EQ(smiles(), "[CH3][CH2][OH]");
}

TEST_F(Builder, HydrogensAreOneStepEachWayAndNothingToDoIsNoStep) {
    ethanolSkeleton();
    const MoleculeSnapshot skeleton = MoleculeSnapshot::take(*scene());
    const Events added = send(u"addhydrogens");
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.back(), "onHistory 4 0 9");
    int additions = 0;
    for (const std::string& e : added) additions += e.rfind("onAtomAdded", 0) == 0;
    EXPECT_EQ(additions, 6);
    // Full: no step, no event.
    EXPECT_EQ(send(u"addhydrogens"), Events{});
    EXPECT_EQ(send(u"addhydrogens", u"2"), Events{});
    EXPECT_EQ(send(u"removehydrogens", u"0").back(), "onHistory 5 0 6");
    EXPECT_EQ(smiles(), "[C][CH2][OH]");
    EXPECT_EQ(send(u"addhydrogens", u"0").back(), "onHistory 6 0 9");
    send(u"removehydrogens");
    EXPECT_TRUE(MoleculeSnapshot::take(*scene()).sameMolecule(skeleton));
    EXPECT_EQ(send(u"removehydrogens"), Events{});
    f.command(u"undo");
    EXPECT_EQ(smiles(), "[CH3][CH2][OH]");
}

TEST_F(Builder, HydrogensFollowChargesCodesAndProtons) {
    struct Case {
        std::vector<std::u16string> additions;  // "addatom" arguments
        const char* smiles;
    };
    const Case cases[] = {
        {{u"-1:6"}, "[NH3]"},
        {{u"-1:6", u"0:1"}, "[NH4+]"},           // the proton's lone pair
        {{u"-1:8"}, "[OH-]"},                    // O-
        {{u"-1:43"}, "[OH3+]"},                  // oxonium oxygen
        {{u"-1:42"}, "[NH2-]"},                  // the nitrogen of two links keeps its lone pair
        {{u"-1:7", u"0:1"}, "[OH3+]"},
        {{u"-1:15"}, "[SH2]"},
        {{u"-1:9"}, "[FH]"},
        {{u"-1:4"}, "[BH3]"},
        {{u"-1:24"}, "[FeH2]"},                  // its own first valence
        {{u"-1:41"}, "[*]"},                     // the marker takes none
        {{u"-1:1"}, "[H+]"},                     // nor does a lone proton
    };
    for (const Case& c : cases) {
        f.command(u"addatom", u"0:0");  // nothing yet: ignored
        for (const std::u16string& a : c.additions) f.command(u"addatom", a);
        f.command(u"addhydrogens");
        EXPECT_EQ(smiles(), c.smiles) << c.smiles;
        f.command(u"deleteatom", u"0");
    }
}

TEST_F(Builder, NewLinkOrderMakesTheLinkOrRefusesTheWholeAddition) {
    struct Case {
        int order;
        std::vector<std::u16string> before;  // additions with single links
        std::u16string addition;
        const char* smiles;  // afterwards
    };
    const Case cases[] = {
        {2, {u"-1:5"}, u"0:7", "[C]=[O]"},
        {3, {u"-1:5"}, u"0:6", "[C]#[N]"},
        {3, {u"-1:5"}, u"0:7", "[C]"},               // oxygen takes no triple link
        {2, {u"-1:5"}, u"0:0", "[C]"},               // nor hydrogen a double one
        {2, {u"-1:5", u"0:5", u"0:5", u"0:5"}, u"0:5", "[C]([C])([C])[C]"},  // one unit left
        {2, {u"-1:5", u"0:5", u"0:5"}, u"0:5", "[C]([C])([C])=[C]"},
        {2, {u"-1:6"}, u"0:1", "[NH+]"},             // a proton binds to a lone pair whatever the order
    };
    for (const Case& c : cases) {
        f.command(u"newlinkorder", u"1");
        for (const std::u16string& a : c.before) f.command(u"addatom", a);
        send(u"newlinkorder", std::u16string(1, char16_t(u'0' + c.order)));
        EXPECT_EQ(f.object->tracker.settings.newLinkOrder, c.order);
        const std::size_t steps = f.object->history.undoCount();
        const bool refused = std::string(c.smiles) == smilesText(scene());
        f.command(u"addatom", c.addition);
        EXPECT_EQ(smiles(), c.smiles);
        EXPECT_EQ(f.object->history.undoCount(), steps + (refused ? 0 : 1)) << c.smiles;
        f.command(u"deleteatom", u"0");
    }
    // What a click adds: a refusal is the warning "changelink" gives, and nothing else.
    f.command(u"newlinkorder", u"1");
    f.command(u"addatom", u"-1:7");
    f.command(u"newlinkorder", u"3");
    events().clear();
    addToAtom(scene(), scene()->root, 7);
    EXPECT_EQ(events(), Events{"onWarning 0"});
    EXPECT_EQ(smiles(), "[O]");
}

TEST_F(Builder, AutomaticHydrogensMakeRoomReplaceAndRefill) {
    f.command(u"autohydrogens", u"1");
    f.command(u"addatom", u"-1:5");
    EXPECT_EQ(smiles(), "[CH4]");
    // No free valence: a hydrogen makes room; the new carbon is filled.
    f.command(u"addatom", u"0:5");
    EXPECT_EQ(smiles(), "[CH3][CH3]");
    // A heavy element on a hydrogen (node 1, the first child) takes its place.
    f.command(u"addatom", u"1:7");
    EXPECT_EQ(smiles(), "[CH2]([CH3])[OH]");
    const std::size_t steps = f.object->history.undoCount();
    // A double link takes two hydrogens away; undone in one step.
    f.command(u"newlinkorder", u"2");
    f.command(u"addatom", u"0:7");
    EXPECT_EQ(smiles(), "[C]([CH3])([OH])=[O]");
    EXPECT_EQ(f.object->history.undoCount(), steps + 1);
    f.command(u"undo");
    EXPECT_EQ(smiles(), "[CH2]([CH3])[OH]");
    // A deletion (the methyl, node 3) leaves the atom it took from full again.
    f.command(u"deleteatom", u"3");
    EXPECT_EQ(smiles(), "[CH3][OH]");
    // A charge step leaves the hydrogens the charge wants: a carbanion has three.
    f.command(u"deleteatom", u"0");
    f.command(u"newlinkorder", u"1");
    f.command(u"addatom", u"-1:5");
    scene()->root->state.atomFlags |= 2;  // selected
    scene()->selectedCount = 1;
    f.command(u"setminuscharge");
    EXPECT_EQ(smiles(), "[CH3-]");
    f.command(u"setnocharge");
    // Where even every hydrogen would not make room, none goes and nothing is a step.
    f.command(u"deleteatom", u"0");
    f.command(u"addatom", u"-1:5");
    f.command(u"addatom", u"0:5");
    f.command(u"addatom", u"0:5");  // propane, from its middle carbon: node 0
    const std::string propane = smiles();
    const std::size_t propaneSteps = f.object->history.undoCount();
    f.command(u"addatom", u"0:1");  // no lone pair for a proton
    f.command(u"newlinkorder", u"3");
    f.command(u"addatom", u"0:6");  // two links left, three asked
    EXPECT_EQ(smiles(), propane);
    EXPECT_EQ(f.object->history.undoCount(), propaneSteps);
    // Off again: edits are the plain ones.
    f.command(u"autohydrogens", u"0");
    f.command(u"deleteatom", u"0");
    f.command(u"addatom", u"-1:5");
    EXPECT_EQ(smiles(), "[C]");
}

// Each kind of structure edit brings the hydrogens its atoms want, in its own step: the
// command table's column decides which commands do, and one left out would get none.
TEST_F(Builder, EveryKindOfStructureEditBringsItsHydrogens) {
    struct Case {
        std::vector<std::u16string> skeleton;  // "addatom" arguments, one heavy atom each
        std::u16string doubled;   // "changelink" made first, on the last heavy atom
        const char16_t* command;
        std::u16string argument;  // '#' stands for the last heavy atom's index
        bool select;              // the last heavy atom and its link selected first
        const char* smiles;
    };
    const Case cases[] = {
        {{u"-1:5"}, u"", u"addatom", u"#:5", false, "[CH3][CH3]"},
        {{u"-1:5", u"0:5"}, u"", u"changelink", u"#:2", false, "[CH2]=[CH2]"},
        {{u"-1:5", u"0:5"}, u"#:3", u"changelink", u"#:1", false, "[CH3][CH3]"},
        {{u"-1:5", u"0:5"}, u"", u"setdoublelink", u"", true, "[CH2]=[CH2]"},
        {{u"-1:5", u"0:5"}, u"", u"settroublink", u"", true, "[CH]#[CH]"},
        {{u"-1:5", u"0:5"}, u"#:2", u"setsinglelink", u"", true, "[CH3][CH3]"},
        {{u"-1:7"}, u"", u"setminuscharge", u"", true, "[OH-]"},
        {{u"-1:5", u"0:7"}, u"", u"deleteatom", u"#", false, "[CH4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        f.command(u"autohydrogens", u"0");
        if (scene()->root) f.command(u"deleteatom", u"0");
        f.command(u"autohydrogens", u"1");
        for (const std::u16string& a : c.skeleton) f.command(u"addatom", a);
        // The last heavy atom: the deepest one that is no hydrogen.
        AtomNode* last = scene()->root;
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (AtomNode* child : last->children)
                if (child && child->record.element != ElementCode::Hydrogen) {
                    last = child;
                    deeper = true;
                }
        }
        auto atLast = [&](std::u16string text) {
            if (const std::size_t at = text.find(u'#'); at != std::u16string::npos)
                text.replace(at, 1, wide(std::to_string(last->state.index)));
            return text;
        };
        f.command(u"selatomsmode");
        if (!c.doubled.empty()) f.command(u"changelink", atLast(c.doubled));
        if (c.select) {
            last->state.atomFlags |= 2;
            last->state.linkFlags |= 2;
            scene()->selectedCount = 1;
        }
        const std::size_t steps = f.object->history.undoCount();
        f.command(c.command, atLast(c.argument));
        f.command(u"addatomsmode");
        EXPECT_EQ(smiles(), c.smiles);
        EXPECT_EQ(f.object->history.undoCount(), steps + 1);
    }
}

TEST_F(Builder, HydrogensBeyondTheBoundAreRefusedWhole) {
    std::u16string chain;
    for (int i = 0; i < 200; ++i) chain += u"[C]";  // 402 hydrogens wanted, 312 places left
    f.command(u"setsmiles", chain);
    const MoleculeSnapshot before = MoleculeSnapshot::take(*scene());
    EXPECT_EQ(send(u"addhydrogens"), Events{"onWarning 7"});
    EXPECT_TRUE(MoleculeSnapshot::take(*scene()).sameMolecule(before));
    // One atom's fit.
    const Events one = send(u"addhydrogens", u"0");
    EXPECT_EQ(one.back(), "onHistory 2 0 203");
}

TEST_F(Builder, ChargesComeByNodeIndexWithTheNetFirst) {
    f.command(u"addatom", u"-1:5");
    f.command(u"addatom", u"0:8");
    f.command(u"addatom", u"0:6");
    f.command(u"addatom", u"2:1");
    EXPECT_EQ(send(u"getcharges"), Events{"onCharges 0 0 -1 1 0"});
    f.command(u"deleteatom", u"1");
    EXPECT_EQ(send(u"getcharges"), Events{"onCharges 1 0 1 0"});
}

TEST_F(Builder, SettingsCommandsTakeTheirChoices) {
    const std::pair<std::u16string, int> units[] = {
        {u"nm", LengthUnit::Nanometre}, {u"PM", LengthUnit::Picometre}, {u"a", LengthUnit::Angstrom},
        {u"angstrom", LengthUnit::Angstrom}, {u"\u00C5", LengthUnit::Angstrom}, {u"\u043D\u043C", LengthUnit::Initial},
        {u"pm", LengthUnit::Picometre}, {u"default", LengthUnit::Initial},
    };
    for (const auto& [text, unit] : units) {
        EXPECT_EQ(send(u"lengthunit", text), Events{});
        EXPECT_EQ(scene()->lengthUnit, unit);
    }
    send(u"chargelabels", u"formal");
    EXPECT_EQ(scene()->chargeLabels, ChargeLabels::Formal);
    send(u"chargelabels", u" delta ");
    EXPECT_EQ(scene()->chargeLabels, ChargeLabels::Partial);
    send(u"autofit", u"0");
    EXPECT_EQ(scene()->autoFit, 0);
    send(u"autohydrogens", u"1");
    EXPECT_EQ(f.object->tracker.settings.autoHydrogens, 1);
    // Settings are no edits.
    EXPECT_EQ(f.object->history.undoCount(), 0u);
}

}  // namespace
