#include "geometry/DoubleLinkFlip.h"

#include <cmath>

#include "geometry/Optimizer.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"

namespace {

constexpr float HalfTurn = 3.14159265f;

float dot(const CalVector& u, const CalVector& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

AtomNode* childOf(const DoubleLinkSide& link) {
    if (link.b->parent == link.a) return link.b;
    if (link.a->parent == link.b) return link.a;
    return nullptr;
}

bool inChain(const AtomNode* node) { return node->record.ringSize == 0 && node->state.ringRole == RingRole::None; }

int doubleChildren(const AtomNode* node) {
    int count = 0;
    for (const AtomNode* child : node->children)
        if (child && child->record.linkOrder > 1) ++count;
    return count;
}

// The atom whose flipped byte turns the link over: the child, a half turn about its own
// link; or, for a ring hung on a chain atom, that atom, whose flipped byte turns its
// double-linked child. Null where the byte would turn more than this link.
AtomNode* flipTarget(AtomNode* child) {
    if (!child || child->record.linkOrder != 2) return nullptr;
    if (inChain(child)) return doubleChildren(child) == 0 ? child : nullptr;
    AtomNode* parent = child->parent;
    if (parent && inChain(parent) && parent->record.linkOrder <= 1 && doubleChildren(parent) == 1) return parent;
    return nullptr;
}

bool wrongWay(const DoubleLinkSide& link) {
    bool known = false;
    const bool trans = standsTrans(link, known);
    return known && trans != link.trans;
}

// About the link as it lies in the parent's frame: a ring's substituent need not have its x
// axis along its link.
void halfTurnAboutLink(AtomNode* atom) {
    CalVector axis = atom->state.localOffset;
    axis.normalize();
    CalQuaternion turn(axis, HalfTurn);
    turn *= atom->state.baseRotation;
    atom->state.baseRotation = turn;
    atom->state.localRotation = turn;
}

}  // namespace

bool standsTrans(const DoubleLinkSide& link, bool& known) {
    known = false;
    if (!link.a || !link.b || !link.x || !link.y) return false;
    const CalVector a = link.a->state.worldPosition, b = link.b->state.worldPosition;
    CalVector axis = b - a;
    const float length = axis.length();
    if (length <= 0.0f) return false;
    axis *= 1.0f / length;
    const auto across = [&](CalVector w) {
        w -= axis * dot(w, axis);
        return w;
    };
    const CalVector u = across(link.x->state.worldPosition - a), v = across(link.y->state.worldPosition - b);
    const float lu = u.length(), lv = v.length();
    if (lu < 0.1f * length || lv < 0.1f * length) return false;
    const float cosine = dot(u, v) / (lu * lv);
    if (std::fabs(cosine) < 0.17f) return false;
    known = true;
    return cosine < 0.0f;
}

int setDoubleLinkSides(MoleculeScene* scene, const std::vector<DoubleLinkSide>& links) {
    if (!scene || !scene->root) return 0;
    // First the flipped byte, which later placements keep; then, for the links it cannot turn
    // (rings on the link, a chain atom the optimiser lays along a ring's bridge), a half turn
    // of the child's placed rotation, which the optimiser starts from.
    for (bool byFlip : {true, false}) {
        struct Change {
            const DoubleLinkSide* link;
            AtomNode* node;
            CalQuaternion base;
        };
        std::vector<Change> changes;
        for (const DoubleLinkSide& link : links) {
            if (!wrongWay(link)) continue;
            AtomNode* child = childOf(link);
            AtomNode* target = byFlip ? flipTarget(child) : child && child->record.linkOrder == 2 ? child : nullptr;
            if (!target) continue;
            changes.push_back({&link, target, target->state.baseRotation});
            if (byFlip) {
                target->flipped ^= 1;
            } else {
                halfTurnAboutLink(target);
            }
        }
        if (changes.empty()) continue;
        optimizeStructure(scene, false);
        bool undone = false;
        for (const Change& change : changes) {
            if (!wrongWay(*change.link)) continue;
            if (byFlip) change.node->flipped ^= 1;
            change.node->state.baseRotation = change.base;
            undone = true;
        }
        if (undone) optimizeStructure(scene, false);
    }
    int wrong = 0;
    for (const DoubleLinkSide& link : links)
        if (wrongWay(link)) ++wrong;
    return wrong;
}
