/*
 * Checks the element lookup functions against a hand-written table of expected rows. The first
 * test walks the table and, for each code, compares the validity check, symbol, name lookup,
 * filled-in record and material, and valence options with the row. The others cover what a table
 * walk cannot show: which fields a template leaves alone, how codes outside the range behave, how
 * strictly names match, and that options are appended. The table is constant, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Elements.h"

namespace {

// One expected row. Rows are filled by position, so reordering the members would silently shift
// values between neighbours of the same type: in row 15 the run 1, 0, 2, 2 is read as block,
// minLonePairs, maxLonePairs and unpaired.
struct ElementCase {
    int code;
    // Not unique: codes 6 and 42 both give "N", so a symbol cannot be turned back into a code. The
    // name tells them apart, "n" against "n4".
    const char* symbol;
    const char* name;  // "" when the element has none
    // Whole numbers from 0 to 255; the test divides them by 255.0f before comparing them with the
    // material.
    int red, green, blue;
    double size;
    float electronegativity;
    int block, minLonePairs, maxLonePairs, unpaired;
    // Empty means elementValenceOptions must add nothing, as for code 28. Otherwise both content
    // and order count: code 26 expects {2, 4}, {3, 4}, {4, 4}.
    std::vector<ValenceOption> options;
};

// The element table as printed for users of the system, transcribed row by row.
const std::vector<ElementCase>& printedTable() {
    // Built on the first call and shared afterwards, which is why a reference can be returned.
    static const std::vector<ElementCase> rows = {
        {0, "H", "h", 255, 255, 255, 1.0, 2.2f, 0, 0, 0, 1, {}},
        {1, "H+", "h+", 255, 255, 255, 1.0, 2.2f, 0, 0, 0, 1, {}},
        {2, "Li", "li", 205, 126, 255, 4.0, 0.98f, 0, 0, 0, 1, {}},
        {3, "Be", "be", 196, 255, 0, 2.8, 1.57f, 0, 0, 0, 2, {}},
        {4, "B", "b", 255, 182, 182, 2.47, 2.04f, 1, 0, 1, 1, {}},
        {5, "C", "c", 140, 140, 140, 2.4, 2.55f, 1, 0, 1, 2, {}},
        {6, "N", "n", 142, 142, 255, 2.26, 3.04f, 1, 1, 1, 3, {}},
        {7, "O", "o", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 2, {}},
        {8, "O-", "o-", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 2, {}},
        {9, "F", "f", 179, 255, 255, 2.2, 3.98f, 1, 3, 3, 1, {}},
        {10, "Na", "na", 170, 93, 242, 5.07, 0.93f, 0, 0, 0, 1, {}},
        {11, "Mg", "mg", 137, 255, 0, 4.13, 1.31f, 0, 1, 1, 2, {}},
        {12, "Al", "al", 0, 255, 255, 3.6, 1.61f, 1, 0, 1, 1, {}},
        {13, "Si", "si", 128, 154, 154, 3.27, 1.9f, 1, 0, 1, 2, {}},
        {14, "P", "p", 255, 128, 0, 3.2, 2.19f, 1, 0, 1, 3, {}},
        {15, "S", "s", 255, 200, 40, 3.07, 2.58f, 1, 0, 2, 2, {}},
        {16, "Cl", "cl", 26, 240, 26, 2.93, 3.16f, 1, 1, 3, 1, {}},
        {17, "K", "k", 142, 65, 211, 6.2, 0.82f, 0, 0, 0, 1, {}},
        {18, "Ca", "ca", 61, 255, 0, 5.2, 1.0f, 0, 1, 1, 2, {}},
        {19, "Sc", "sc", 230, 230, 228, 4.27, 1.36f, 2, 1, 1, 3, {{1, 1}, {3, 4}}},
        {20, "Ti", "ti", 191, 195, 198, 3.93, 1.54f, 2, 0, 1, 2, {}},
        {21, "V", "v", 167, 165, 172, 3.67, 1.63f, 2, 0, 0, 0, {{2, 4}, {3, 4}, {5, 5}}},
        {22, "Cr", "", 137, 153, 198, 3.8, 1.66f, 2, 0, 0, 0, {{2, 4}, {3, 4}, {4, 4}, {6, 6}}},
        {23, "Mn", "mn", 156, 123, 198, 3.87, 1.55f, 2, 0, 0, 0, {{2, 4}, {3, 4}, {4, 4}, {6, 6}}},
        {24, "Fe", "fe", 128, 123, 198, 4.27, 1.83f, 2, 0, 1, 2, {{2, 4}, {3, 4}}},
        {25, "Co", "co", 93, 109, 255, 4.13, 1.88f, 2, 0, 0, 0, {{2, 4}, {3, 4}, {5, 5}}},
        {26, "Ni", "ni", 93, 123, 195, 3.93, 1.91f, 2, 0, 0, 0, {{2, 4}, {3, 4}, {4, 4}}},
        {27, "Cu", "cu", 255, 123, 98, 3.93, 1.9f, 2, 0, 0, 0, {{1, 1}, {2, 3}}},
        {28, "Zn", "zn", 124, 128, 175, 4.27, 1.65f, 2, 1, 1, 2, {}},
        {29, "Ga", "ga", 195, 144, 144, 4.27, 1.81f, 1, 0, 1, 1, {}},
        {30, "Ge", "ge", 102, 144, 144, 4.2, 2.01f, 1, 0, 1, 2, {}},
        {31, "As", "as", 188, 128, 226, 4.0, 2.18f, 1, 0, 1, 3, {}},
        {32, "Se", "se", 255, 161, 0, 4.2, 2.55f, 1, 0, 2, 2, {}},
        {33, "Br", "br", 165, 33, 33, 3.87, 2.96f, 1, 1, 3, 1, {}},
        {34, "Ag", "ag", 153, 198, 255, 4.27, 1.93f, 2, 0, 0, 1, {}},
        {35, "Cd", "cd", 255, 216, 144, 4.73, 1.69f, 2, 0, 0, 0, {{2, 4}}},
        {36, "Sn", "sn", 102, 128, 128, 4.47, 1.96f, 1, 0, 0, 0, {{2, 4}, {4, 4}}},
        {37, "I", "i", 147, 0, 147, 4.2, 2.66f, 1, 1, 3, 1, {}},
        {38, "Ba", "ba", 0, 203, 0, 6.53, 0.89f, 0, 0, 1, 2, {}},
        {39, "Hg", "hg", 181, 181, 195, 4.73, 2.0f, 2, 0, 0, 0, {{1, 1}, {2, 4}}},
        {40, "Pb", "pb", 86, 89, 96, 4.67, 2.33f, 1, 0, 0, 0, {{2, 4}, {4, 4}}},
        {41, "", "", 140, 140, 140, 1.0, 0.0f, 0, 0, 0, 1, {}},
        {42, "N", "n4", 142, 142, 255, 2.26, 3.04f, 1, 0, 1, 2, {}},
        {43, "O", "o3", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 3, {}},
    };
    return rows;
}

}  // namespace

TEST(Elements, EveryCodeMatchesThePrintedTable) {
    // Codes run from 0 to 43, so 44 rows are needed. A new element without a row stops the test
    // here instead of going unchecked.
    ASSERT_EQ(printedTable().size(), static_cast<std::size_t>(ElementCodeCount));
    for (const ElementCase& row : printedTable()) {
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(isElementCode(row.code));
        EXPECT_STREQ(elementSymbol(row.code), row.symbol);
        // Codes 22 and 41 have no name. Looking up "" gives -1, as NameLookup expects, so the
        // comparison would fail for them.
        if (row.name[0] != '\0') {
            EXPECT_EQ(elementCodeForName(row.name), row.code);
        }

        // Fresh objects for each row, so a field the template failed to write cannot pass on a
        // value left from the row before.
        AtomRecord record;
        NodeState state;
        elementTemplate(row.code, record, state);
        EXPECT_EQ(record.element, row.code);
        EXPECT_EQ(record.minLonePairs, row.minLonePairs);
        EXPECT_EQ(record.maxLonePairs, row.maxLonePairs);
        // A new atom starts with the most lone pairs it may hold: sulfur allows 0 to 2 and starts
        // with 2.
        EXPECT_EQ(record.lonePairs, row.maxLonePairs);
        EXPECT_EQ(record.unpairedElectrons, row.unpaired);
        EXPECT_EQ(record.orbitalBlock, row.block);
        EXPECT_FLOAT_EQ(record.electronegativity, row.electronegativity);
        EXPECT_DOUBLE_EQ(state.size, row.size);

        const D3DMATERIAL8& m = state.material;
        // Only the diffuse colour varies by element. Oxygen's red of 240 becomes about 0.941; the
        // ambient, specular, emissive and power values below are the same for every row.
        EXPECT_FLOAT_EQ(m.Diffuse.r, row.red / 255.0f);
        EXPECT_FLOAT_EQ(m.Diffuse.g, row.green / 255.0f);
        EXPECT_FLOAT_EQ(m.Diffuse.b, row.blue / 255.0f);
        EXPECT_FLOAT_EQ(m.Diffuse.a, 1.0f);
        EXPECT_FLOAT_EQ(m.Ambient.r, 76 / 255.0f);
        EXPECT_FLOAT_EQ(m.Ambient.g, 76 / 255.0f);
        EXPECT_FLOAT_EQ(m.Ambient.b, 76 / 255.0f);
        EXPECT_FLOAT_EQ(m.Ambient.a, 1.0f);
        EXPECT_FLOAT_EQ(m.Specular.r, 1.0f);
        EXPECT_FLOAT_EQ(m.Specular.g, 1.0f);
        EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
        EXPECT_FLOAT_EQ(m.Specular.a, 1.0f);
        EXPECT_FLOAT_EQ(m.Emissive.r, 0.0f);
        EXPECT_FLOAT_EQ(m.Emissive.g, 0.0f);
        EXPECT_FLOAT_EQ(m.Emissive.b, 0.0f);
        EXPECT_FLOAT_EQ(m.Emissive.a, 0.0f);
        EXPECT_FLOAT_EQ(m.Power, 100.0f);

        // Declared inside the loop because elementValenceOptions appends; a shared vector would
        // collect the options of earlier rows.
        std::vector<ValenceOption> options;
        elementValenceOptions(row.code, options);
        EXPECT_EQ(options, row.options);
    }
}

TEST(Elements, TemplateOverwritesAnEarlierHighlightAndKeepsNonElementFields) {
    // The starting values differ from what the oxygen row writes, so each check below can tell a
    // field that was overwritten from one that was kept.
    AtomRecord record;
    record.linkOrder = 3;
    record.charge = -1;
    record.ringSize = 6;
    record.protonBound = 1;
    record.lonePairs = 0;
    NodeState state;
    // Alpha is set as well, since the template must clear all four emissive components, not just
    // the visible colour.
    state.material.Emissive = {0.5f, 0.4f, 0.0f, 1.0f};
    state.material.Power = 25.0f;
    state.atomFlags = 7;
    state.index = 12;

    elementTemplate(7, record, state);  // oxygen over an atom that was something else
    EXPECT_EQ(record.element, 7);
    EXPECT_EQ(record.lonePairs, 2);
    EXPECT_EQ(record.linkOrder, 3);
    EXPECT_EQ(record.charge, -1);
    EXPECT_EQ(record.ringSize, 6);
    EXPECT_EQ(record.protonBound, 1);
    EXPECT_EQ(record.isProton, 0);
    EXPECT_FLOAT_EQ(state.material.Emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(state.material.Emissive.a, 0.0f);
    EXPECT_FLOAT_EQ(state.material.Power, 100.0f);
    EXPECT_EQ(state.atomFlags, 7);
    EXPECT_EQ(state.index, 12);
}

TEST(Elements, CodesOutsideTheTableHaveNoRow) {
    // One below the first code, one past the last, and one far outside.
    for (int code : {-1, 44, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(isElementCode(code));
        // EXPECT_STREQ tells a null pointer from "", so an unknown code must still return a real
        // empty string. Code 41 is valid and also gives "", so an empty symbol does not prove a
        // code invalid.
        EXPECT_STREQ(elementSymbol(code), "");

        AtomRecord record;
        // Marker values that must survive: for an unknown code the template leaves record and
        // state as they were, rather than resetting them.
        record.element = 5;
        record.maxLonePairs = 1;
        NodeState state;
        state.size = 2.4;
        elementTemplate(code, record, state);
        EXPECT_EQ(record.element, 5);
        EXPECT_EQ(record.maxLonePairs, 1);
        EXPECT_DOUBLE_EQ(state.size, 2.4);

        std::vector<ValenceOption> options;
        elementValenceOptions(code, options);
        EXPECT_TRUE(options.empty());
    }
    // Both ends of the range are included.
    EXPECT_TRUE(isElementCode(0));
    EXPECT_TRUE(isElementCode(43));
}

TEST(Elements, NameLookup) {
    struct Case {
        const char* name;
        int code;
    };
    // The whole string has to match, so "n4" is not taken for "n", and "n " with its trailing
    // space finds nothing. A failed lookup gives -1, which is itself no element code.
    const Case cases[] = {
        {"n", 6},    {"n4", 42}, {"o", 7}, {"o-", 8}, {"o3", 43}, {"h", 0}, {"h+", 1},
        {"", -1},    // chromium and the marker atom have no name to match
        {"cr", -1},  {"C", -1},  // names are matched as given: callers lower-case first
        {"xx", -1},  {"n ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elementCodeForName(c.name), c.code);
    }
}

TEST(Elements, OptionsAreAppendedToWhatIsThere) {
    // The {9, 9} entry stands for earlier content. Iron's two options must follow it, so a caller
    // that reuses a vector has to clear it first.
    std::vector<ValenceOption> options = {{9, 9}};
    elementValenceOptions(24, options);
    const std::vector<ValenceOption> expected = {{9, 9}, {2, 4}, {3, 4}};
    EXPECT_EQ(options, expected);
}
