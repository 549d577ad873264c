#include "model/SceneNode.h"

#include "model/AtomNode.h"

SceneNode::~SceneNode() { destroyChildren(); }

void SceneNode::destroyChildren() {
    // Without recursion, so that a long chain cannot exhaust the stack. Reversing a
    // walk that takes the last child first gives the post-order: each child's subtree in
    // child order, then the node. Every child list is cut before its node is deleted.
    std::vector<AtomNode*> pending;
    std::vector<AtomNode*> order;
    for (AtomNode* child : children)
        if (child) pending.push_back(child);
    children.clear();
    while (!pending.empty()) {
        AtomNode* node = pending.back();
        pending.pop_back();
        order.push_back(node);
        for (AtomNode* child : node->children)
            if (child) pending.push_back(child);
        node->children.clear();
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) delete *it;
}
