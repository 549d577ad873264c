/*
 * Works out how many links an atom can direct to its children: it first swaps a fused ring's Last
 * for the atom it stands for, then uses a matching valence option or balances electrons against
 * multiple links and ring closure.
 */
#include "geometry/DirectionCount.h"

#include "model/AtomNode.h"
#include "model/TreeWalk.h"

namespace {

int multipleLinkDirections(int order) {
    if (order == 2) return 1;
    if (order == 3) return 2;
    return 0;
}

// Directions the ring-closing link takes from a ring's Start.
int closureDirections(int order) {
    switch (order) {
        case 1:
        case 4: return 1;
        case 2: return 2;
        case 3: return 3;
        default: return 0;
    }
}

}  // namespace

int directionCount(AtomNode* atom) {
    // A fused ring's Last stands for an atom of the ring it is fused onto.
    while (atom->state.ringRole == RingRole::Last && !isIndependentAtom(atom)) {
        AtomNode* start = ringStart(atom);
        AtomNode* host = start ? start->parent : nullptr;
        if (!host) break;
        // The atom reached may itself be such a Last, hence the loop.
        AtomNode* next = host->state.ringRole == RingRole::Last ? ringStart(host) : firstChild(host);
        if (!next) break;
        atom = next;
    }
    const AtomRecord& record = atom->record;
    const int parentLink = atom->parent ? 1 : 0;

    // A match returns at once, so link orders and ring roles play no part.
    for (const ValenceOption& option : atom->valenceOptions)
        if (option.valence == record.unpairedElectrons) return option.capacity - parentLink;

    // Each lone pair below the maximum counts as two. Outside rings, 4 unpaired electrons, no lone
    // pairs possible, a parent and one double-linked child give 4 - 1 - 1 = 2.
    int count = record.lonePairs + record.unpairedElectrons + 2 * (record.maxLonePairs - record.lonePairs);
    for (AtomNode* child : atom->children) {
        if (!child) continue;
        const AtomNode* counted = child;
        if (record.ringSize != 0 && child->state.ringRole == RingRole::Start && !child->linkedRing) {
            if (const AtomNode* next = firstChild(child)) counted = next;
        }
        count -= multipleLinkDirections(counted->record.linkOrder);
    }
    count -= multipleLinkDirections(record.linkOrder);
    // Closure order 1 or 4 changes nothing, 2 takes one direction, 3 takes two.
    if (atom->state.ringRole == RingRole::Start) count += 1 - closureDirections(closureOrder(atom));

    const RingRole role = atom->state.ringRole;
    int extra = 0;
    // Offsets the parent link subtracted at the end.
    if (role == RingRole::Member || role == RingRole::Last || (role == RingRole::Start && atom->parent)) extra = 1;
    if (atom->fusedPartner) extra += 1 - atom->fusedPartner->record.linkOrder;
    return count + extra - parentLink;
}
