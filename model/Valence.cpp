/*
 * Works out from an atom's record and its links how many bond units are in use, how many lone
 * pairs must be given up for them and how much room is left. A node's linkOrder describes the link
 * to its parent, so a sum takes the children's orders and the node's own, then adds the
 * ring-closing link and the fused partner's. Remaining capacity and the choice of a valence option
 * build on bondCount, while recountLonePairs keeps its own sum because it includes protons.
 */
#include "model/Valence.h"

#include <cstdint>

#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/TreeWalk.h"

int linkWeight(int order) { return order >= 1 && order <= 3 ? order : 0; }

int closureLinkWeight(int order) { return order == 4 ? 1 : linkWeight(order); }

// Each lone pair given up adds two units: 2 unpaired electrons with 1 of 2 pairs kept make 2 + 2 ×
// 1 = 4.
int currentValence(const AtomRecord& record) {
    return record.unpairedElectrons + 2 * (record.maxLonePairs - record.lonePairs);
}

int maximumValence(const AtomRecord& record) {
    return record.unpairedElectrons + 2 * (record.maxLonePairs - record.minLonePairs);
}

namespace {

bool hasRole(const AtomNode* node, RingRole role) { return node && node->state.ringRole == role; }

}  // namespace

int bondCount(AtomNode* node) {
    AtomNode* holder = node;
    // A Closure borrows the children of its Start, but the linkOrder added further down is its
    // own, the ring-closing link.
    if (hasRole(node, RingRole::Closure)) {
        if (AtomNode* start = ringStart(node)) holder = start;
    }
    int units = 0;
    for (AtomNode* child : holder->children) {
        if (!child) continue;
        // On a ring a fused ring's Start stands for this atom; its first child is the link.
        const AtomNode* counted = child;
        if (node->record.ringSize != 0 && hasRole(child, RingRole::Start)) {
            if (const AtomNode* next = firstChild(child)) counted = next;
        }
        if (counted->record.element != ElementCode::Proton) units += linkWeight(counted->record.linkOrder);
    }
    units += linkWeight(node->record.linkOrder);
    if (node->fusedPartner) units += node->fusedPartner->record.linkOrder;
    // The ring-closing link is stored in the Closure at the far end of the chain, not among the
    // Start's children, so the Start has to fetch it.
    if (hasRole(node, RingRole::Start)) units += closureLinkWeight(closureOrder(node));
    return units;
}

int recountLonePairs(AtomNode* node) {
    AtomRecord& record = node->record;
    int units = 0;
    for (const AtomNode* child : node->children)
        if (child) units += linkWeight(child->record.linkOrder);
    units += linkWeight(record.linkOrder);
    if (hasRole(node, RingRole::Start)) units += closureLinkWeight(closureOrder(node));
    if (node->fusedPartner) units += node->fusedPartner->record.linkOrder;

    int pairs = record.maxLonePairs;
    int available = record.unpairedElectrons;
    if (pairs < record.minLonePairs) return record.lonePairs;
    // Begins with all pairs kept and splits one at a time. With 2 unpaired electrons, 2 pairs at
    // most, 0 at least and 5 units to cover, available goes 2, 4, 6 while pairs goes 2, 1, 0, so 0
    // is stored.
    while (available < units) {
        --pairs;
        available += 2;
        if (pairs < record.minLonePairs) return record.lonePairs;
    }
    record.lonePairs = pairs;
    return pairs;
}

int remainingCapacity(AtomNode* node) {
    // A fused ring's Last stands for an atom of the ring it is fused onto.
    while (hasRole(node, RingRole::Last) && !isIndependentAtom(node)) {
        AtomNode* start = ringStart(node);
        AtomNode* host = start ? start->parent : nullptr;
        AtomNode* next = nullptr;
        // After the host ring's Last comes its Start again; otherwise the next atom is the first
        // child. The loop repeats because the atom reached can be the Last of another fused ring.
        if (host) next = hasRole(host, RingRole::Last) ? ringStart(host) : firstChild(host);
        if (!next) break;
        node = next;
    }
    AtomNode* counted = node;
    if (hasRole(node, RingRole::Start) && fusedOntoParent(node)) counted = node->parent;
    if (!node->valenceOptions.empty()) return node->valenceOptions.back().capacity;
    return maximumValence(counted->record) - bondCount(counted);
}

bool chooseValenceOption(AtomNode* node) {
    const auto needed = static_cast<std::uint32_t>(bondCount(node) + 1);
    // The first option that is large enough wins, so their order matters: with valences 2, 4 and 6
    // and 3 units in use, needed is 4 and the second is taken.
    for (const ValenceOption& option : node->valenceOptions) {
        if (static_cast<std::uint32_t>(option.valence) >= needed) {
            node->record.unpairedElectrons = option.valence;
            return true;
        }
    }
    return false;
}
