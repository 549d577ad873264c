#include "edit/Deletion.h"

#include <algorithm>
#include <cstddef>

#include "edit/DeletionPermissions.h"
#include "edit/EditModes.h"
#include "geometry/LinkRebuild.h"
#include "geometry/Optimizer.h"
#include "geometry/Placement.h"
#include "geometry/RingSubstituents.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"
#include "model/WarningCodes.h"

namespace {

bool isInside(const AtomNode* node, const AtomNode* subtree) {
    for (; node; node = node->parent)
        if (node == subtree) return true;
    return false;
}

void forgetPartnerInside(AtomNode* node, void* subtree) {
    const auto* going = static_cast<const AtomNode*>(subtree);
    if (node->fusedPartner && isInside(node->fusedPartner, going)) {
        node->fusedPartner = nullptr;
        if (!isInside(node, going)) recountLonePairs(node);
    }
}

// Every atom of the molecule forgets a partner that lies in the subtree about to go, and
// the atoms that stay are recounted; no pointer may be left to a freed node. A partner from
// a ring that stays is kept: clearing it would drop a link from that atom's bookkeeping.
void forgetPartnersInside(AtomNode* parent, const AtomNode* subtree) {
    AtomNode* top = parent;
    while (top->parent) top = top->parent;
    walkPreOrder(top, forgetPartnerInside, const_cast<AtomNode*>(subtree));
}

struct SubtreeReferences {
    const AtomNode* pivot;
    const AtomNode* found;
    bool pivotInside = false;
    bool foundInside = false;
    int selected = 0;
};

// Compares pointers only: foundNode may be left over from an earlier operation.
void noteReferences(AtomNode* node, void* context) {
    auto* refs = static_cast<SubtreeReferences*>(context);
    if (node == refs->pivot) refs->pivotInside = true;
    if (node == refs->found) refs->foundInside = true;
    if (node->state.atomFlags & NodeFlag::Selected) ++refs->selected;
}

// Nothing of the scene may keep pointing into the subtree once it is destroyed, and its
// selected atoms no longer count.
void forgetReferencesInto(MoleculeScene* scene, AtomNode* subtree) {
    SubtreeReferences refs{scene->pivot, foundNode};
    walkPreOrder(subtree, noteReferences, &refs);
    // Events go out before the deletion ends; the hover must not name a freed node meanwhile.
    scene->hovered = nullptr;
    if (refs.pivotInside) scene->pivot = nullptr;
    if (refs.foundInside) foundNode = nullptr;
    scene->selectedCount = std::max(0, scene->selectedCount - refs.selected);
}

void replaceWhatIsLeft(MoleculeScene* scene, AtomNode* parent) {
    if (parent->state.ringRole == RingRole::None) {
        if (AtomNode* first = firstChild(parent)) {
            // placeAtom gives a link without an order a single one, as a new atom needs;
            // a sibling laid out again keeps its "no link".
            const int order = first->record.linkOrder;
            placeAtom(first);
            if (first->record.linkOrder != order) rebuildLink(first, order, false);
        }
    } else if (parent->children.size() >= 2 && parent->children[1]) {
        placeOnRing(scene, parent->children[1]);
    }
}

struct SelectedSearch {
    AtomNode* found = nullptr;
};

void findSelected(AtomNode* node, void* context) {
    auto* search = static_cast<SelectedSearch*>(context);
    if (!search->found && (node->state.atomFlags & NodeFlag::Selected)) search->found = node;
}

}  // namespace

void removeSubtree(AtomNode* parent, AtomNode* child) {
    if (!parent || !child) return;
    auto& children = parent->children;
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    if (child->record.element == ElementCode::Proton) parent->record.protonBound = 0;
    child->parent = nullptr;
    // The node's destructor takes its descendants down first, children before parents.
    delete child;
}

void deleteAtom(MoleculeScene* scene, AtomNode* node) {
    if (!scene || !node) return;
    if (node->record.ringSize != 0) {
        if (AtomNode* start = ringStart(node)) node = start;
    }
    AtomNode* parent = node->parent;
    // A parentless node that is not the root belongs to no molecule of this scene.
    if (!parent && node != scene->root) return;
    if (parent) forgetPartnersInside(parent, node);

    renumber(scene);
    const int index = node->state.index;
    forgetReferencesInto(scene, node);

    if (parent) {
        removeSubtree(parent, node);
        recountLonePairs(parent);
        replaceWhatIsLeft(scene, parent);
        refreshWorld(scene);
    } else {
        delete node;
        scene->root = nullptr;
        notifyHost(scene, "delroot", "");
    }
    scene->hovered = nullptr;
    optimizeStructure(scene, false);
    notifyHost(scene, "onAtomDeleted", "i", index);
}

void deleteAtomCommand(MoleculeScene* scene, int index) {
    if (!scene) return;
    const int savedMode = scene->editMode;
    const bool savedPermission = atomDeletingAllowed;
    atomDeletingAllowed = true;
    scene->editMode = EditMode::Delete;
    clearHighlights(scene);
    if (AtomNode* found = findByIndex(scene, index)) deleteAtom(scene, found);
    clearHighlights(scene);
    scene->editMode = savedMode;
    atomDeletingAllowed = savedPermission;
}

void deleteSelectedAtoms(MoleculeScene* scene) {
    if (!scene) return;
    scene->editMode = EditMode::Delete;
    while (scene->root) {
        SelectedSearch search;
        walkPreOrder(scene->root, findSelected, &search);
        if (!search.found) break;
        deleteAtom(scene, search.found);
    }
}

void deleteClick(MoleculeScene* scene, AtomNode* node) {
    if (!scene || !node) return;
    if (node->state.linkFlags & NodeFlag::Current) {
        if (!linkDeletingAllowed) {
            notifyHost(scene, "onWarning", "i", Warning::DeleteLinks);
            return;
        }
        // The link itself stays: without it the tree would fall apart.
        if (node->parent && node->record.linkOrder != 0) rebuildLink(node, 1, false);
        return;
    }
    if (!atomDeletingAllowed) {
        notifyHost(scene, "onWarning", "i", Warning::DeleteAtoms);
        return;
    }
    deleteAtom(scene, node);
}
