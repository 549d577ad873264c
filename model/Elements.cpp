/*
 * Describes the elements in one constant table and answers lookups from it. Functions taking a
 * code go through row(), which gives null outside the table, so an unknown code yields an empty
 * symbol or leaves the output arguments untouched. Name lookup runs the other way, from text to
 * code, by searching the rows. The table never changes, so the order of calls does not matter.
 */
#include "model/Elements.h"

#include <cstdint>

namespace {

struct ElementRow {
    const char* symbol;
    const char* name;  // "" when the element has no lower-case name
    std::uint8_t red, green, blue;
    double size;
    float electronegativity;
    std::int32_t orbitalBlock;
    std::int32_t minLonePairs;
    std::int32_t maxLonePairs;
    std::int32_t unpairedElectrons;
    // How many entries of options are in use; the rest are zero-filled. Fe has 2, so its last two
    // entries are not options.
    int optionCount;
    ValenceOption options[4];
};

// A row's position is its element code, so a row cannot be moved or inserted in the middle: C must
// stay at 5, the marker at 41 and o3 at 43 to match ElementCodes.h, and AtomRecord carries the
// codes into files. Too few rows would still compile, leaving null symbol and name pointers at the
// end.
constexpr ElementRow Table[ElementCodeCount] = {
    {"H", "h", 255, 255, 255, 1.0, 2.2f, 0, 0, 0, 1, 0, {}},
    {"H+", "h+", 255, 255, 255, 1.0, 2.2f, 0, 0, 0, 1, 0, {}},
    {"Li", "li", 205, 126, 255, 4.0, 0.98f, 0, 0, 0, 1, 0, {}},
    {"Be", "be", 196, 255, 0, 2.8, 1.57f, 0, 0, 0, 2, 0, {}},
    {"B", "b", 255, 182, 182, 2.47, 2.04f, 1, 0, 1, 1, 0, {}},
    {"C", "c", 140, 140, 140, 2.4, 2.55f, 1, 0, 1, 2, 0, {}},
    {"N", "n", 142, 142, 255, 2.26, 3.04f, 1, 1, 1, 3, 0, {}},
    {"O", "o", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 2, 0, {}},
    {"O-", "o-", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 2, 0, {}},
    {"F", "f", 179, 255, 255, 2.2, 3.98f, 1, 3, 3, 1, 0, {}},
    {"Na", "na", 170, 93, 242, 5.07, 0.93f, 0, 0, 0, 1, 0, {}},
    {"Mg", "mg", 137, 255, 0, 4.13, 1.31f, 0, 1, 1, 2, 0, {}},
    {"Al", "al", 0, 255, 255, 3.6, 1.61f, 1, 0, 1, 1, 0, {}},
    {"Si", "si", 128, 154, 154, 3.27, 1.9f, 1, 0, 1, 2, 0, {}},
    {"P", "p", 255, 128, 0, 3.2, 2.19f, 1, 0, 1, 3, 0, {}},
    {"S", "s", 255, 200, 40, 3.07, 2.58f, 1, 0, 2, 2, 0, {}},
    {"Cl", "cl", 26, 240, 26, 2.93, 3.16f, 1, 1, 3, 1, 0, {}},
    {"K", "k", 142, 65, 211, 6.2, 0.82f, 0, 0, 0, 1, 0, {}},
    {"Ca", "ca", 61, 255, 0, 5.2, 1.0f, 0, 1, 1, 2, 0, {}},
    {"Sc", "sc", 230, 230, 228, 4.27, 1.36f, 2, 1, 1, 3, 2, {{1, 1}, {3, 4}}},
    {"Ti", "ti", 191, 195, 198, 3.93, 1.54f, 2, 0, 1, 2, 0, {}},
    {"V", "v", 167, 165, 172, 3.67, 1.63f, 2, 0, 0, 0, 3, {{2, 4}, {3, 4}, {5, 5}}},
    {"Cr", "", 137, 153, 198, 3.8, 1.66f, 2, 0, 0, 0, 4, {{2, 4}, {3, 4}, {4, 4}, {6, 6}}},
    {"Mn", "mn", 156, 123, 198, 3.87, 1.55f, 2, 0, 0, 0, 4, {{2, 4}, {3, 4}, {4, 4}, {6, 6}}},
    {"Fe", "fe", 128, 123, 198, 4.27, 1.83f, 2, 0, 1, 2, 2, {{2, 4}, {3, 4}}},
    {"Co", "co", 93, 109, 255, 4.13, 1.88f, 2, 0, 0, 0, 3, {{2, 4}, {3, 4}, {5, 5}}},
    {"Ni", "ni", 93, 123, 195, 3.93, 1.91f, 2, 0, 0, 0, 3, {{2, 4}, {3, 4}, {4, 4}}},
    {"Cu", "cu", 255, 123, 98, 3.93, 1.9f, 2, 0, 0, 0, 2, {{1, 1}, {2, 3}}},
    {"Zn", "zn", 124, 128, 175, 4.27, 1.65f, 2, 1, 1, 2, 0, {}},
    {"Ga", "ga", 195, 144, 144, 4.27, 1.81f, 1, 0, 1, 1, 0, {}},
    {"Ge", "ge", 102, 144, 144, 4.2, 2.01f, 1, 0, 1, 2, 0, {}},
    {"As", "as", 188, 128, 226, 4.0, 2.18f, 1, 0, 1, 3, 0, {}},
    {"Se", "se", 255, 161, 0, 4.2, 2.55f, 1, 0, 2, 2, 0, {}},
    {"Br", "br", 165, 33, 33, 3.87, 2.96f, 1, 1, 3, 1, 0, {}},
    {"Ag", "ag", 153, 198, 255, 4.27, 1.93f, 2, 0, 0, 1, 0, {}},
    {"Cd", "cd", 255, 216, 144, 4.73, 1.69f, 2, 0, 0, 0, 1, {{2, 4}}},
    {"Sn", "sn", 102, 128, 128, 4.47, 1.96f, 1, 0, 0, 0, 2, {{2, 4}, {4, 4}}},
    {"I", "i", 147, 0, 147, 4.2, 2.66f, 1, 1, 3, 1, 0, {}},
    {"Ba", "ba", 0, 203, 0, 6.53, 0.89f, 0, 0, 1, 2, 0, {}},
    {"Hg", "hg", 181, 181, 195, 4.73, 2.0f, 2, 0, 0, 0, 2, {{1, 1}, {2, 4}}},
    {"Pb", "pb", 86, 89, 96, 4.67, 2.33f, 1, 0, 0, 0, 2, {{2, 4}, {4, 4}}},
    {"", "", 140, 140, 140, 1.0, 0.0f, 0, 0, 0, 1, 0, {}},
    {"N", "n4", 142, 142, 255, 2.26, 3.04f, 1, 0, 1, 2, 0, {}},
    {"O", "o3", 240, 0, 0, 2.2, 3.44f, 1, 2, 2, 3, 0, {}},
};

const ElementRow* row(int code) { return isElementCode(code) ? &Table[code] : nullptr; }

float channel(std::uint8_t value) { return static_cast<float>(value) / 255.0f; }

}  // namespace

