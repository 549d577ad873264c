/*
 * Follows the molecule by reading event lines one at a time: feed picks a branch by the first
 * word, updates the stored state and reports what changed. A structure event marks the molecule
 * dirty until the next valid "onHistory" brings the step counts, which takeHistory compares with
 * the saved position.
 */
#include "ui/MoleculeState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace orvex::ui {

MoleculeState::Update MoleculeState::feed(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    Update update;
    if (name == "onRootAdded" || name == "onAtomAdded" || name == "onLinkChanged" || name == "onAtomDeleted" ||
        name == "delroot") {
        dirty_ = true;
        update.changed = true;
    } else if (name == "onHistory") {
        int undo = 0, redo = 0, atoms = 0;
        // All three counts must be read and be non-negative; otherwise the line is ignored and the
        // dirty mark stays.
        if (in >> undo >> redo >> atoms && undo >= 0 && redo >= 0 && atoms >= 0) {
            takeHistory(undo, redo, atoms);
            update.historyChanged = true;
        }
    } else if (name == "onWarning") {
        int code = 0;
        if (in >> code) update.warning = code;
    } else if (name == "selectlink") {
        double order = 0;
        if (in >> order && order >= 0 && order <= 3) {
            // Orders may be fractional: 1.5 is stored as 2. The range check before keeps the
            // result within 0..3.
            linkOrder_ = static_cast<int>(std::lround(order));
            update.selectionChanged = true;
        }
    } else if (name == "selectcharge") {
        int sign = 0;
        if (in >> sign) {
            charge_ = sign == 1 ? Charge::Negative : sign == 2 ? Charge::Positive : Charge::Neutral;
            update.selectionChanged = true;
        }
    } else if (name == "onImportPartial") {
        std::string words;
        std::getline(in >> std::ws, words);
        if (!words.empty()) update.leftOut = words;
    } else if (name == "noselected") {
        clearSelection();
        update.selectionChanged = true;
    }
    return update;
}

void MoleculeState::takeHistory(int undo, int redo, int atoms) {
    if (!moving_ && savedAt_) {
        // A new step: a saved state among the redo steps is dropped with them, and at the
        // history's bound the oldest step goes, so the saved one moves down by one.
        const int dropped = std::max(0, undo_ + 1 - undo);
        if (*savedAt_ > undo_ || *savedAt_ < dropped) {
            savedAt_.reset();
        } else {
            *savedAt_ -= dropped;
        }
    }
    undo_ = undo;
    redo_ = redo;
    atoms_ = atoms;
    dirty_ = false;
}

void MoleculeState::setModified(bool modified) {
    dirty_ = false;
    if (modified) {
        // With no saved position, modified() stays true at every undo count.
        savedAt_.reset();
    } else {
        savedAt_ = undo_;
    }
}

void MoleculeState::clearSelection() {
    linkOrder_.reset();
    charge_.reset();
}

}  // namespace orvex::ui
