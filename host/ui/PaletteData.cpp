/*
 * Holds the palette as one constant table and serves it by pointer, by code and as ready tooltip
 * text. An entry's position equals its code, and both paletteEntry and the tooltip lookup index by
 * code, so a new element must go in at its own number and kPaletteCount must grow with it. In the
 * d-block rows the column is the group number less 3: silver, group 11, stands in column 8. Rows 6
 * and 10 have no entries, which leaves gaps between the blocks.
 */
#include "ui/PaletteData.h"

#include <string>

namespace orvex::ui {
namespace {

// Main-group columns: 0 group 1, 1 group 2, 5..9 groups 13..17 (no noble gases here).
constexpr PaletteEntry kEntries[kPaletteCount] = {
    {0, "H", "Hydrogen", "h", 255, 255, 255, 0, 0, ""},
    {1, "H+", "Proton", "h+", 255, 255, 255, 11, 0,
     "A bare proton: it binds to a lone pair of the atom it is added to."},
    {2, "Li", "Lithium", "li", 205, 126, 255, 1, 0, ""},
    {3, "Be", "Beryllium", "be", 196, 255, 0, 1, 1, ""},
    {4, "B", "Boron", "b", 255, 182, 182, 1, 5, ""},
    {5, "C", "Carbon", "c", 140, 140, 140, 1, 6, ""},
    {6, "N", "Nitrogen", "n", 142, 142, 255, 1, 7, ""},
    {7, "O", "Oxygen", "o", 240, 0, 0, 1, 8, ""},
    {8, "O-", "Oxygen, anion label", "o-", 240, 0, 0, 11, 3, "Oxygen labelled O- for anions; it takes links as oxygen does (two)."},
    {9, "F", "Fluorine", "f", 179, 255, 255, 1, 9, ""},
    {10, "Na", "Sodium", "na", 170, 93, 242, 2, 0, ""},
    {11, "Mg", "Magnesium", "mg", 137, 255, 0, 2, 1, ""},
    {12, "Al", "Aluminium", "al", 0, 255, 255, 2, 5, ""},
    {13, "Si", "Silicon", "si", 128, 154, 154, 2, 6, ""},
    {14, "P", "Phosphorus", "p", 255, 128, 0, 2, 7, ""},
    {15, "S", "Sulphur", "s", 255, 200, 40, 2, 8, ""},
    {16, "Cl", "Chlorine", "cl", 26, 240, 26, 2, 9, ""},
    {17, "K", "Potassium", "k", 142, 65, 211, 3, 0, ""},
    {18, "Ca", "Calcium", "ca", 61, 255, 0, 3, 1, ""},
    {19, "Sc", "Scandium", "sc", 230, 230, 228, 7, 0, ""},
    {20, "Ti", "Titanium", "ti", 191, 195, 198, 7, 1, ""},
    {21, "V", "Vanadium", "v", 167, 165, 172, 7, 2, ""},
    {22, "Cr", "Chromium", "", 137, 153, 198, 7, 3, ""},
    {23, "Mn", "Manganese", "mn", 156, 123, 198, 7, 4, ""},
    {24, "Fe", "Iron", "fe", 128, 123, 198, 7, 5, ""},
    {25, "Co", "Cobalt", "co", 93, 109, 255, 7, 6, ""},
    {26, "Ni", "Nickel", "ni", 93, 123, 195, 7, 7, ""},
    {27, "Cu", "Copper", "cu", 255, 123, 98, 7, 8, ""},
    {28, "Zn", "Zinc", "zn", 124, 128, 175, 7, 9, ""},
    {29, "Ga", "Gallium", "ga", 195, 144, 144, 3, 5, ""},
    {30, "Ge", "Germanium", "ge", 102, 144, 144, 3, 6, ""},
    {31, "As", "Arsenic", "as", 188, 128, 226, 3, 7, ""},
    {32, "Se", "Selenium", "se", 255, 161, 0, 3, 8, ""},
    {33, "Br", "Bromine", "br", 165, 33, 33, 3, 9, ""},
    {34, "Ag", "Silver", "ag", 153, 198, 255, 8, 8, ""},
    {35, "Cd", "Cadmium", "cd", 255, 216, 144, 8, 9, ""},
    {36, "Sn", "Tin", "sn", 102, 128, 128, 4, 6, ""},
    {37, "I", "Iodine", "i", 147, 0, 147, 4, 9, ""},
    {38, "Ba", "Barium", "ba", 0, 203, 0, 5, 1, ""},
    {39, "Hg", "Mercury", "hg", 181, 181, 195, 9, 9, ""},
    {40, "Pb", "Lead", "pb", 86, 89, 96, 5, 6, ""},
    {41, "", "Marker atom", "", 140, 140, 140, 11, 4,
     "An unlabelled placeholder: it is never picked by the pointer and its link is drawn thin."},
    {42, "N", "Nitrogen, 2 or 4 links", "n4", 142, 142, 255, 11, 1,
     "Nitrogen with two links (keeping its lone pair) or four (giving it up), as in ammonium."},
    {43, "O", "Oxygen, 3 links", "o3", 240, 0, 0, 11, 2,
     "Oxygen with three links, as in the oxonium ion."},
};

// Tooltip strings joined once from the table, so that paletteButtonTitle can hand out plain C
// pointers without building a string at each call.
struct Titles {
    std::string text[kPaletteCount];
    Titles() {
        for (const PaletteEntry& e : kEntries) {
            std::string& t = text[e.code];
            t = e.name;
            // The marker atom has no symbol and gets no empty brackets: "Marker atom, code 41",
            // where hydrogen reads "Hydrogen (H), code 0".
            if (*e.symbol != '\0') t += std::string(" (") + e.symbol + ")";
            t += ", code " + std::to_string(e.code);
            if (*e.note != '\0') t += std::string("\n") + e.note;
        }
    }
};

}  // namespace

// The array has no end marker; callers count to kPaletteCount.
const PaletteEntry* paletteEntries() { return kEntries; }

const PaletteEntry* paletteEntry(int code) {
    if (code < 0 || code >= kPaletteCount) return nullptr;
    return &kEntries[code];
}

const char* paletteButtonTitle(int code) {
    // Built at the first call and kept until the program ends, so the returned pointers stay valid
    // and callers must not free them.
    static const Titles titles;
    // Unlike paletteEntry, a code outside the table gives an empty text and not null, so the
    // result can be used as a string unchecked.
    if (code < 0 || code >= kPaletteCount) return "";
    return titles.text[code].c_str();
}

}  // namespace orvex::ui
