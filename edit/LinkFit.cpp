#include "edit/LinkFit.h"

#include <cstdint>
#include <vector>

#include "model/AtomNode.h"
#include "model/AtomRecord.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"

namespace {

bool optionWithRoom(const AtomNode* parent) {
    const auto needed = static_cast<std::uint32_t>(bondCount(const_cast<AtomNode*>(parent)) + 1);
    for (const ValenceOption& option : parent->valenceOptions)
        if (static_cast<std::uint32_t>(option.valence) >= needed) return true;
    return false;
}

// Bond units the child end is asked for; order 4 counts as a single link.
int childWeight(int order) { return order >= 1 && order <= 3 ? order : (order == 4 ? 1 : 0); }

// Bond units the parent end is asked for: none, single and 4 all count as one.
int parentWeight(int order) { return order == 2 || order == 3 ? order : 1; }

}  // namespace

int lonePairsWithRoom(const AtomNode* parent) {
    const AtomRecord& record = parent->record;
    const int needed = bondCount(const_cast<AtomNode*>(parent)) + 1;
    for (int pairs = record.maxLonePairs; pairs >= record.minLonePairs; --pairs) {
        if (pairs == 0 && record.minLonePairs == 0 && record.protonBound) continue;
        if (record.unpairedElectrons + 2 * (record.maxLonePairs - pairs) >= needed) return pairs;
    }
    return -1;
}

bool linkFits(AtomNode* parent, int element, int order) {
    if (!parent || !isElementCode(element)) return false;
    const AtomRecord& record = parent->record;
    if (element == ElementCode::Proton) return record.protonBound == 0 && record.lonePairs >= 1;
    const bool single = parent->valenceOptions.empty() ? lonePairsWithRoom(parent) >= 0 : optionWithRoom(parent);
    if (!single) return false;
    if (order <= 1) return true;
    // What the link-order change asks of both ends once the single link is there.
    const int parentLeft = remainingCapacity(parent) - (parent->valenceOptions.empty() ? 1 : 0);
    if (order > 1 + parentLeft) return false;
    AtomRecord childRecord;
    NodeState childState;
    elementTemplate(element, childRecord, childState);
    std::vector<ValenceOption> options;
    elementValenceOptions(element, options);
    const int childLeft = options.empty() ? maximumValence(childRecord) - 1 : options.back().capacity;
    return order - 1 <= childLeft;
}

AtomNode* linkChildEnd(AtomNode* node) {
    // A Closure carries the ring-closing link for its ring's Start.
    if (node->state.ringRole == RingRole::Closure) {
        if (AtomNode* start = ringStart(node)) return start;
    }
    return node;
}

bool linkOrderFits(AtomNode* node, int order) {
    if (!node || !node->parent) return false;
    const int current = node->record.linkOrder;
    return childWeight(order) - childWeight(current) <= remainingCapacity(linkChildEnd(node)) &&
           parentWeight(order) <= parentWeight(current) + remainingCapacity(node->parent);
}
