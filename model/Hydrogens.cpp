/*
 * Makes room for a new atom or a higher link order by deleting plain hydrogens, which are
 * childless hydrogen nodes outside any ring. Both entry points delete one hydrogen at a time and
 * repeat the fit test before the next, so no more go than are needed. Neither reports failure:
 * when the hydrogens run out they return, and the link may still not fit.
 */
#include "model/Hydrogens.h"

#include "model/AddAtom.h"
#include "model/AtomNode.h"
#include "model/Deletion.h"
#include "model/ElementCodes.h"
#include "model/LinkOrder.h"
#include "model/Valence.h"

bool isPlainHydrogen(const AtomNode* node) {
    if (!node || node->record.element != ElementCode::Hydrogen || node->state.ringRole != RingRole::None) return false;
    for (const AtomNode* child : node->children)
        if (child) return false;
    return true;
}

std::vector<AtomNode*> plainHydrogensOf(const AtomNode* atom) {
    std::vector<AtomNode*> found;
    if (!atom) return found;
    for (AtomNode* child : atom->children)
        if (isPlainHydrogen(child)) found.push_back(child);
    return found;
}

AtomNode* makeRoomForAddition(MoleculeScene* scene, AtomNode* target, int element, int order,
                              IDirect3DDevice8* device) {
    if (!scene || !target) return target;
    const bool heavy = element != ElementCode::Hydrogen && element != ElementCode::Proton;
    // A heavy atom aimed at a hydrogen takes its place: the parent is read before the deletion and
    // becomes the target. A hydrogen without a parent stays the target itself.
    if (heavy && isPlainHydrogen(target) && target->parent) {
        AtomNode* parent = target->parent;
        deleteAtom(scene, target, device);
        target = parent;
    }
    while (!linkFits(target, element, order)) {
        // Collected afresh each round, since the deletion changes the children; the last in child
        // order goes first.
        const std::vector<AtomNode*> hydrogens = plainHydrogensOf(target);
        if (hydrogens.empty()) break;
        deleteAtom(scene, hydrogens.back(), device);
    }
    return target;
}

void makeRoomForLinkOrder(MoleculeScene* scene, AtomNode* node, int order, IDirect3DDevice8* device) {
    if (!scene || !node || !node->parent) return;
    AtomNode* ends[2] = {linkChildEnd(node), node->parent};
    while (!linkOrderFits(node, order)) {
        // The end with less room left gives first; a hydrogen of the link itself never goes.
        AtomNode* giver = nullptr;
        // On equal room the strict comparison keeps the child end, which is looked at first.
        for (AtomNode* end : ends) {
            std::vector<AtomNode*> hydrogens = plainHydrogensOf(end);
            if (!hydrogens.empty() && hydrogens.back() != node &&
                (!giver || remainingCapacity(end) < remainingCapacity(giver)))
                giver = end;
        }
        if (!giver) return;
        deleteAtom(scene, plainHydrogensOf(giver).back(), device);
    }
}
