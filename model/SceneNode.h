// The part of a tree node that every node has: its records and its children. Every node
// ever made is an AtomNode.
#pragma once
#include <cstdint>
#include <vector>

#include "model/AtomRecord.h"
#include "model/NodeState.h"

class AtomNode;

class SceneNode {
public:
    SceneNode() = default;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;
    // Destroys the whole subtree (children before their parents). The caller unlinks the
    // node from its parent first.
    virtual ~SceneNode();

    AtomRecord record;
    NodeState state;
    // Owned, in creation order. An entry may be null: the file loader reserves slots
    // before it fills them, so every walk skips nulls.
    std::vector<AtomNode*> children;
    AtomNode* parent = nullptr;
    std::int32_t depth = 0;  // 1 for the root once attached

protected:
    // Deletes every descendant, each subtree in child order before its node; the child list
    // is empty after.
    void destroyChildren();
};
