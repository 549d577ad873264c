/*
 * Resets the flags and tint of the atoms in one walk over the tree, then the count, so that both
 * agree; other flag bits stay as they are.
 */
#include "model/Highlights.h"

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"

namespace {

void clearNode(AtomNode* node, void*) {
    constexpr int highlight = NodeFlag::Selected | NodeFlag::Current;
    node->state.atomFlags &= ~highlight;
    node->state.linkFlags &= ~highlight;
    node->state.material.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
}

}  // namespace

void clearHighlights(MoleculeScene* scene) {
    if (!scene) return;
    walkPreOrder(scene->root, clearNode, nullptr);
    scene->selectedCount = 0;
}
