#include "edit/RingBuilder.h"

#include <cmath>
#include <cstddef>

#include "edit/AddAtom.h"
#include "geometry/LinkRebuild.h"
#include "geometry/RingConformation.h"
#include "geometry/RingDirection.h"
#include "geometry/RingSubstituents.h"
#include "geometry/WorldUpdate.h"
#include "maths/CalVector.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/HostNotifications.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"
#include "model/WarningCodes.h"

namespace {

// The direction tables stop at six, and one or two atoms make no polygon: such sizes
// (only files can ask for them) build nothing, without a warning.
constexpr int LargestRing = 6;
constexpr int LargestLoadedRing = 8;
constexpr int SmallestRing = 3;

bool liesOnRing(const AtomNode* node) { return node && node->record.ringSize != 0; }

}  // namespace

bool ringIsFused(AtomNode* atom) {
    if (!atom || atom->record.ringSize == 0) return false;
    AtomNode* start = ringStart(atom);
    if (!start) return false;
    if (fusedOntoParent(start)) return true;
    for (AtomNode* node = start; node; node = firstChild(node)) {
        for (std::size_t i = 1; i < node->children.size(); ++i)
            if (liesOnRing(node->children[i]) && !node->children[i]->linkedRing) return true;
        if (node->state.ringRole == RingRole::Closure) break;
    }
    return false;
}

namespace {

AtomNode* buildRingOn(MoleculeScene* scene, AtomNode* target, int n, RingAttach attach,
                      int largest) {
    if (!scene) return nullptr;
    if (n > largest || (n > 0 && n < SmallestRing)) return nullptr;
    const bool linked = attach == RingAttach::Link;
    if (attach == RingAttach::Fuse && target && ringIsFused(target)) {
        notifyHost(scene, "onWarning", "i", Warning::FusedRing);
        return nullptr;
    }
    // The Start, its chain and the closing node come whole or not at all.
    if (!moleculeHasRoom(scene, n > 0 ? n + 1 : 1)) {
        notifyHost(scene, "onWarning", "i", Warning::MoleculeBound);
        return nullptr;
    }
    // A lone ring Start (size 0) lies on no ring: a ring built on it is fused to nothing.
    const bool fused = !linked && target && target->state.ringRole != RingRole::None && liesOnRing(target);

    AtomNode* start = addAtom(scene, target, ElementCode::Carbon, true);
    if (!start) return nullptr;
    // Marked before the ring takes shape: from here on the Start is a substituent of a ring
    // atom, not a stand-in for one.
    start->linkedRing = linked && liesOnRing(target) ? 1 : 0;
    start->state.ringRole = RingRole::Start;
    // Sizes of 0 or less give a lone Start, which lies on no ring.
    start->record.ringSize = n > 0 ? n : 0;

    AtomNode* previous = start;
    AtomNode* last = nullptr;
    for (int i = 0; i < n; ++i) {
        AtomNode* atom = addAtom(scene, previous, ElementCode::Carbon, true);
        if (!atom) break;
        CalVector direction;
        if (n < 5 || n > LargestRing) {
            direction = polygonDirection(n, previous == start);
        } else {
            ringDirection(direction, n, i + 1, 2);
        }
        setRingLink(atom, direction);
        rebuildLink(atom, 1, false);
        atom->record.ringSize = n;
        atom->state.ringRole = i == n - 2 ? RingRole::Last : i == n - 1 ? RingRole::Closure : RingRole::Member;
        if (i == n - 2) last = atom;
        previous = atom;
    }

    if (fused && last) {
        AtomNode* shared = target->state.ringRole == RingRole::Last ? ringStart(target) : firstChild(target);
        if (shared) {
            shared->fusedPartner = last;
            recountLonePairs(shared);
        }
    }
    // The Start of a ring on a ring atom is a substituent of it: placeAtom would hand it
    // to the ring rule.
    if (liesOnRing(target)) placeOnRing(scene, start);
    ringConformation(start);
    refreshWorld(scene);
    return start;
}

}  // namespace

AtomNode* buildRing(MoleculeScene* scene, AtomNode* target, int n) {
    return buildRingOn(scene, target, n, RingAttach::Fuse, LargestRing);
}

AtomNode* buildRingAs(MoleculeScene* scene, AtomNode* target, int n, RingAttach attach) {
    return buildRingOn(scene, target, n, attach, LargestLoadedRing);
}
