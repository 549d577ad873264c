// The hosts' shared data against the plug-in's own table, and the event reading.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/FileError.h"
#include "ui/FileErrorLine.h"
#include "ui/FileProblem.h"
#include "ui/MoleculeState.h"
#include "ui/PaletteData.h"
#include "ui/WarningText.h"
#include "model/Elements.h"

using namespace orvex::ui;

// Walks both tables by code, so that an entry added, moved or recoloured on one side alone shows
// up here. The code is the index into the palette as well as the key for the plug-in's symbol and
// template.
TEST(PaletteData, MatchesThePluginsElementTable) {
    // An assertion that ends the test, because the loop indexes the palette up to this count and
    // asks the plug-in for the same codes.
    ASSERT_EQ(kPaletteCount, ElementCodeCount);
    std::set<std::pair<int, int>> places;
    for (int code = 0; code < kPaletteCount; ++code) {
        SCOPED_TRACE(code);
        const PaletteEntry& e = paletteEntries()[code];
        EXPECT_EQ(e.code, code);
        EXPECT_STREQ(e.symbol, elementSymbol(code));
        // elementTemplate fills both structures; only the diffuse colour in state is compared.
        AtomRecord record{};
        NodeState state{};
        elementTemplate(code, record, state);
        // The palette keeps colours as integers up to 255 and the material as fractions: 51
        // becomes 0.2. The comparison allows for float rounding.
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
        // insert reports false when the row and column pair is already in the set, so a second
        // button in one cell fails at its own code.
        EXPECT_TRUE(places.insert({e.row, e.column}).second) << "two buttons in one place";
        EXPECT_NE(std::string(e.name), "");
    }
    // Unlike the array, the lookup by code takes any number and answers null where there is no
    // entry, both above the table and below zero.
    EXPECT_EQ(paletteEntry(44), nullptr);
    EXPECT_EQ(paletteEntry(-1), nullptr);
}

TEST(PaletteData, SpecialCodesAreExplainedInTheirTooltips) {
    for (int code : {1, 8, 41, 42, 43}) {
        SCOPED_TRACE(code);
        EXPECT_NE(std::string(paletteEntry(code)->note), "");
        EXPECT_NE(std::string(paletteButtonTitle(code)).find("code " + std::to_string(code)), std::string::npos);
    }
    // An ordinary element pins the whole form of the title: name, symbol in brackets, then the
    // code.
    EXPECT_EQ(std::string(paletteButtonTitle(5)), "Carbon (C), code 5");
}

TEST(WarningText, EveryCodeHasItsOwnSentence) {
    std::set<std::string> sentences;
    // The set refuses a sentence it already holds, so two codes sharing one wording fail at the
    // second of them.
    for (int code = 0; code <= 7; ++code) EXPECT_TRUE(sentences.insert(warningSentence(code)).second) << code;
    EXPECT_NE(warningSentence(0).find("valence"), std::string::npos);
    // A code outside 0 to 7 still gets a sentence, and that sentence carries the number.
    EXPECT_NE(warningSentence(17).find("17"), std::string::npos);
}

TEST(MoleculeState, ReadsChangesWarningsAndSelectionFromEvents) {
    MoleculeState s;
    EXPECT_FALSE(s.modified());
    // Events that report something without altering the molecule: they must neither return changed
    // nor set the mark.
    for (const char* line : {"returnAtomCoords 3 4", "nocycle 0", "onZerosAtoms"}) {
        const auto u = s.feed(line);
        EXPECT_FALSE(u.changed) << line;
    }
    EXPECT_FALSE(s.modified());
    for (const char* line : {"onRootAdded 5", "onAtomAdded 0 5", "onLinkChanged 1 2", "onAtomDeleted 1", "delroot"}) {
        // Cleared in each round, so that the mark seen below comes from this line and not from the
        // one before.
        s.setModified(false);
        EXPECT_TRUE(s.feed(line).changed) << line;
        EXPECT_TRUE(s.modified()) << line;
    }
    const auto warning = s.feed("onWarning 4");
    ASSERT_TRUE(warning.warning.has_value());
    EXPECT_EQ(*warning.warning, 4);
    EXPECT_FALSE(warning.changed);

    // The order arrives as decimal text and is kept as a whole number: "2.00" gives 2.
    EXPECT_TRUE(s.feed("selectlink 2.00").selectionChanged);
    EXPECT_EQ(s.selectedLinkOrder(), 2);
    s.feed("selectcharge 1");
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Negative);
    s.feed("selectcharge 2");
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Positive);
    s.feed("selectcharge 0");
    // Neutral is a value of its own, told apart from the empty optional that "noselected" leaves.
    EXPECT_EQ(s.selectedCharge(), MoleculeState::Charge::Neutral);
    s.feed("noselected");
    EXPECT_FALSE(s.selectedLinkOrder().has_value());
    EXPECT_FALSE(s.selectedCharge().has_value());
    // Out of range or malformed: nothing taken.
    EXPECT_FALSE(s.feed("selectlink 7.00").selectionChanged);
    EXPECT_FALSE(s.feed("onWarning").warning.has_value());
    // An import of several parts: the words of what was left out, for the status bar.
    const auto partial = s.feed("onImportPartial built the largest of 2 parts; left out Na+ (atom 1)");
    ASSERT_TRUE(partial.leftOut.has_value());
    // The words are everything after the event name and its space, with their own spaces and
    // semicolon kept.
    EXPECT_EQ(*partial.leftOut, "built the largest of 2 parts; left out Na+ (atom 1)");
    EXPECT_FALSE(partial.changed);
    EXPECT_FALSE(s.feed("onImportPartial").leftOut.has_value());
    EXPECT_FALSE(s.feed("onImportError a ring").leftOut.has_value());
}

