/*
 * Sets the offset and rotation of an atom hanging on a ring atom, from the parent's ring role,
 * ring size and direction count. Each child past the first slot goes through placeOnRing, which
 * picks a mode, writes the offset and then derives the frame from it, so the offset has to come
 * first. Angles are radians in the parent's frame, from +x towards +z, with y standing out of the
 * ring plane.
 */
#include "geometry/RingSubstituents.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry/DirectionCount.h"
#include "geometry/LinkLength.h"
#include "geometry/LinkRebuild.h"
#include "maths/CalQuaternion.h"
#include "maths/XAlignment.h"
#include "model/AtomNode.h"
#include "model/TreeWalk.h"

namespace {

constexpr int InPlaneMode = 3;
constexpr int AboveBelowMode = 4;

bool liesOnRing(const AtomNode* node) { return node && node->record.ringSize != 0; }

// An atom outside any ring has no polygon and so no interior angle.
float interiorAngle(int size) { return size > 0 ? 3.14f - 6.28f / static_cast<float>(size) : 0.0f; }

float exteriorAngle(int size) { return size > 0 ? 6.28f / static_cast<float>(size) : 0.0f; }

// Half the interior angle at parent, so that the substituent bisects the outside angle.
float bisectorAngle(const AtomNode* parent) {
    if (parent->state.ringRole == RingRole::Start) return 3.14f;
    const int size = parent->record.ringSize;
    if (size <= 0) return 0.0f;  // no polygon
    // For a six-ring this is (3.14 - 1.047) / 2, about 1.047; for a five-ring (3.14 - 1.256) / 2 =
    // 0.942.
    return (3.14f - 0.017444445f * 360.0f / static_cast<float>(size)) * 0.5f;
}

// Loaded molecules may still hold empty child slots; they are no children.
std::size_t childCount(const AtomNode* parent) {
    return static_cast<std::size_t>(std::count_if(parent->children.begin(), parent->children.end(),
                                                  [](const AtomNode* child) { return child != nullptr; }));
}

bool isOnlyChild(const AtomNode* parent, const AtomNode* atom) {
    for (const AtomNode* child : parent->children)
        if (child && child != atom) return false;
    return true;
}

// The index counts raw slots, empty ones included, unlike childCount.
bool isChildAt(const AtomNode* parent, std::size_t index, const AtomNode* atom) {
    return parent->children.size() > index && parent->children[index] == atom;
}

void setOffset(AtomNode* atom, CalVector direction, float length) {
    direction.normalize();
    direction *= length;
    atom->state.localOffset = direction;
}

void alignToOffset(AtomNode* atom) {
    atom->state.localRotation = xAlignmentRotation(atom->state.localOffset);
    atom->state.baseRotation = atom->state.localRotation;
}

}  // namespace

void placeOnRing(MoleculeScene*, AtomNode* atom) {
    if (!atom) return;
    AtomNode* parent = atom->parent;
    if (!parent || isOnlyChild(parent, atom)) return;

    int count = directionCount(parent);
    // With a lone pair and a single substituent beside the ring continuation, the substituent goes
    // in the plane instead of above or below it.
    if (count == 4 && childCount(parent) == 2 && parent->record.minLonePairs > 0) count = 3;
    int mode = count;

    // A ring built on the parent. A lone Start (ring size 0 or less) is an ordinary substituent.
    const bool ringOnParent = liesOnRing(atom) && !atom->linkedRing;
    const bool startOnParent = ringOnParent && atom->state.ringRole == RingRole::Start;
    if (ringOnParent) {
        mode = InPlaneMode;
        AtomNode* start = ringStart(atom);
        if (fusedOntoParent(start)) count = 3;
        // The ring closes after its Last atom, so the neighbour that follows it is the Start and
        // not a child. From here count only decides whether the ring gets twisted; mode stays in
        // plane.
        AtomNode* next = parent->state.ringRole == RingRole::Last ? ringStart(parent) : firstChild(parent);
        if (next) count = std::min(count, directionCount(next));
    }

    const float length = static_cast<float>(placedLinkLength(atom, parent));
    const float bisector = bisectorAngle(parent);
    bool twisted = false;

    if (mode == InPlaneMode) {
        float angle = bisector;
        if (startOnParent) {
            const float own = interiorAngle(atom->record.ringSize);
            if (parent->state.ringRole == RingRole::Start) {
                angle = (own + interiorAngle(parent->record.ringSize)) / 2.0f;
            } else {
                // A six-ring on a six-ring gives 2.093 / 2 - 1.047 = 0, straight along +x; a
                // five-ring there gives 0.942 - 1.047, about -0.105.
                angle = own / 2.0f - exteriorAngle(parent->record.ringSize);
            }
        }
        setOffset(atom, CalVector(std::cos(angle), 0.0f, std::sin(angle)), length);
        AtomNode* first = firstChild(parent);
        if (ringOnParent && count == 4 && first) {
            // Turns the ring about the link to the parent's next ring atom; the base keeps
            // the untwisted frame.
            alignToOffset(atom);
            // About 45 degrees either way, so rings in slots 1 and 2 turn in opposite directions.
            const float turn = isChildAt(parent, 2, atom) ? 0.785f : -0.785f;
            CalVector axis = first->state.localOffset;
            axis.normalize();
            CalQuaternion q(axis, turn);
            atom->state.localOffset *= q;
            q *= atom->state.localRotation;
            atom->state.localRotation = q;
            twisted = true;
        }
    } else if (mode == AboveBelowMode) {
        // A child in any other slot keeps side -1 and its old offset; only its frame is realigned
        // below.
        int side = -1;
        if (isChildAt(parent, 1, atom)) side = 0;
        else if (isChildAt(parent, 2, atom)) side = 1;
        if (side >= 0) {
            if (parent->flipped) side = 1 - side;
            const float height = side == 0 ? 0.8f : -0.8f;
            // The vector is about 0.99 long before setOffset scales it to the link length.
            setOffset(atom, CalVector(0.58f * std::cos(bisector), height, 0.58f * std::sin(bisector)), length);
        }
    }

    // Aligning again after a twist would overwrite both the turned rotation and the untwisted
    // base. It must also precede the zeroing below, which removes the direction it reads.
    if (!twisted) alignToOffset(atom);
    // A fused ring's Start stands on its parent; only its frame is kept.
    if (startOnParent) atom->state.localOffset = CalVector();
    if (atom->record.linkOrder == 0) rebuildLink(atom, 1, false);
}

// The twist in placeOnRing turns about the first child's offset, so the ring's own link must be
// laid before this runs.
void placeRingSubstituents(AtomNode* ringAtom) {
    if (!ringAtom) return;
    for (std::size_t i = 1; i < ringAtom->children.size(); ++i)
        if (AtomNode* child = ringAtom->children[i]) placeOnRing(ringAtom->scene, child);
}
