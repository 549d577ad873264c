#include "geometry/SpreadScore.h"

#include <vector>

#include "maths/ExactDistance.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace {

// Kept between calls: every scan step scores the molecule, and collecting the positions
// once per call into grown storage keeps the double sum free of walks and allocations.
thread_local std::vector<CalVector> measured;
thread_local std::vector<CalVector> others;

// |a - b| with exactly the arithmetic of CalVector::length, inline so that the double sum's
// inner loop needs no call.
inline float distance(const CalVector& a, const CalVector& b) { return exactDistance(a.x, a.y, a.z, b.x, b.y, b.z); }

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
