#include "geometry/LinkRefit.h"

#include <algorithm>
#include <cstddef>

#include "geometry/DirectionCount.h"
#include "geometry/LinkLength.h"
#include "model/AtomNode.h"
#include "model/ViewStyles.h"

namespace {

// Ring atoms are measured as if they had the carbon size, which keeps a ring closed
// after one of its atoms changes element.
constexpr double RingAtomSize = 2.4;

int childIndex(const AtomNode* parent, const AtomNode* child) {
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i] == child) return static_cast<int>(i);
    return -1;
}

}  // namespace

void refitLinkLength(AtomNode* atom, int style) {
    if (!atom) return;
    AtomNode* parent = atom->parent;
    if (!parent) return;
    const int count = directionCount(parent);
    const int k = childIndex(parent, atom);
    const bool refitted = (k >= 0 && k <= 4 && k < count && count <= 6) || k == 5;
    if (!refitted) return;

    double length =
        style == ViewStyle::FullModel ? std::max(atom->state.size, parent->state.size) : linkLength(atom, parent);
    if (atom->record.ringSize != 0) length += RingAtomSize - atom->state.size;
    if (parent->record.ringSize != 0) length += RingAtomSize - parent->state.size;
    CalVector& offset = atom->state.localOffset;
    offset.normalize();
    offset *= static_cast<float>(length);
}
