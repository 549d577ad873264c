/*
 * Applies a view style to the molecule and works out which electron effect each link shows.
 * SetViewStyle walks the atom tree: for cloud styles it stores the effect kinds and colours the
 * clouds, and for every style it refits the link lengths before refreshing the world positions
 * that depend on them. EffectKind sends single links to a conjugation test built on
 * inMultipleLink, and multiple links outside rings to a comparison of the branches at both ends.
 * That comparison rewrites state.branchHeight across the tree, so heights stored there earlier do
 * not survive it.
 */
#include "render/ViewStyle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "geometry/LinkRefit.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/BranchHeight.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "render/Clouds.h"

namespace {

bool fusedRingStart(const AtomNode* start) { return fusedOntoParent(start); }

void storeEffectKind(AtomNode* atom, void*) {
    // For a multiple link outside a ring this walks the whole tree again, so storing all kinds can
    // cost time that grows with the square of the atom count.
    atom->record.effectStyle = EffectKind(atom);
}

void recolourClouds(AtomNode* atom, void* scene) {
    if (atom->parent) ColourClouds(static_cast<MoleculeScene*>(scene), atom);
}

void refit(AtomNode* atom, void* style) {
    if (atom->parent) refitLinkLength(atom, *static_cast<int*>(style));
}

// Leaves get 0, every other node 1 + the lowest height among its children.
void lowestBranchHeight(AtomNode* node, void*) {
    // lowest starts at 0, so the first child has to replace it instead of being compared with it.
    // Children of heights 3 and 1 give this node 2.
    bool any = false;
    std::uint32_t lowest = 0;
    for (const AtomNode* child : node->children) {
        if (child == nullptr) continue;
        const auto h = static_cast<std::uint32_t>(child->state.branchHeight);
        lowest = any ? std::min(lowest, h) : h;
        any = true;
    }
    node->state.branchHeight = any ? static_cast<std::int32_t>(lowest + 1) : 0;
}

AtomNode* treeRoot(AtomNode* node) {
    while (node->parent) node = node->parent;
    return node;
}

// Heights + 1 of the single-link branches; an atom has at most six children.
struct BranchList {
    std::array<int, 8> heights{};
    std::size_t count = 0;

    // The added 1 makes a leaf branch count as 1, above the 0 that at() gives for a missing entry.
    void add(int height) {
        if (count < heights.size()) heights[count++] = height + 1;
    }
    void addSingleLinkChildren(const AtomNode* node) {
        for (const AtomNode* child : node->children)
            if (child && child->record.linkOrder == 1) add(child->state.branchHeight);
    }
    int at(std::size_t i) const { return i < count ? heights[i] : 0; }
};

// A multiple link's electrons shift away from the side with the higher single-link branches.
int compareBranches(AtomNode* a, AtomNode* b) {
    // Post-order, because a node's height is derived from its children's. The walk has to come
    // before branchHeight below, since it writes the height of g as well.
    walkPostOrder(treeRoot(a), lowestBranchHeight, nullptr);
    AtomNode* g = b->parent;
    const bool throughGrandparent = g && b->record.linkOrder == 1;
    if (throughGrandparent) branchHeight(g, b);

    BranchList own;
    own.addSingleLinkChildren(a);
    BranchList other;
    if (throughGrandparent) other.add(g->state.branchHeight);
    other.addSingleLinkChildren(b);

    if (own.count == 0 && other.count != 0) return 6;
    if (own.count != 0 && other.count == 0) return 5;
    // The shorter list counts as padded with zeros; entries are compared position by position.
    int more = 0;
    int less = 0;
    // Positions are counted, not heights summed: own {2, 1} against other {1} wins both places,
    // the second against a padded 0, and gives 5.
    for (std::size_t i = 0; i < std::max(own.count, other.count); ++i) {
        if (own.at(i) > other.at(i)) ++more;
        if (own.at(i) < other.at(i)) ++less;
    }
    if (more > less) return 5;
    if (more < less) return 6;
    return 0;
}

}  // namespace

bool inMultipleLink(AtomNode* n) {
    int order = n->record.linkOrder;
    const AtomNode* examined = n;
    if (n->record.ringSize != 0) {
        if (n->state.ringRole == RingRole::Start && fusedRingStart(n)) {
            // The parent's children are searched in place of the start's own, while order stays
            // that of the start's link.
            examined = n->parent;
        } else if (n->state.ringRole == RingRole::Last) {
            AtomNode* start = ringStart(n);
            if (fusedRingStart(start)) {
                const AtomNode* fused = sharedLinkNode(start);
                if (fused == nullptr) return false;
                // The last atom of a fused ring is judged by the order of the link both rings
                // share, not by its own.
                order = fused->record.linkOrder;
            }
        }
    }
    if (order > 1) return true;
    for (const AtomNode* child : examined->children)
        if (child && child->record.linkOrder > 1) return true;
    return n->state.ringRole == RingRole::Start && closureOrder(n) >= 2;
}

int EffectKind(AtomNode* a) {
    AtomNode* b = a->parent;
    if (b == nullptr) return 0;
    const bool closure = a->state.ringRole == RingRole::Closure;
    AtomNode* start = closure ? ringStart(a) : nullptr;

    int k = a->record.linkOrder;
    if (closure && fusedRingStart(start)) {
        if (const AtomNode* fused = sharedLinkNode(start)) k = fused->record.linkOrder;
    }

    if (k <= 1) {
        const bool c = inMultipleLink(b);
        // A closure stands for the link between b and the ring's start, so start takes the place
        // of a in these tests.
        if (closure) {
            if (start == nullptr) return 0;
            if (c && inMultipleLink(start)) return 3;
            if (start->record.minLonePairs > 0 && c) return 3;
            return 0;
        }
        if (c && inMultipleLink(a)) return 3;
        if (b->record.minLonePairs > 0 && inMultipleLink(a)) return 3;
        if (a->record.minLonePairs > 0 && c) return 3;
        return 0;
    }
    if (a->record.ringSize != 0) return 0;
    return compareBranches(a, b);
}

void SetViewStyle(MoleculeScene* scene, int value) {
    scene->viewStyle = value;
    if ((value & ViewStyle::CloudBits) && scene->root) {
        // Two separate walks, so that every effect kind is stored before the first cloud is
        // coloured.
        walkPreOrder(scene->root, storeEffectKind, nullptr);
        walkPreOrder(scene->root, recolourClouds, scene);
    }
    walkPreOrder(scene->root, refit, &value);
    refreshWorld(scene);
}
