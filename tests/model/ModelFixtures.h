// Small hand-built trees: the adding operations are not used here.
#pragma once
#include <vector>

#include "model/AtomNode.h"
#include "model/Elements.h"
#include "model/TreeWalk.h"

// A new atom of the element; attached to parent (when given) with the link order.
inline AtomNode* makeAtom(int code, AtomNode* parent = nullptr, int linkOrder = 1) {
    auto* node = new AtomNode;
    elementTemplate(code, node->record, node->state);
    elementValenceOptions(code, node->valenceOptions);
    if (!node->valenceOptions.empty()) node->record.unpairedElectrons = node->valenceOptions.front().valence;
    if (parent) {
        attachChild(parent, node);
        node->record.linkOrder = linkOrder;
        node->depth = parent->depth + 1;
    } else {
        node->depth = 1;
    }
    return node;
}

// A ring of n carbons on parent (or alone): n + 1 nodes chained by first children,
// Start, Members, Last, Closure. Returns the nodes in chain order.
inline std::vector<AtomNode*> makeRing(int n, AtomNode* parent = nullptr) {
    std::vector<AtomNode*> chain;
    AtomNode* previous = parent;
    for (int i = 0; i <= n; ++i) {
        AtomNode* node = makeAtom(5, previous);
        node->record.ringSize = n;
        node->state.ringRole = i == 0       ? RingRole::Start
                               : i == n - 1 ? RingRole::Last
                               : i == n     ? RingRole::Closure
                                            : RingRole::Member;
        chain.push_back(node);
        previous = node;
    }
    return chain;
}
