/*
 * Decides from the atom's own record and state, without looking at its neighbours.
 */
#include "geometry/Turnable.h"

#include "model/AtomNode.h"
#include "model/ElementCodes.h"

bool isTurnable(const AtomNode* atom) {
    return atom->record.element != ElementCode::Marker && atom->state.fixed == 0 && atom->record.ringSize == 0 &&
           atom->record.linkOrder <= 1;
}
