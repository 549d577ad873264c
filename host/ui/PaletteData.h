// What the window shows of the element codes: symbol, English name, the plug-in's
// lower-case name, the button colour and the place in the palette grid. Data only; a test
// holds it against the plug-in's own table.
#pragma once
#include <cstdint>

namespace orvex::ui {

struct PaletteEntry {
    int code;
    const char* symbol;   // what the button shows ("" for the marker atom)
    const char* name;     // for people
    const char* xmlName;  // the XML description's element name ("" where it has none)
    std::uint8_t red, green, blue;
    int row, column;      // in the palette grid
    const char* note;     // extra line of the tooltip ("" for ordinary elements)
};

inline constexpr int kPaletteCount = 44;
// Rows 0..5 hold the main groups in their periodic-table columns (d-block taken out),
// rows 7..9 the d-block, row 11 the special codes.
inline constexpr int kPaletteColumns = 10;
inline constexpr int kPaletteRows = 12;

const PaletteEntry* paletteEntries();
// Null for codes outside the table.
const PaletteEntry* paletteEntry(int code);
// The text of the button's tooltip: name, symbol, code and the note.
const char* paletteButtonTitle(int code);

}  // namespace orvex::ui
