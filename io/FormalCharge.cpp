#include "io/FormalCharge.h"

namespace orvex {

int codeCharge(int code, int bondUnits, bool hasParent) {
    switch (code) {
        case 1: return hasParent ? 0 : 1;
        case 8: return -1;
        case 42: return bondUnits == 4 ? 1 : bondUnits == 2 ? -1 : 0;
        case 43: return bondUnits == 3 ? 1 : 0;
        default: return 0;
    }
}

}  // namespace orvex