// The modified mark along the history: each row is an "onHistory" line, whether the window's
// own undo, redo or gethistory brought it (a move) or an edit did (a new step), and the mark
// after it; a row "save" marks the present state saved.
TEST(MoleculeState, TheModifiedMarkFollowsTheHistory) {
    struct Row {
        std::string line;
        bool move;
        bool modified;
    };
    // The numbers of a line are undo steps, redo steps and atoms; the undo count serves as the
    // position of the saved state. In the second case the save is at 2; undoing to 0 and editing
    // cuts that branch off, so reaching 2 again is still modified. In the third the save is at
    // 200; one more step leaves the count at 200 but shifts the save to 199, where undoing finds
    // it. In the fourth the save at 0 is pushed out by the new step, so 0 no longer matches.
    const std::pair<const char*, std::vector<Row>> cases[] = {
        {"undo back to the saved state and redo",
         {{"onHistory 1 0 1", false, true},
          {"onHistory 2 0 2", false, true},
          {"onHistory 1 1 1", true, true},
          {"onHistory 0 2 0", true, false},
          {"onHistory 1 1 1", true, true}}},
        {"a new edit where the saved state was to be redone drops it",
         {{"onHistory 1 0 1", false, true},
          {"onHistory 2 0 2", false, true},
          {"save", false, false},
          {"onHistory 1 1 1", true, true},
          {"onHistory 0 2 0", true, true},
          {"onHistory 1 0 2", false, true},
          {"onHistory 2 0 3", false, true},
          {"onHistory 1 1 2", true, true}}},
        {"at the bound the oldest step goes and the saved one moves down",
         {{"onHistory 200 0 5", false, true},
          {"save", false, false},
          {"onHistory 200 0 6", false, true},
          {"onHistory 199 1 5", true, false},
          {"onHistory 200 0 6", true, true}}},
        {"a saved state that was the oldest step is gone at the bound",
         {{"onHistory 200 0 5", true, true},
          {"onHistory 200 0 6", false, true},
          {"onHistory 0 200 0", true, true}}},
    };
    for (const auto& [name, rows] : cases) {
        // A fresh state counts as saved with no steps; the first and last cases start from that
        // without a "save" row.
        MoleculeState s;
        EXPECT_FALSE(s.modified()) << name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].line == "save") {
                s.setModified(false);
            } else {
                // Set before the line is fed, since the counts alone can't tell a redo from an
                // edit: "onHistory 200 0 6" stands in the third case once as a new step and once
                // as a move.
                s.setMoving(rows[i].move);
                EXPECT_TRUE(s.feed(rows[i].line).historyChanged) << name << ": " << rows[i].line;
                s.setMoving(false);
            }
            EXPECT_EQ(s.modified(), rows[i].modified) << name << ": row " << i;
        }
    }
    // The counts as told; malformed lines are not taken.
    MoleculeState s;
    s.feed("onHistory 3 2 7");
    EXPECT_EQ(s.undoSteps(), 3);
    EXPECT_EQ(s.redoSteps(), 2);
    EXPECT_EQ(s.atoms(), 7);
    for (const char* line : {"onHistory 1 x 2", "onHistory 1 1", "onHistory -1 0 0"})
        EXPECT_FALSE(s.feed(line).historyChanged) << line;
    // A refused line leaves the earlier counts whole; nothing of "onHistory 1 1" is taken before
    // the missing number is noticed.
    EXPECT_EQ(s.atoms(), 7);
    // A structure event marks the molecule until its step is told; a molecule marked unsaved
    // stays marked even when undone back.
    s.setModified(false);
    s.feed("onAtomAdded 0 5");
    EXPECT_TRUE(s.modified());
    // Not a move, so this is a new step past the state marked saved at 3; the move back to 3 below
    // clears the mark.
    s.feed("onHistory 4 0 8");
    EXPECT_TRUE(s.modified());
    s.setMoving(true);
    s.feed("onHistory 3 1 7");
    EXPECT_FALSE(s.modified());
    s.feed("onHistory 4 0 8");
    // Marking it unsaved forgets the saved position, so the same move to 3 that cleared the mark
    // before now leaves it set.
    s.setModified(true);
    s.feed("onHistory 3 1 7");
    EXPECT_TRUE(s.modified());
}

