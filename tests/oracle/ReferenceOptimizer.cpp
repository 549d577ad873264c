// A verbatim copy of the optimiser, the spread score and the world refresh before they
// were made incremental; only the names moved into the namespace `reference`.
#include "tests/oracle/ReferenceOptimizer.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "d3d8/d3dx8.h"
#include "geometry/DoubleLinkTwist.h"
#include "geometry/LinkRotation.h"
#include "geometry/ScanRecord.h"
#include "geometry/ScanSteps.h"
#include "geometry/Turnable.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"

namespace reference {

void updateWorld(MoleculeScene* scene, AtomNode* node);
void optimizeNode(MoleculeScene* scene, AtomNode* node, ScanRecord& best);
void scanSiblings(MoleculeScene* scene, AtomNode* node, AtomNode* first, int start, CalQuaternion* rotations,
                  ScanRecord& record);


namespace {

void updateBelow(ID3DXMatrixStack* stack, AtomNode* node) {
    const NodeState& state = node->state;
    CalQuaternion rotation = state.localRotation;
    if (const AtomNode* parent = node->parent) {
        rotation.conjugate();
        rotation *= parent->state.worldRotation;
    }
    node->state.worldRotation = rotation;

    // The position is the matrix path's: the quaternion path gives the same point (the
    // root's rotation stays the identity), so it is not computed first.
    const D3DXQUATERNION localRotation{state.localRotation.x, state.localRotation.y, state.localRotation.z,
                                       state.localRotation.w};
    D3DXVECTOR3 localOffset;
    localOffset.x = state.localOffset.x;
    localOffset.y = state.localOffset.y;
    localOffset.z = state.localOffset.z;
    D3DXVECTOR3 centre;
    centre.x = centre.y = centre.z = 0.0f;
    D3DXMATRIX local;
    D3DXMatrixAffineTransformation(&local, 1.0f, &centre, &localRotation, &localOffset);

    stack->Push();
    stack->MultMatrixLocal(&local);
    const D3DXMATRIX* top = stack->GetTop();
    node->state.worldPosition.set(top->_41 / top->_44, top->_42 / top->_44, top->_43 / top->_44);
    for (AtomNode* child : node->children)
        if (child) updateBelow(stack, child);
    stack->Pop();
}

}  // namespace

void updateWorld(MoleculeScene* scene, AtomNode* node) {
    if (!scene || !scene->transformStack || !node) return;
    updateBelow(scene->transformStack, node);
}

void refreshWorld(MoleculeScene* scene) {
    if (!scene || !scene->transformStack) return;
    ID3DXMatrixStack* stack = scene->transformStack;
    stack->Push();
    stack->LoadIdentity();
    updateWorld(scene, scene->root);
    stack->Pop();
}




namespace {

// Kept between calls: every scan step scores the molecule, and collecting the positions
// once per call into grown storage keeps the double sum free of walks and allocations.
thread_local std::vector<CalVector> measured;
thread_local std::vector<CalVector> others;

// |a - b| with exactly the arithmetic of CalVector::length (float difference, squares
// summed in double), written out so that the double sum's inner loop needs no call.
inline float distance(const CalVector& a, const CalVector& b) {
    const CalVector d = a - b;
    const double dx = d.x, dy = d.y, dz = d.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void collectMeasured(AtomNode* node, void*) { measured.push_back(node->state.worldPosition); }

void collectOthers(AtomNode* node, void*) {
    if (node->state.ringRole != RingRole::Closure) others.push_back(node->state.worldPosition);
}

}  // namespace

float spreadScore(MoleculeScene* scene, AtomNode* anchor) {
    if (!scene || !anchor) return 0.0f;
    measured.clear();
    others.clear();
    walkPreOrder(anchor, collectMeasured, nullptr);
    walkPreOrder(scene->root, collectOthers, nullptr);

    // Summed in float in walk order, A outer and B inner, so that equal arrangements
    // score exactly equal and the scans' ties go the same way every time.
    float score = 0.0f;
    for (const CalVector& a : measured)
        for (const CalVector& b : others) score += distance(a, b);
    return score;
}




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

// Turns node by its step through a full circle, keeping the best rotation in best. The
// depth limit of node's depth + 1 that this measurement could apply is left switched off:
// every atom is counted.
void scanSingle(MoleculeScene* scene, AtomNode* node, int steps, ScanRecord& best) {
    for (int i = 0; isTurnable(node) && i < steps; ++i) {
        rotateAboutLink(node, scanStepAngle(steps), false);
        refreshWorld(scene);
        const float score = spreadScore(scene, best.anchor);
        if (score >= best.bestScore) {
            best.bestRotation = node->state.localRotation;
            best.bestScore = score;
        }
    }
    if (isTurnable(node)) node->state.localRotation = best.bestRotation;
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
            refreshWorld(scene);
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
    refreshWorld(scene);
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
            for (int j = 0; j < steps; ++j) {
                rotateAboutLink(child, scanStepAngle(steps), false);
                refreshWorld(scene);
                const float score = spreadScore(scene, record.anchor);
                if (score >= record.bestScore) {
                    record.bestScore = score;
                    for (int m = 0; m < count; ++m)
                        if (const AtomNode* sibling = node->children[m]) rotations[m] = sibling->state.localRotation;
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
    optimizeNode(scene, scene->root, best);
    refreshWorld(scene);
}

}  // namespace reference
