#include "edit/LinkOrder.h"

#include "edit/EditModes.h"
#include "edit/Hydrogens.h"
#include "edit/LinkFit.h"
#include "geometry/LinkRebuild.h"
#include "geometry/Optimizer.h"
#include "geometry/Placement.h"
#include "geometry/RingConformation.h"
#include "geometry/RingSubstituents.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"
#include "model/WarningCodes.h"

namespace {

constexpr int HighestOrder = 4;

bool isRingAtom(const AtomNode* node) { return node && node->state.ringRole != RingRole::None; }

// The atom a ring is built on: the parent of its Start.
AtomNode* attachmentAtom(AtomNode* ringNode) {
    AtomNode* start = ringStart(ringNode);
    return start ? start->parent : nullptr;
}

void placeSideChildren(AtomNode* atom) {
    if (atom) placeRingSubstituents(atom);
}

// placeAtom gives a link without an order a single one, as a new atom needs; a link laid
// out again keeps the order it has, so that "no link" survives the new layout.
void layOutLinksOf(AtomNode* atom) {
    AtomNode* first = firstChild(atom);
    if (!first) return;
    const int order = first->record.linkOrder;
    placeAtom(first);
    if (first->record.linkOrder != order) rebuildLink(first, order, false);
}

void layOutAgain(AtomNode* node) {
    AtomNode* parent = node->parent;
    if (!isRingAtom(parent)) {
        layOutLinksOf(parent);
        layOutLinksOf(node);
    } else {
        AtomNode* holder = parent;
        if (parent->state.ringRole == RingRole::Start && isRingAtom(parent->parent)) holder = parent->parent;
        placeSideChildren(holder);
        if (AtomNode* partner = parent->fusedPartner) {
            placeSideChildren(attachmentAtom(partner));
            recountLonePairs(partner);
        }
        if (node->state.ringRole == RingRole::Last && !isIndependentAtom(node))
            placeSideChildren(attachmentAtom(node));
        if (isRingAtom(node)) {
            placeSideChildren(node->state.ringRole == RingRole::Closure ? ringStart(node) : node);
        } else {
            layOutLinksOf(node);
        }
    }
    if (isRingAtom(node)) {
        if (AtomNode* start = ringStart(node)) ringConformation(start);
    }
}

struct LinkSearch {
    AtomNode* found = nullptr;
};

void findSelectedLink(AtomNode* node, void* context) {
    auto* search = static_cast<LinkSearch*>(context);
    if (!search->found && (node->state.linkFlags & NodeFlag::Selected)) search->found = node;
}

}  // namespace

void setLinkOrder(MoleculeScene* scene, AtomNode* node, int order) {
    if (!scene || !node || !node->parent) return;
    // Orders beyond 0..4 mean nothing to the valence rules or the drawing; they are ignored.
    if (order < 0 || order > HighestOrder) return;
    if (scene->settings && scene->settings->autoHydrogens) makeRoomForLinkOrder(scene, node, order);
    AtomNode* parent = node->parent;
    AtomNode* childEnd = linkChildEnd(node);
    if (!linkOrderFits(node, order)) {
        notifyHost(scene, "onWarning", "i", Warning::Valence);
        return;
    }

    rebuildLink(node, order, false);
    recountLonePairs(node);
    // The Start holds the closing link's bond units, so its lone pairs follow the change too.
    if (childEnd != node) recountLonePairs(childEnd);
    recountLonePairs(parent);
    layOutAgain(node);
    optimizeStructure(scene, false);
    refreshWorld(scene);
}

void changeLinkCommand(MoleculeScene* scene, int index, int order) {
    if (!scene) return;
    const int savedMode = scene->editMode;
    scene->editMode = EditMode::Select;
    clearHighlights(scene);
    if (AtomNode* found = findByIndex(scene, index)) setLinkOrder(scene, found, order);
    clearHighlights(scene);
    scene->editMode = savedMode;
}

void applyPendingLinkOrder(MoleculeScene* scene, int order) {
    if (!scene) return;
    if (scene->settings) scene->settings->pendingLinkOrder = order;
    if (order < 1 || order > 3) return;
    LinkSearch search;
    walkPreOrder(scene->root, findSelectedLink, &search);
    if (search.found) setLinkOrder(scene, search.found, order);
}
