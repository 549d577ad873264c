/*
 * Lays out the children of one parent together, since their directions depend on the parent's
 * direction count. A child's offset comes from the template and the placed link length, and its
 * rotation is then derived from that offset, so setOffset has to run before alignToOffset. A ring
 * parent leaves early and skips the link order step.
 */
#include "geometry/Placement.h"

#include <algorithm>
#include <cstddef>

#include "geometry/DirectionCount.h"
#include "geometry/DirectionTemplates.h"
#include "geometry/LinkLength.h"
#include "geometry/LinkRebuild.h"
#include "geometry/RingSubstituents.h"
#include "maths/XAlignment.h"
#include "model/AtomNode.h"
#include "model/TreeWalk.h"

namespace {

void alignToOffset(AtomNode* node) {
    node->state.localRotation = xAlignmentRotation(node->state.localOffset);
    node->state.baseRotation = node->state.localRotation;
}

void setOffset(AtomNode* child, const AtomNode* parent, CalVector direction) {
    direction.normalize();
    direction *= static_cast<float>(placedLinkLength(child, parent));
    child->state.localOffset = direction;
}

}  // namespace

void placeAtom(AtomNode* atom) {
    if (!atom) return;
    AtomNode* parent = atom->parent;
    if (!parent) return;
    if (parent->record.ringSize != 0) {
        placeOnRing(atom->scene, atom);
        return;
    }

    const int count = directionCount(parent);
    const bool hasParent = parent->parent != nullptr;
    if (count == 1) {
        // The template goes to the atom itself, the rotation to the first child.
        setOffset(atom, parent, directionTemplate(1, 0, hasParent));
        if (AtomNode* first = firstChild(parent)) alignToOffset(first);
    } else if (count >= 2 && count <= MaxTemplateDirections) {
        // Children beyond the count keep their vectors.
        const std::size_t handled =
            std::min(parent->children.size(), static_cast<std::size_t>(count));
        // An empty slot is skipped but keeps its index: with a count of 3 and slot 1 empty, slots
        // 0 and 2 still take template rows 3 and 5.
        for (std::size_t i = 0; i < handled; ++i) {
            AtomNode* child = parent->children[i];
            if (!child) continue;
            setOffset(child, parent, directionTemplate(count, static_cast<int>(i), hasParent));
            alignToOffset(child);
        }
    }

    const int order = atom->record.linkOrder;
    // Without force, an order that is already set passes through with no effect.
    rebuildLink(atom, order == 0 ? 1 : order, false);
}
