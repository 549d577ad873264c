/*
 * Turns a click on a node into a selection change, with hoverPart deciding whether the link to its
 * parent or the atom itself is meant. Link selection lives only in the nodes' linkFlags, so the
 * selected link is found by walking the tree, while selected atoms are also counted in the scene's
 * selectedCount. The flags change before the host is notified or an order or charge is applied.
 */
#include "edit/Selection.h"

#include <cstdio>

#include "edit/Charges.h"
#include "edit/LinkOrder.h"
#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/HostNotifications.h"
#include "model/LabelBits.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"

namespace {

constexpr D3DCOLORVALUE kHoverTint{127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f};
constexpr D3DCOLORVALUE kSelectedTint{127.0f / 255.0f, 102.0f / 255.0f, 0.0f, 1.0f};

struct LinkSearch {
    const AtomNode* except = nullptr;
    AtomNode* found = nullptr;
};

void findSelectedLink(AtomNode* node, void* context) {
    auto* search = static_cast<LinkSearch*>(context);
    // The walk does not stop at a match, so the test on found keeps the first one in pre-order.
    if (!search->found && node != search->except && (node->state.linkFlags & NodeFlag::Selected))
        search->found = node;
}

AtomNode* firstSelectedLink(MoleculeScene* scene, const AtomNode* except) {
    LinkSearch search{except};
    walkPreOrder(scene->root, findSelectedLink, &search);
    return search.found;
}

// Only the sign is reported, not the size: -2 gives 1, 0 gives 0 and +2 gives 2.
int chargeSign(int charge) { return charge < 0 ? 1 : charge == 0 ? 0 : 2; }

void clickLink(MoleculeScene* scene, AtomNode* node) {
    NodeState& state = node->state;
    if (state.linkFlags & NodeFlag::Selected) {
        state.linkFlags = (state.linkFlags & ~NodeFlag::Selected) | NodeFlag::Current;
        return;
    }
    // One link at a time.
    if (AtomNode* other = firstSelectedLink(scene, node)) other->state.linkFlags &= ~NodeFlag::Selected;
    state.linkFlags = (state.linkFlags & ~NodeFlag::Current) | NodeFlag::Selected;
    const int pending = scene->settings ? scene->settings->pendingLinkOrder : 0;
    // The link is already selected here, so an order refused for valence changes no flag in this
    // function. With nothing pending, a double link is reported as "2.00".
    if (pending != 0) {
        setLinkOrder(scene, node, pending);
        return;
    }
    char order[32];
    std::snprintf(order, sizeof order, "%.2f", static_cast<double>(node->record.linkOrder));
    notifyHost(scene, "selectlink", "s", order);
}

void clickAtom(MoleculeScene* scene, AtomNode* node) {
    NodeState& state = node->state;
    const int chargeMode = scene->settings ? scene->settings->chargeMode : 0;
    if (state.atomFlags & NodeFlag::Selected) {
        state.atomFlags = (state.atomFlags & ~NodeFlag::Selected) | NodeFlag::Current;
        state.material.Emissive = kHoverTint;
        if (--scene->selectedCount == 0) notifyHost(scene, "noselected", "");
    } else if (chargeMode == ChargeMode::None) {
        state.atomFlags |= NodeFlag::Selected;
        state.material.Emissive = kSelectedTint;
        ++scene->selectedCount;
        notifyHost(scene, "selectcharge", "i", chargeSign(node->record.charge));
    }
    // Runs after either branch above: in a charge mode, a click on a selected atom both deselects
    // it and steps its charge.
    if ((scene->labelFlags & LabelBit::Charges) && (chargeMode == ChargeMode::Minus || chargeMode == ChargeMode::Plus))
        stepCharge(node, chargeMode);
}

}  // namespace

void selectClick(MoleculeScene* scene, AtomNode* node) {
    if (scene == nullptr || node == nullptr) return;
    if (node->state.hoverPart == 2) {
        // The root has no parent and so no link to select.
        if (node->parent) clickLink(scene, node);
        return;
    }
    if (!isIndependentAtom(node) || node->state.hoverPart != 1) return;
    clickAtom(scene, node);
}

void deselectLink(MoleculeScene* scene) {
    if (scene == nullptr) return;
    AtomNode* node = firstSelectedLink(scene, nullptr);
    if (node == nullptr) return;
    // Makes selectClick take the link path. As the link is selected, clickLink only clears it and
    // returns before any pending order is applied.
    node->state.hoverPart = 2;
    selectClick(scene, node);
}