bool isElementCode(int code) { return code >= 0 && code < ElementCodeCount; }

// The result points to a string literal, so it stays valid. Symbols are not unique: codes 6 and 42
// both give N, so a symbol cannot identify a code.
const char* elementSymbol(int code) {
    const ElementRow* element = row(code);
    return element ? element->symbol : "";
}

// The comparison is exact, so the caller must lower-case the name first: fe gives 24, Fe gives -1.
int elementCodeForName(const std::string& lowerName) {
    // Rows without a name hold an empty string, which an empty argument would otherwise match.
    if (lowerName.empty()) return -1;
    for (int code = 0; code < ElementCodeCount; ++code)
        if (lowerName == Table[code].name) return code;
    return -1;
}

// Writes only what the element decides; charge, link order and ring size keep the caller's values.
void elementTemplate(int code, AtomRecord& record, NodeState& state) {
    const ElementRow* element = row(code);
    if (!element) return;
    record.element = code;
    record.minLonePairs = element->minLonePairs;
    record.maxLonePairs = element->maxLonePairs;
    record.unpairedElectrons = element->unpairedElectrons;
    // Starts at the top of the range: carbon allows 0 to 1 and gets 1. applyTemplate recounts
    // afterwards, because the links in use may allow fewer.
    record.lonePairs = element->maxLonePairs;
    record.orbitalBlock = element->orbitalBlock;
    record.electronegativity = element->electronegativity;
    state.size = element->size;
    state.material.Diffuse = {channel(element->red), channel(element->green), channel(element->blue), 1.0f};
    state.material.Ambient = {channel(76), channel(76), channel(76), 1.0f};
    state.material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    state.material.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    state.material.Power = 100.0f;
}

void elementValenceOptions(int code, std::vector<ValenceOption>& options) {
    const ElementRow* element = row(code);
    if (!element) return;
    // Appends to the list, so a caller changing an atom's element clears it first, as
    // applyTemplate does.
    options.insert(options.end(), element->options, element->options + element->optionCount);
}
