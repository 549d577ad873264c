// The window's element data against the plug-in's own table, and the event reading.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "desktop/MoleculeState.h"
#include "desktop/PaletteData.h"
#include "desktop/WarningText.h"
#include "model/Elements.h"

using namespace orvex::desktop;

// Walks the codes from 0 up, using each code both as the index into the window's entries and as
// the key into the plug-in's lookups, so a row out of order fails as well as a wrong value.
TEST(PaletteData, MatchesThePluginsElementTable) {
    // Stops the test on a mismatch, since the loop below indexes both tables by this one count.
    ASSERT_EQ(kPaletteCount, ElementCodeCount);
    std::set<std::pair<int, int>> places;
    for (int code = 0; code < kPaletteCount; ++code) {
        SCOPED_TRACE(code);
        const PaletteEntry& e = paletteEntries()[code];
        EXPECT_EQ(e.code, code);
        EXPECT_STREQ(e.symbol, elementSymbol(code));
        AtomRecord record{};
        NodeState state{};
        elementTemplate(code, record, state);
        // The palette holds channels as 0 to 255 and the material as 0 to 1: a red of 51 must
        // match 0.2. Dividing by 255.0f avoids integer division.
        EXPECT_FLOAT_EQ(state.material.Diffuse.r, e.red / 255.0f);
        EXPECT_FLOAT_EQ(state.material.Diffuse.g, e.green / 255.0f);
        EXPECT_FLOAT_EQ(state.material.Diffuse.b, e.blue / 255.0f);
        // The XML name is the plug-in's; where two codes share one, the first row owns it.
        if (*e.xmlName != '\0') EXPECT_EQ(elementCodeForName(e.xmlName), code);
        else EXPECT_TRUE(code == 22 || code == 41);
        EXPECT_GE(e.row, 0);
        EXPECT_LT(e.row, kPaletteRows);
        EXPECT_GE(e.column, 0);
        EXPECT_LT(e.column, kPaletteColumns);
        // insert gives false in second when an earlier entry already took this row and column.
        EXPECT_TRUE(places.insert({e.row, e.column}).second) << "two buttons in one place";
        EXPECT_NE(std::string(e.name), "");
    }
    // One past the last code, then one below the first: both must give null rather than a
    // neighbouring entry.
    EXPECT_EQ(paletteEntry(44), nullptr);
    EXPECT_EQ(paletteEntry(-1), nullptr);
}

TEST(PaletteData, SpecialCodesAreExplainedInTheirTooltips) {
    for (int code : {1, 8, 41, 42, 43}) {
        SCOPED_TRACE(code);
        EXPECT_NE(std::string(paletteEntry(code)->note), "");
        EXPECT_NE(std::string(paletteButtonTitle(code)).find("code " + std::to_string(code)), std::string::npos);
    }
    EXPECT_EQ(std::string(paletteButtonTitle(5)), "Carbon (C), code 5");
}

TEST(WarningText, EveryCodeHasItsOwnSentence) {
    std::set<std::string> sentences;
    // A repeated sentence is refused by the set, so the failure names the later of the two codes.
    for (int code = 0; code <= 7; ++code) EXPECT_TRUE(sentences.insert(warningSentence(code)).second) << code;
    EXPECT_NE(warningSentence(0).find("valence"), std::string::npos);
    // A code outside 0 to 7 still gets a sentence, which must carry its number.
    EXPECT_NE(warningSentence(17).find("17"), std::string::npos);
}

TEST(MoleculeState, ReadsChangesWarningsAndSelectionFromEvents) {
    MoleculeState s;
    EXPECT_FALSE(s.modified());
    for (const char* line : {"returnAtomCoords 3 4", "nocycle 0", "onZerosAtoms"}) {
        const auto u = s.feed(line);
        EXPECT_FALSE(u.changed) << line;
    }
    EXPECT_FALSE(s.modified());
    for (const char* line : {"onRootAdded 5", "onAtomAdded 0 5", "onLinkChanged 1 2", "onAtomDeleted 1", "delroot"}) {
        // Cleared on each pass; otherwise the flag left by the previous line would hide an event
        // that fails to set it.
        s.setModified(false);
        EXPECT_TRUE(s.feed(line).changed) << line;
        EXPECT_TRUE(s.modified()) << line;
    }
    const auto warning = s.feed("onWarning 4");
    // Ends the test if empty, because the next line dereferences the optional.
    ASSERT_TRUE(warning.warning.has_value());
    EXPECT_EQ(*warning.warning, 4);
    EXPECT_FALSE(warning.changed);

    EXPECT_TRUE(s.feed("selectlink 2.00").selectionChanged);
    EXPECT_EQ(s.selectedLinkOrder(), 2);
    // The argument is a code, not a signed charge: 1 is negative, 2 positive, 0 neutral.
    s.feed("selectcharge 1");
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Negative);
    s.feed("selectcharge 2");
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Positive);
    s.feed("selectcharge 0");
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Neutral);
    // Deselecting empties both optionals, which differs from a selected atom whose charge is
    // Neutral.
    s.feed("noselected");
    EXPECT_FALSE(s.selectedLinkOrder().has_value());
    EXPECT_FALSE(s.selectedCharge().has_value());
    // Out of range or malformed: nothing taken.
    EXPECT_FALSE(s.feed("selectlink 7.00").selectionChanged);
    EXPECT_FALSE(s.feed("onWarning").warning.has_value());
}
