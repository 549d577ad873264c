/*
 * Picks a quarter turn or none from the links around the atom. A double link into the parent
 * decides first; failing that, the first double-linked sibling listed before the atom does.
 */
#include "geometry/DoubleLinkTwist.h"

#include "geometry/DirectionCount.h"
#include "model/AtomNode.h"

namespace {

constexpr float QuarterTurn = 1.57f;

}  // namespace

float doubleLinkTwist(AtomNode* atom) {
    AtomNode* parent = atom->parent;
    if (!parent) return 0.0f;
    if (parent->state.ringRole != RingRole::None && atom->state.ringRole != RingRole::None) return 0.0f;

    if (parent->parent && parent->record.linkOrder == 2) {
        const int count = directionCount(parent);
        return count == 0 || count == 1 ? QuarterTurn : 0.0f;
    }
    for (AtomNode* sibling : parent->children) {
        if (sibling == atom) break;
        if (!sibling || sibling->record.linkOrder != 2) continue;
        // The recursion ends because the sibling looks only at children listed before itself.
        float twist = doubleLinkTwist(sibling) <= 0.0f ? QuarterTurn : 0.0f;
        const int count = directionCount(parent);
        // Only parents with 0, 1 or 2 directions keep the turn.
        if (count > 2 || count < 0) twist = 0.0f;
        return twist;
    }
    return 0.0f;
}
