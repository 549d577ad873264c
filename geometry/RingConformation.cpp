/*
 * Shapes a ring by walking from Start along first children up to and including the closure atom.
 * For rings of five and six, the positions of the multiple links are reduced to a key, and
 * ringConformation uses that key to choose between the envelope table and ringDirection.
 * Flattening and mirroring use the same walk with other directions. Every direction ends in
 * setRingLink, which replaces the offset and both rotations, so an earlier turn of that atom is
 * lost.
 */
#include "geometry/RingConformation.h"

#include <cmath>
#include <vector>

#include "geometry/LinkLength.h"
#include "geometry/RingDirection.h"
#include "maths/CalQuaternion.h"
#include "maths/XAlignment.h"
#include "model/AtomNode.h"
#include "model/TreeWalk.h"

namespace {

// Both keys lie outside 1..4, so they never index EnvelopeRows.
constexpr int LonePairKey = -10;
constexpr int NoKey = -1;

bool fusedOntoRing(const AtomNode* start) { return fusedOntoParent(start); }

// The shared link of a fused ring is held by the other ring: its first node with a partner.
int sharedLinkOrder(AtomNode* start) {
    const AtomNode* holder = sharedLinkNode(start);
    return holder ? holder->record.linkOrder : 0;
}

// Positions (1 = Start's first child) of the ring's links above order 1.
std::vector<int> multipleLinkPositions(AtomNode* start) {
    std::vector<int> positions;
    int position = 1;
    for (AtomNode* node = firstChild(start); node; node = firstChild(node), ++position) {
        const bool closure = node->state.ringRole == RingRole::Closure;
        // The closure of a fused ring stands for the shared link, so the order is read from the
        // other ring's node; if none is found it counts as 0 and adds no position.
        const int order = closure && fusedOntoRing(start) ? sharedLinkOrder(start) : node->record.linkOrder;
        if (order > 1) positions.push_back(position);
        if (closure) break;
    }
    return positions;
}

// The ring atom at position counted from Start (0) along first children.
AtomNode* ringAtomAt(AtomNode* start, int position) {
    AtomNode* node = start;
    for (int i = 0; i < position && node; ++i) node = firstChild(node);
    return node;
}

// Link p joins ring atoms p-1 and p, with Start as 0. A single multiple link at 1 joins atoms 0
// and 1, so the key is (1 + 2) % 5 = 3, the atom opposite.
int fiveRingKey(AtomNode* start, const std::vector<int>& p) {
    if (p.size() == 1) return (p[0] + 2) % 5;
    if (p.size() != 2) return NoKey;
    struct Pair {
        int first, second, outside;
    };
    // The third number is the atom touched by neither link: links 1 and 3 cover atoms 0 to 3 and
    // leave 4. Positions arrive in ascending order, so one order per pair is enough; adjacent
    // links match no row.
    static constexpr Pair Pairs[] = {{1, 3, 4}, {2, 4, 0}, {3, 5, 1}, {1, 4, 2}, {2, 5, 3}};
    for (const Pair& pair : Pairs) {
        if (p[0] != pair.first || p[1] != pair.second) continue;
        const AtomNode* outside = ringAtomAt(start, pair.outside);
        return outside && outside->record.minLonePairs > 0 ? LonePairKey : pair.outside;
    }
    return NoKey;
}

int sixRingKey(const std::vector<int>& p) {
    const bool alternating = p == std::vector<int>{1, 3, 5} || p == std::vector<int>{2, 4, 6};
    return alternating ? LonePairKey : NoKey;
}

// One column per link position: theta is the angle in the x-z plane, y is added before
// normalising, and tilt then turns the result about z.
struct EnvelopeRow {
    float theta[5];
    float tilt[5];
    float y[5];
};

// Rows of keys 1..4: the atom opposite the double link leaves the plane.
constexpr EnvelopeRow EnvelopeRows[4] = {
    {{0.942f, -1.1809889f, -1.1809889f, -1.1809889f, -1.4304445f},
     {1.0466667f, -1.0466667f, 1.0466667f, 0.0f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.0f, 0.15f}},
    {{0.942f, -1.1408668f, -1.1408668f, -1.1408668f, -1.3257778f},
     {0.0f, 1.0466667f, -1.0466667f, 1.0466667f, 0.0f},
     {0.0f, 0.0f, 0.0f, 0.0f, 0.1f}},
    {{0.942f, -1.1862223f, -1.1862223f, -1.1862223f, -0.9943334f},
     {0.0f, 0.0f, 1.0466667f, -1.0466667f, 1.0466667f},
     {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {{0.942f, -1.2350667f, -1.2350667f, -1.2350667f, -1.1687778f},
     {0.0f, 0.0f, 0.0f, 1.0466667f, -1.0466667f},
     {0.0f, 0.0f, 0.0f, 0.0f, -0.25f}},
};

// Needs a key of 1..4 and a position of 1..5. Key 2 at position 1 gives about (0.588, 0, 0.809)
// with no tilt. The result need not have unit length, as setRingLink normalises it.
CalVector envelopeDirection(int key, int position) {
    const EnvelopeRow& row = EnvelopeRows[key - 1];
    const int j = position - 1;
    CalVector direction(std::cos(row.theta[j]), row.y[j], std::sin(row.theta[j]));
    if (row.tilt[j] != 0.0f) direction *= CalQuaternion(CalVector(0.0f, 0.0f, 1.0f), row.tilt[j]);
    return direction;
}

}  // namespace

// The atom must have a parent. The length of the direction passed in is discarded.
void setRingLink(AtomNode* atom, CalVector direction) {
    direction.normalize();
    direction *= static_cast<float>(placedLinkLength(atom, atom->parent));
    atom->state.localOffset = direction;
    atom->state.localRotation = xAlignmentRotation(direction);
    atom->state.baseRotation = atom->state.localRotation;
}

int doubleLinkPattern(AtomNode* start) {
    if (!start) return NoKey;
    const int size = start->record.ringSize;
    if (size == 5) return fiveRingKey(start, multipleLinkPositions(start));
    if (size == 6) return sixRingKey(multipleLinkPositions(start));
    return NoKey;
}

void flattenRing(AtomNode* start) {
    if (!start) return;
    const int size = start->record.ringSize;
    if (size < 3) return;
    AtomNode* node = firstChild(start);
    for (int position = 1; node && position <= size; ++position, node = firstChild(node)) {
        // The first link starts in Start's own frame, while later directions are relative to the
        // ring atom before them.
        setRingLink(node, polygonDirection(size, position == 1));
        if (node->state.ringRole == RingRole::Closure) break;
    }
}

void mirrorRing(AtomNode* start) {
    if (!start) return;
    const int size = start->record.ringSize;
    AtomNode* node = firstChild(start);
    for (int position = 1; node && position <= size; ++position, node = firstChild(node)) {
        CalVector direction = node->state.localOffset;
        direction.y = -direction.y;
        // The rotations are rebuilt from the mirrored offset and the length is measured afresh, so
        // just the old direction carries over.
        setRingLink(node, direction);
        if (node->state.ringRole == RingRole::Closure) break;
    }
}

void ringConformation(AtomNode* start) {
    if (!start) return;
    const int size = start->record.ringSize;
    if (size != 5 && size != 6) return;
    const int key = doubleLinkPattern(start);
    int sixMode = key == LonePairKey ? -1 : 2;
    // Alternating links take precedence over fusion: a fused six-ring with links at 1, 3 and 5
    // keeps mode -1, while other fused six-rings get -20.
    if (fusedOntoRing(start) && key != LonePairKey) sixMode = -20;

    AtomNode* node = firstChild(start);
    for (int position = 1; node && position <= size; ++position, node = firstChild(node)) {
        CalVector direction;
        // Key 0 has no envelope row: a lone multiple link at 3 gives (3 + 2) % 5 = 0, so that ring
        // goes to ringDirection, as do the two negative keys.
        if (size == 5 && key >= 1 && key <= 4) {
            direction = envelopeDirection(key, position);
        } else {
            ringDirection(direction, size, position, size == 5 ? 0 : sixMode);
        }
        setRingLink(node, direction);
        if (node->state.ringRole == RingRole::Closure) break;
    }
}
