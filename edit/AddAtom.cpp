#include "edit/AddAtom.h"

#include <cstdint>

#include "edit/Deletion.h"
#include "edit/Hydrogens.h"
#include "edit/LinkFit.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "geometry/Optimizer.h"
#include "geometry/Placement.h"
#include "geometry/RingSubstituents.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/FitFlags.h"
#include "model/HostNotifications.h"
#include "model/MoleculeBound.h"
#include "model/MoleculeScene.h"
#include "model/SceneGraphics.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"
#include "model/ViewStyles.h"
#include "model/WarningCodes.h"

namespace {

EditSettings* editSettings(MoleculeScene* scene) { return scene->settings; }

int ringSizeSetting(MoleculeScene* scene) {
    const EditSettings* settings = editSettings(scene);
    return settings ? settings->ringSize : 0;
}

void clearRingSize(MoleculeScene* scene) {
    if (EditSettings* settings = editSettings(scene)) settings->ringSize = 0;
}

// Gives up lone pairs until the parent has room for one more bond unit.
bool makeRoomByLonePairs(AtomNode* parent) {
    const int pairs = lonePairsWithRoom(parent);
    if (pairs < 0) return false;
    parent->record.lonePairs = pairs;
    return true;
}

// The order the settings give new links; protons bind to a lone pair, not by a link.
int newLinkOrderFor(MoleculeScene* scene, int element) {
    const EditSettings* settings = editSettings(scene);
    if (!settings || element == ElementCode::Proton) return 1;
    return settings->newLinkOrder;
}

bool autoHydrogensOn(MoleculeScene* scene) {
    const EditSettings* settings = editSettings(scene);
    return settings && settings->autoHydrogens;
}

bool parentAccepts(AtomNode* parent, int element) {
    if (element == ElementCode::Proton) return parent->record.protonBound == 0 && parent->record.lonePairs >= 1;
    if (!parent->valenceOptions.empty()) return chooseValenceOption(parent);
    return makeRoomByLonePairs(parent);
}

}  // namespace

AtomNode* createNode(MoleculeScene* scene, AtomNode* parent, const AtomRecord& record, const NodeState& state) {
    auto* node = new AtomNode;
    node->record = record;
    node->state = state;
    node->scene = scene;
    if (parent) {
        attachChild(parent, node);
        node->depth = parent->depth + 1;
    } else {
        scene->root = node;
        node->depth = 1;
    }
    return node;
}

// A ring's closing node stands at its first atom and is no atom of its own: what is added
// to it (a click on the closing link, an index that names it) goes to that first atom, whose
// valence the closing link already counts toward.
static AtomNode* standInFor(AtomNode* node) {
    if (node && node->state.ringRole == RingRole::Closure) return ringStart(node);
    return node;
}

AtomNode* addAtom(MoleculeScene* scene, AtomNode* parent, int element, bool ringFlag) {
    if (!scene) return nullptr;
    // The element table has no row outside 0..43, so such a code is refused; no warning is
    // sent, since the warning codes speak of valence and rings only.
    if (!isElementCode(element)) return nullptr;
    // A second root would orphan the molecule: without a parent only an empty one grows.
    if (!parent && scene->root) return nullptr;
    if (!moleculeHasRoom(scene, 1)) {
        notifyHost(scene, "onWarning", "i", Warning::MoleculeBound);
        return nullptr;
    }
    parent = standInFor(parent);
    if (parent && !parentAccepts(parent, element)) {
        notifyHost(scene, "onWarning", "i", Warning::Valence);
        return nullptr;
    }

    AtomRecord record;
    NodeState state;
    elementTemplate(element, record, state);
    if (element == ElementCode::Proton) {
        record.isProton = 1;
        if (parent) parent->record.protonBound = 1;
    }

    AtomNode* node = createNode(scene, parent, record, state);
    if (!parent) notifyHost(scene, "onRootAdded", "i", element);

    elementValenceOptions(element, node->valenceOptions);
    if (!node->valenceOptions.empty()) node->record.unpairedElectrons = node->valenceOptions.front().valence;

    if (ringFlag && (!parent || parent->state.ringRole != RingRole::None)) {
        // The ring builder lays out its own chain; only a substituent of a ring atom moves.
        placeOnRing(scene, node);
    } else {
        placeAtom(node);
        // A load builds aside and nothing reads world positions until the pass that follows
        // it refreshes them all: refreshing after each of its atoms only costs.
        if (!scene->loading) refreshWorld(scene);
        optimizeStructure(scene, false);
    }

    // The sphere and wire lines are made by the frame that first draws the atom; the cloud
    // copies are chosen now and made, in the colour they were loaded with, when a cloud
    // style first draws the atom.
    if (scene->graphics) scene->graphics->selectClouds(node);
    if (parent) {
        renumber(scene);
        notifyHost(scene, "onAtomAdded", "ii", parent->state.index, element);
    }
    return node;
}

AtomNode* addLinkedAtom(MoleculeScene* scene, AtomNode* target, int element) {
    if (!scene || !target || !isElementCode(element)) return nullptr;
    const int order = newLinkOrderFor(scene, element);
    if (autoHydrogensOn(scene)) target = makeRoomForAddition(scene, target, element, order);
    target = standInFor(target);
    if (order > 1 && moleculeHasRoom(scene, 1) && !linkFits(target, element, order)) {
        notifyHost(scene, "onWarning", "i", Warning::Valence);
        return nullptr;
    }
    AtomNode* node = addAtom(scene, target, element, false);
    if (!node || order <= 1) return node;
    setLinkOrder(scene, node, order);
    if (node->record.linkOrder == order) return node;
    // The check above follows the link change's own rules; should they still refuse, the
    // atom goes again rather than stay with a link the user did not ask for.
    deleteAtom(scene, node);
    return nullptr;
}

void addToAtom(MoleculeScene* scene, AtomNode* target, int element) {
    if (!scene) return;
    target = standInFor(target);
    const int ringSize = ringSizeSetting(scene);
    if (target && scene->viewStyle != ViewStyle::WireFrame) {
        if (element >= 0) {
            if (ringSize == 0) {
                addLinkedAtom(scene, target, element);
            } else if (EditSettings* settings = editSettings(scene); settings && settings->linkedRings) {
                if (autoHydrogensOn(scene)) target = makeRoomForAddition(scene, target, ElementCode::Carbon, 1);
                buildRingAs(scene, target, ringSize, RingAttach::Link);
            } else {
                if (autoHydrogensOn(scene)) target = makeRoomForAddition(scene, target, ElementCode::Carbon, 1);
                buildRing(scene, target, ringSize);
            }
        }
        if (scene->autoFit) scene->fitFlags = FitFlag::Fit;
        clearRingSize(scene);
        return;
    }
    if (scene->root) return;
    if (ringSize == 0) {
        if (element >= 0) addAtom(scene, nullptr, element, false);
        clearRingSize(scene);
    } else {
        buildRing(scene, nullptr, ringSize);
        scene->fitFlags = FitFlag::Fit;
        clearRingSize(scene);
    }
}
