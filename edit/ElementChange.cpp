#include "edit/ElementChange.h"

#include <algorithm>
#include <vector>

#include "edit/EditModes.h"
#include "geometry/LinkRebuild.h"
#include "geometry/RingConformation.h"
#include "geometry/RingSubstituents.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/ElementCodes.h"
#include "model/Elements.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/Valence.h"

namespace {

constexpr D3DCOLORVALUE PlainTint{0.0f, 0.0f, 0.0f, 1.0f};

bool isChangeableTo(int element) {
    return element == ElementCode::Carbon || element == ElementCode::Nitrogen || element == ElementCode::Oxygen ||
           element == ElementCode::OxoniumOxygen;
}

struct SelectedSearch {
    AtomNode* found = nullptr;
};

void findSelected(AtomNode* node, void* context) {
    auto* search = static_cast<SelectedSearch*>(context);
    if (!search->found && (node->state.atomFlags & NodeFlag::Selected)) search->found = node;
}

void countSelected(AtomNode* node, void* context) {
    if (node->state.atomFlags & NodeFlag::Selected) ++*static_cast<int*>(context);
}

AtomNode* firstSelected(MoleculeScene* scene) {
    SelectedSearch search;
    walkPreOrder(scene->root, findSelected, &search);
    return search.found;
}

bool hasProtonChild(const AtomNode* atom) {
    for (const AtomNode* child : atom->children)
        if (child && child->record.element == ElementCode::Proton) return true;
    return false;
}

struct ElementTemplate {
    AtomRecord record;
    NodeState state;
};

void takeLook(AtomNode* atom, const NodeState& look) {
    atom->state.size = look.size;
    atom->state.material = look.material;
    atom->state.material.Emissive = PlainTint;
}

void applyTemplate(AtomNode* atom, const ElementTemplate& t) {
    AtomRecord& record = atom->record;
    record.element = t.record.element;
    record.minLonePairs = t.record.minLonePairs;
    record.maxLonePairs = t.record.maxLonePairs;
    record.unpairedElectrons = t.record.unpairedElectrons;
    record.lonePairs = t.record.maxLonePairs;
    // The block decides link lengths, so an atom that was s-block (hydrogen) takes the new
    // one with the rest.
    record.orbitalBlock = t.record.orbitalBlock;
    record.electronegativity = t.record.electronegativity;
    // A proton child keeps holding its lone pair.
    record.protonBound = hasProtonChild(atom) ? 1 : 0;
    // The ground state may keep more lone pairs than the links in use allow.
    recountLonePairs(atom);
    // Options of the old element would go on deciding the capacity.
    atom->valenceOptions.clear();
    elementValenceOptions(record.element, atom->valenceOptions);
    // The next frame draws the spheres at the new size.
    takeLook(atom, t.state);
    if (atom->state.ringRole == RingRole::Start) {
        // The Closure stands at the Start's place: its sphere must not outgrow the atom's.
        if (AtomNode* closure = ringClosure(atom)) takeLook(closure, t.state);
    }
}

bool fits(AtomNode* atom, const ElementTemplate& t) {
    // A proton sits on a lone pair of its parent, not on a link; as another element it
    // would overload the parent.
    if (atom->record.element == ElementCode::Proton) return false;
    return maximumValence(t.record) >= bondCount(atom);
}

}  // namespace

namespace {

void changeElements(MoleculeScene* scene, int element, AtomNode* explicitNode) {
    ElementTemplate t;
    elementTemplate(element, t.record, t.state);

    std::vector<AtomNode*> rebuild;
    std::vector<AtomNode*> touchedRings;
    for (;;) {
        AtomNode* atom = explicitNode ? explicitNode : firstSelected(scene);
        if (!atom) break;
        if (atom->record.ringSize != 0) {
            AtomNode* start = ringStart(atom);
            if (start && std::find(touchedRings.begin(), touchedRings.end(), start) == touchedRings.end())
                touchedRings.push_back(start);
        }
        rebuild.push_back(atom);
        if (AtomNode* first = firstChild(atom)) rebuild.push_back(first);
        if (atom->state.ringRole == RingRole::Start) {
            if (AtomNode* closure = ringClosure(atom)) rebuild.push_back(closure);
        }
        atom->state.atomFlags = NodeFlag::Initial;
        atom->state.material.Emissive = PlainTint;
        if (fits(atom, t)) applyTemplate(atom, t);
        if (explicitNode) break;
    }

    for (AtomNode* node : rebuild) {
        // The root has no link to rebuild.
        if (node->parent) rebuildLink(node, node->record.linkOrder, true);
        if (node->state.ringRole == RingRole::Start) {
            if (AtomNode* closure = ringClosure(node)) rebuildLink(closure, closure->record.linkOrder, true);
        }
        if (node->state.ringRole != RingRole::None) placeRingSubstituents(node);
    }
    for (AtomNode* start : touchedRings) ringConformation(start);
    refreshWorld(scene);

    // With an explicit node other atoms may still be selected.
    int selected = 0;
    walkPreOrder(scene->root, countSelected, &selected);
    scene->selectedCount = selected;
}

}  // namespace

void changeElement(MoleculeScene* scene, int element, AtomNode* explicitNode) {
    if (!scene) return;
    if (!explicitNode && scene->editMode != EditMode::Select) return;
    if (!isChangeableTo(element)) return;
    changeElements(scene, element, explicitNode);
}

void changeElementOf(MoleculeScene* scene, AtomNode* node, int element) {
    // A proton binds to a lone pair and the marker atom is no element: neither stands on a link.
    if (!scene || !node || !isElementCode(element) || element == ElementCode::Proton ||
        element == ElementCode::Marker)
        return;
    changeElements(scene, element, node);
}
