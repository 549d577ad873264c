/*
 * Looks up an element code's own charge, using bond units or the parent only where the code alone
 * does not settle it.
 */
#include "io/FormalCharge.h"

#include "model/ElementCodes.h"

int codeCharge(int code, int bondUnits, bool hasParent) {
    switch (code) {
        case ElementCode::Proton: return hasParent ? 0 : 1;
        case ElementCode::Oxide: return -1;
        case ElementCode::AmmoniumNitrogen: return bondUnits == 4 ? 1 : bondUnits == 2 ? -1 : 0;
        case ElementCode::OxoniumOxygen: return bondUnits == 3 ? 1 : 0;
        default: return 0;
    }
}