// What the plug-in writes, read back: every path, whatever it holds, with its reason.
TEST(FileErrorLine, ReadsBackWhatThePluginWrites) {
    // The hard ones are quotes and backslashes, above all a backslash at the end, which stands
    // right before the closing quote. The empty path must come back as an empty path, not as a
    // failure.
    const std::string paths[] = {"/home/t/My mol.mol", "say \"hi\".ovx", "C:\\mols\\a.mol", "ends in \\",
                                 "\\\"", "/tmp/\xD0\xBC\xD0\xBE\xD0\xBB.ovx", "\"", ""};
    // Reasons hold spaces, colons and brackets, so the reader must take the rest of the line as it
    // is.
    const std::string reasons[] = {"not found", "malformed at line 12: the bond block ends early",
                                   "too large (more than 1048576 bytes in its first record)"};
    for (const std::string& path : paths) {
        for (const std::string& reason : reasons) {
            SCOPED_TRACE(path + " / " + reason);
            const std::string line = "onFileError " + quotedPath(path) + " " + reason;
            const auto read = readFileErrorLine(line);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->path, path);
            EXPECT_EQ(read->reason, reason);
        }
    }
    // The same reading for a caller that has already split off the event name.
    const auto plain = readFileErrorArgument(R"("/home/t/My mol.mol" no permission)");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->path, "/home/t/My mol.mol");
    EXPECT_EQ(plain->reason, "no permission");
}

TEST(FileErrorLine, RefusesWhatIsNotOfItsForm) {
    // In order: no argument, an empty one, a path without quotes, an unclosed quote, no reason, an
    // empty reason, no space after the closing quote, a backslash before a character that needs
    // none, a backslash that turns the closing quote into part of the path, another event, and the
    // name in the wrong case.
    for (const char* line : {"onFileError", "onFileError ", "onFileError /a.mol not found", "onFileError \"/a.mol not found",
                             "onFileError \"/a.mol\"", "onFileError \"/a.mol\" ", "onFileError \"/a.mol\"not found",
                             "onFileError \"/a\\.mol\" not found", "onFileError \"/a.mol\\\" not found",
                             "onImportError \"/a.mol\" not found", "onfileerror \"/a.mol\" not found"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(readFileErrorLine(line).has_value());
    }
}

// What a path is judged before a host opens it: nothing may block (a FIFO) and the reason is
// in words; write permission is the bits', so a file nobody may write is refused to root too.
TEST(FileProblem, JudgesPathsBeforeTheyAreOpened) {
    // A writable array, because mkdtemp puts the chosen name over the X's.
    char folder[] = "/tmp/orvex-fileproblem-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string dir = folder;
    auto write = [](const std::string& path, std::size_t bytes, mode_t mode) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (std::size_t i = 0; i < bytes; ++i) std::fputc('x', f);
        std::fclose(f);
        // Set explicitly, since the mode of a file made by fopen depends on the umask.
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
    write(dir + "/small.mol", 10, 0644);
    write(dir + "/big.mol", 3000, 0644);
    write(dir + "/locked.ovx", 10, 0444);
    ASSERT_EQ(::mkfifo((dir + "/pipe.xml").c_str(), 0600), 0);
    // The link is judged by the file it leads to, so it gets the same answers as small.mol.
    ASSERT_EQ(::symlink((dir + "/small.mol").c_str(), (dir + "/link.mol").c_str()), 0);

    const struct {
        std::string path;
        const char* read;   // nullptr: readable
        const char* write;  // nullptr: writable
    } cases[] = {
        {dir + "/small.mol", nullptr, nullptr},
        {dir + "/link.mol", nullptr, nullptr},
        {dir + "/big.mol", "too large (3 kB; at most 2 kB)", nullptr},
        {dir + "/pipe.xml", "not a regular file", "not a regular file"},
        {dir, "not a regular file", "not a regular file"},
        {dir + "/gone.mol", "not found", nullptr},
        {dir + "/no/such/folder.mol", "not found", "its folder does not exist"},
        {dir + "/locked.ovx", nullptr, "no permission"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The limit of 2048 bytes lies between the two sizes written, 10 and 3000, and concerns
        // reading only: big.mol may still be written.
        const auto read = orvex::ui::readProblem(c.path, 2048);
        // A missing file is no obstacle to writing as long as its folder exists, which is what
        // separates gone.mol from the path under /no/such.
        const auto written = orvex::ui::writeProblem(c.path);
        // No problem is an empty optional here and a null pointer in the table; both become the
        // same word, so that one comparison serves and a failure prints readably.
        EXPECT_EQ(read.value_or("readable"), c.read != nullptr ? c.read : "readable");
        EXPECT_EQ(written.value_or("writable"), c.write != nullptr ? c.write : "writable");
    }
    EXPECT_EQ(orvex::ui::fileSentence("open", dir + "/pipe.xml", "not a regular file"),
              "Cannot open " + dir + "/pipe.xml: not a regular file.");
    [[maybe_unused]] const int removed = std::system(("rm -rf '" + dir + "'").c_str());
}
