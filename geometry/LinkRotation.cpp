/*
 * Composes a turn about x onto an atom's local rotation.
 */
#include "geometry/LinkRotation.h"

#include "model/AtomNode.h"

void rotateAboutLink(AtomNode* atom, float angle, bool fromBase) {
    NodeState& state = atom->state;
    // Restarting from baseRotation keeps repeated calls from adding up.
    if (fromBase) state.localRotation = state.baseRotation;
    CalQuaternion turn(CalVector(1.0f, 0.0f, 0.0f), angle);
    turn.Normalize();
    state.localRotation *= turn;
    state.localRotation.Normalize();
}
