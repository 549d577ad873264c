/*
 * Adds both atom sizes to a block-weighted term to get a link's length. Placement bypasses that
 * sum in the full model, and the label length is a separate calculation from sizes, ring
 * membership and order.
 */
#include "geometry/LinkLength.h"

#include <algorithm>

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/ViewStyles.h"

namespace {

struct BlockFactors {
    double x, y;
};

// [block of a][block of b]; blocks are 0 s, 1 p, 2 d.
constexpr BlockFactors Factors[3][3] = {
    {{0.2, 0.2}, {0.2, 1.0}, {0.2, 1.0}},
    {{1.0, 0.2}, {1.0, 1.0}, {1.0, 0.2}},
    {{1.0, 0.2}, {0.2, 1.0}, {1.0, 1.0}},
};

bool knownBlock(int block) { return block >= 0 && block <= 2; }

}  // namespace

double blockTerm(const AtomNode* a, const AtomNode* b) {
    const int blockA = a->record.orbitalBlock;
    const int blockB = b->record.orbitalBlock;
    // Blocks come from the element table; a damaged one adds nothing rather than read
    // past the table.
    if (!knownBlock(blockA) || !knownBlock(blockB)) return 0.0;
    // Sizes 1 (s) and 2 (p) give 0.2 * 1 + 1.0 * 2 = 2.2, and linkLength 5.2. Mirrored entries
    // swap x and y, so exchanging the atoms keeps the sum.
    const BlockFactors& f = Factors[blockA][blockB];
    return f.x * a->state.size + f.y * b->state.size;
}

double linkLength(const AtomNode* child, const AtomNode* parent) {
    return blockTerm(child, parent) + child->state.size + parent->state.size;
}

double placedLinkLength(const AtomNode* child, const AtomNode* parent) {
    // With no scene on either atom, linkLength applies.
    const MoleculeScene* scene = child->scene ? child->scene : parent->scene;
    if (scene && scene->viewStyle == ViewStyle::FullModel) return std::max(child->state.size, parent->state.size);
    return linkLength(child, parent);
}

double labelLinkLength(double sizeA, double sizeB, bool onRing, int order) {
    constexpr double AngstromPerSize = 0.32088;
    double length = (sizeA + sizeB) * AngstromPerSize;
    // The ring factor wins over the order: a double link on a ring is scaled by 0.935, not 0.87.
    if (onRing) {
        length *= 0.935;
    } else if (order == 2) {
        length *= 0.87;
    } else if (order == 3) {
        length *= 0.78;
    }
    return length;
}
