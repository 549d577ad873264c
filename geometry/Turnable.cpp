#include "geometry/Turnable.h"

#include "model/AtomNode.h"

bool isTurnable(const AtomNode* atom) {
    return atom->record.element != 41 && atom->state.fixed == 0 && atom->record.ringSize == 0 &&
           atom->record.linkOrder <= 1;
}
