/*
 * Counts the tree's nodes with a full walk on each call and compares the sum with the bound.
 */
#include "model/MoleculeBound.h"

#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace {

void countNode(AtomNode*, void* count) { ++*static_cast<int*>(count); }

}  // namespace

int moleculeNodeCount(const MoleculeScene* scene) {
    int count = 0;
    if (scene) walkPreOrder(scene->root, countNode, &count);
    return count;
}

bool moleculeHasRoom(const MoleculeScene* scene, int moreNodes) {
    // At 510 nodes, 2 more fit and 3 do not.
    return moreNodes >= 0 && moleculeNodeCount(scene) + moreNodes <= MaxMoleculeNodes;
}
