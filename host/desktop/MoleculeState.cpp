/*
 * Turns one event line into lasting state plus an Update for that line alone; the first word picks
 * the branch, and an unknown word or unreadable number changes nothing.
 */
#include "desktop/MoleculeState.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace orvex::desktop {

MoleculeState::Update MoleculeState::feed(const std::string& line) {
    std::istringstream in(line);
    std::string name;
    in >> name;
    Update update;
    if (name == "onRootAdded" || name == "onAtomAdded" || name == "onLinkChanged" || name == "onAtomDeleted" ||
        name == "delroot") {
        // Stays set across later lines until setModified(false) is called.
        modified_ = true;
        update.changed = true;
    } else if (name == "onWarning") {
        int code = 0;
        if (in >> code) update.warning = code;
    } else if (name == "selectlink") {
        double order = 0;
        // The range is checked before rounding, so 1.5 is stored as 2 while 3.2 is dropped and the
        // earlier order stays.
        if (in >> order && order >= 0 && order <= 3) {
            linkOrder_ = static_cast<int>(std::lround(order));
            update.selectionChanged = true;
        }
    } else if (name == "selectcharge") {
        int sign = 0;
        if (in >> sign) {
            charge_ = sign == 1 ? Charge::Negative : sign == 2 ? Charge::Positive : Charge::Neutral;
            update.selectionChanged = true;
        }
    } else if (name == "noselected") {
        clearSelection();
        update.selectionChanged = true;
    }
    return update;
}

void MoleculeState::clearSelection() {
    linkOrder_.reset();
    charge_.reset();
}

}  // namespace orvex::desktop
