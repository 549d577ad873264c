/*
 * Measures outward over single links, storing each result in the nodes' shared state for its
 * callers to read. Upward calls exclude the node they came from and downward calls exclude
 * nothing, so the recursion never turns back.
 */
#include "model/BranchHeight.h"

#include "model/AtomNode.h"

int branchHeight(AtomNode* node, AtomNode* excluded) {
    NodeState& state = node->state;
    if (node->record.ringSize != 0) return state.branchHeight = 0;

    AtomNode* parent = node->parent;
    if (parent && node->record.linkOrder == 1 && excluded) branchHeight(parent, node);

    int childCount = 0;
    bool hasExcludedChild = false;
    bool hasMultipleLink = false;
    for (AtomNode* child : node->children) {
        if (!child) continue;
        ++childCount;
        if (child == excluded) hasExcludedChild = true;
        if (child->record.linkOrder > 1) hasMultipleLink = true;
        if (child->record.linkOrder == 1 && child != excluded) branchHeight(child, nullptr);
    }

    // With no child left to measure, the height continues from the parent when something is
    // excluded, a parent at 2 giving 3; otherwise it is 0.
    if (childCount == 0 || (childCount == 1 && hasExcludedChild))
        return state.branchHeight = (parent && excluded) ? parent->state.branchHeight + 1 : 0;

    bool first = true;
    int height = 0;
    for (AtomNode* child : node->children) {
        if (!child || child == excluded) continue;
        if (first || child->state.branchHeight > height) height = child->state.branchHeight;
        first = false;
    }
    if (parent && hasMultipleLink && height < parent->state.branchHeight) height = parent->state.branchHeight;
    return state.branchHeight = height + 1;
}
