/*
 * Walks the molecule tree by recursion and answers questions about rings from the roles of their
 * nodes. A ring is a chain of first children, so parents lead up to its Start and first children
 * down to its Closure. A search by index renumbers the tree first and leaves its hit in the shared
 * foundNode, which the next search overwrites. The functions for fused rings tell nodes that stand
 * for another ring's atoms from atoms of their own.
 */
#include "model/TreeWalk.h"

#include <cstddef>

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"

AtomNode* foundNode = nullptr;

// Children are read by index on purpose: a visit may append to the list it is walking.
void walkPreOrder(AtomNode* node, VisitFn visit, void* context) {
    if (!node) return;
    visit(node, context);
    for (std::size_t i = 0; i < node->children.size(); ++i) walkPreOrder(node->children[i], visit, context);
}

void walkPostOrder(AtomNode* node, VisitFn visit, void* context) {
    if (!node) return;
    for (std::size_t i = 0; i < node->children.size(); ++i) walkPostOrder(node->children[i], visit, context);
    visit(node, context);
}

namespace {

// The context is the running counter. A root with children A and B, where A has one child, gets 0,
// A 1, A's child 2 and B 3.
void numberNode(AtomNode* node, void* context) {
    int& counter = *static_cast<int*>(context);
    node->state.index = counter++;
}

struct IndexSearch {
    int index;
};

void matchIndex(AtomNode* node, void* context) {
    // A walk cannot be stopped early, so after the hit the remaining visits return at once.
    if (foundNode) return;
    if (node->state.index != static_cast<IndexSearch*>(context)->index) return;
    node->state.atomFlags |= NodeFlag::Current;
    foundNode = node;
}

}  // namespace

void renumber(MoleculeScene* scene) {
    int counter = 0;
    walkPreOrder(scene->root, numberNode, &counter);
}

AtomNode* findByIndex(MoleculeScene* scene, int index) {
    // Cleared before the walk, because matchIndex ignores every node while foundNode is set and an
    // old hit would be returned.
    foundNode = nullptr;
    renumber(scene);
    IndexSearch search{index};
    walkPreOrder(scene->root, matchIndex, &search);
    return foundNode;
}

// Sets the two links only; depth and index stay as they were until something else updates them.
void attachChild(AtomNode* parent, AtomNode* node) {
    parent->children.push_back(node);
    node->parent = parent;
}

AtomNode* firstChild(const AtomNode* node) {
    return node->children.empty() ? nullptr : node->children.front();
}

AtomNode* ringStart(AtomNode* node) {
    while (node && node->state.ringRole != RingRole::Start) node = node->parent;
    return node;
}

AtomNode* ringClosure(AtomNode* node) {
    while (node && node->state.ringRole != RingRole::Closure) node = firstChild(node);
    return node;
}

int closureOrder(AtomNode* node) {
    const AtomNode* closure = ringClosure(node);
    return closure ? closure->record.linkOrder : 0;
}

bool fusedOntoParent(const AtomNode* start) {
    return start && start->parent && start->parent->record.ringSize != 0 && !start->linkedRing;
}

AtomNode* sharedLinkNode(AtomNode* start) {
    if (!start || !start->parent) return nullptr;
    // On a chain without a Last this stops at the Closure or ends null. A null never matches
    // below, since only partners that are set are compared.
    AtomNode* last = start;
    while (last && last->state.ringRole != RingRole::Last && last->state.ringRole != RingRole::Closure)
        last = firstChild(last);
    AtomNode* first = nullptr;
    // Begins at the Start of the parent's ring, so atoms before the parent are looked at too, and
    // stops after the Closure so as not to run on into whatever hangs below it.
    for (AtomNode* node = ringStart(start->parent); node; node = firstChild(node)) {
        if (node->fusedPartner) {
            if (node->fusedPartner == last) return node;
            if (!first) first = node;
        }
        if (node->state.ringRole == RingRole::Closure) break;
    }
    return first;
}

AtomNode* atomStoodFor(AtomNode* node) {
    // The step count only guards against a malformed tree.
    for (int step = 0; node && step < 64; ++step) {
        if (isIndependentAtom(node)) return node;
        switch (node->state.ringRole) {
            case RingRole::Closure:
                node = ringStart(node);
                break;
            case RingRole::Start:
                node = node->parent;
                break;
            // The Last stands for the atom after the one its ring is fused onto. In a host ring of
            // six, fused at the third atom it stands for the fourth; fused at the sixth it stands
            // for the first, so the host's Start is taken. That node may itself stand for another
            // ring's atom, hence the loop.
            case RingRole::Last: {
                AtomNode* start = ringStart(node);
                AtomNode* target = start ? start->parent : nullptr;
                if (!target) return nullptr;
                node = target->state.ringRole == RingRole::Last ? ringStart(target) : firstChild(target);
                break;
            }
            default:
                return nullptr;
        }
    }
    return nullptr;
}

bool isIndependentAtom(const AtomNode* node) {
    switch (node->state.ringRole) {
        case RingRole::Closure:
            return false;
        case RingRole::Start:
        case RingRole::Last: {
            // Start and Last share the answer of their ring's Start. If none is found,
            // fusedOntoParent gets null and returns false, so the node counts as an atom of its
            // own.
            const AtomNode* start = node;
            while (start && start->state.ringRole != RingRole::Start) start = start->parent;
            return !fusedOntoParent(start);
        }
        default:
            // Ring membership is the role, not ringSize: None, Member, and values no ring
            // builder makes count as atoms of their own.
            return true;
    }
}
