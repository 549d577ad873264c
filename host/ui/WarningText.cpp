/*
 * Maps a warning code to a fixed sentence, with a general one for other numbers.
 */
#include "ui/WarningText.h"

namespace orvex::ui {

std::string warningSentence(int code) {
    switch (code) {
        case 0: return "Not possible: the atom has no free valence for that atom or link order.";
        case 1: return "No ring there: that atom's ring is already fused to another ring.";
        case 2: return "A double link cannot be turned.";
        case 3: return "A triple link cannot be turned.";
        case 4: return "Deleting atoms is switched off (Edit menu, Allow deleting atoms).";
        case 5: return "Deleting links is switched off (Edit menu, Allow deleting links).";
        case 6: return "The molecule file or description could not be read or written; nothing was changed.";
        // The limit is plain text here and does not follow a change made elsewhere.
        case 7: return "The molecule is as large as it can be (512 nodes); nothing was added.";
        // Keeps the number visible for codes without a sentence: 12 gives "The edit was refused
        // (warning 12).".
        default: return "The edit was refused (warning " + std::to_string(code) + ").";
    }
}

}  // namespace orvex::ui
