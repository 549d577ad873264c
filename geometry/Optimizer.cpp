#include "geometry/Optimizer.h"

#include <cstddef>
#include <vector>

#include "geometry/DoubleLinkTwist.h"
#include "geometry/LinkRotation.h"
#include "geometry/ScanFrame.h"
#include "geometry/ScanSteps.h"
#include "geometry/Turnable.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"

namespace {

constexpr float HalfTurn = 3.14159265f;

int childCount(const AtomNode* node) {
    int count = 0;
    for (const AtomNode* child : node->children)
        if (child) ++count;
    return count;
}

bool hasChildren(const AtomNode* node) { return node && childCount(node) > 0; }

// A chain atom hanging between a ring and one further atom is not turned on its own.
bool isRingBridge(const AtomNode* parent, const AtomNode* node) {
    return parent->record.ringSize != 0 && childCount(node) == 1 && node->record.ringSize == 0;
}

void countSelected(AtomNode* node, void* context) {
    if (node->state.atomFlags & NodeFlag::Selected) ++*static_cast<int*>(context);
}

void forgetFixedTurn(AtomNode* node, void*) { node->state.fixed = 0; }

// The frame of the pass under way; a pass started on its own (optimizeNode called
// directly) lays the molecule out first.
thread_local ScanFrame frame;
thread_local bool passUnderWay = false;

ScanFrame& frameFor(MoleculeScene* scene) {
    if (!passUnderWay || !frame.holds(scene)) frame.build(scene);
    return frame;
}

// Scratch for the steps of one scan: 4, 6 or 180 of them.
thread_local std::vector<float> stepScores;
thread_local std::vector<CalQuaternion> stepRotations;

// A step is kept only at or above the best score so far, which only grows during a scan:
// steps shown to lie below it at the start need not be summed.
void scoreSteps(MoleculeScene* scene, AtomNode* node, int steps, AtomNode* anchor, float best) {
    stepScores.resize(steps);
    stepRotations.resize(steps);
    frameFor(scene).scoreTurns(node, steps, scanStepAngle(steps), anchor, stepScores.data(), stepRotations.data(),
                               best);
}

// Turns node by its step through a full circle, keeping the best rotation in best. The
// depth limit of node's depth + 1 that this measurement could apply is left switched off:
// every atom is counted. The world refreshes between the steps are the frame's.
void scanSingle(MoleculeScene* scene, AtomNode* node, int steps, ScanRecord& best) {
    if (!isTurnable(node)) return;
    if (steps > 0) {
        scoreSteps(scene, node, steps, best.anchor, best.bestScore);
        for (int i = 0; i < steps; ++i) {
            if (stepScores[i] >= best.bestScore) {
                best.bestRotation = stepRotations[i];
                best.bestScore = stepScores[i];
            }
        }
    }
    node->state.localRotation = best.bestRotation;
}

}  // namespace

void optimizeNode(MoleculeScene* scene, AtomNode* node, ScanRecord& best) {
    if (AtomNode* parent = node->parent) {
        best.bestRotation = node->state.localRotation;
        int steps = scanStepCount(node);
        if (node->record.linkOrder > 1) {
            node->state.localRotation = node->state.baseRotation;
            steps = 0;
            float twist = doubleLinkTwist(node);
            if (node->flipped) twist += HalfTurn;
            if (parent->flipped) twist += HalfTurn;
            rotateAboutLink(node, twist, false);
        }
        if (!hasChildren(node)) return;
        if (isRingBridge(parent, node)) {
            rotateAboutLink(node, 0.0f, true);
            if (isTurnable(node)) node->state.localRotation = best.bestRotation;
        } else {
            scanSingle(scene, node, steps, best);
        }
    }

    int branching = 0;
    for (const AtomNode* child : node->children)
        if (hasChildren(child)) ++branching;
    // Read by index: nothing here changes the child lists.
    const std::size_t count = node->children.size();
    if (branching <= 1) {
        for (std::size_t k = 0; k < count; ++k)
            if (AtomNode* child = node->children[k]) optimizeNode(scene, child, best);
        return;
    }

    for (std::size_t k = 0; k < count; ++k)
        if (AtomNode* child = node->children[k]) optimizeNode(scene, child, best);

    // One entry per child slot; the valence rules keep a node within six children, so the
    // heap is touched only for trees no edit can build.
    constexpr std::size_t InlineChildren = 8;
    CalQuaternion inlineRotations[InlineChildren];
    std::vector<CalQuaternion> spilled;
    CalQuaternion* rotations = inlineRotations;
    if (count > InlineChildren) {
        spilled.resize(count);
        rotations = spilled.data();
    }
    for (std::size_t k = 0; k < count; ++k) {
        AtomNode* child = node->children[k];
        if (!child || !isTurnable(child)) continue;
        child->state.localRotation = child->state.baseRotation;
        rotations[k] = child->state.localRotation;
    }
    ScanRecord siblings;
    siblings.anchor = node->parent ? node->parent : node;
    scanSiblings(scene, node, firstChild(node), 0, rotations, siblings);
    for (std::size_t k = 0; k < count; ++k) {
        AtomNode* child = node->children[k];
        if (child && isTurnable(child)) child->state.localRotation = rotations[k];
    }
}

void scanSiblings(MoleculeScene* scene, AtomNode* node, AtomNode* first, int start, CalQuaternion* rotations,
                  ScanRecord& record) {
    const int count = static_cast<int>(node->children.size());
    AtomNode* child = first;
    int k = start;
    while (true) {
        if (!hasChildren(child)) return;
        if (isTurnable(child)) {
            const int steps = scanStepCount(child);
            if (steps > 0) scoreSteps(scene, child, steps, record.anchor, record.bestScore);
            for (int j = 0; j < steps; ++j) {
                if (stepScores[j] >= record.bestScore) {
                    record.bestScore = stepScores[j];
                    for (int m = 0; m < count; ++m) {
                        if (const AtomNode* sibling = node->children[m])
                            rotations[m] = m == k ? stepRotations[j] : sibling->state.localRotation;
                    }
                }
            }
        }
        ++k;
        if (k >= count) return;
        child = node->children[k];
        if (child && isRingBridge(node, child)) return;
    }
}

void optimizeStructure(MoleculeScene* scene, bool forgetFixed) {
    if (!scene || !scene->root || scene->loading) return;
    int selected = 0;
    walkPreOrder(scene->root, countSelected, &selected);
    scene->selectedCount = selected;
    if (forgetFixed) walkPreOrder(scene->root, forgetFixedTurn, nullptr);

    ScanRecord best;
    best.anchor = scene->root;
    frame.build(scene);
    passUnderWay = true;
    optimizeNode(scene, scene->root, best);
    passUnderWay = false;
    frame.forget();
    refreshWorld(scene);
}
