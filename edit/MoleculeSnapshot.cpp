#include "edit/MoleculeSnapshot.h"

#include <cstring>
#include <utility>

#include "edit/AddAtom.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeState.h"
#include "model/SceneGraphics.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"

namespace {

// Float fields compare by their bits: exactness is the point, and a NaN must equal itself.
template <typename T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool sameColour(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b) { return sameBits(a, b); }

// Drawing sets the diffuse alpha and the power of every atom it draws: neither is the molecule's.
bool sameMaterial(const D3DMATERIAL8& a, const D3DMATERIAL8& b) {
    return sameBits(a.Diffuse.r, b.Diffuse.r) && sameBits(a.Diffuse.g, b.Diffuse.g) &&
           sameBits(a.Diffuse.b, b.Diffuse.b) && sameColour(a.Ambient, b.Ambient) && sameColour(a.Specular, b.Specular);
}

// The hand-turn mark alone is no step: a refused turn of a double link sets it and shows
// nothing. It comes back with the snapshot all the same.
bool sameNode(const MoleculeSnapshot::Node& a, const MoleculeSnapshot::Node& b) {
    if (a.present != b.present) return false;
    if (!a.present) return true;
    return sameBits(a.record, b.record) && sameMaterial(a.material, b.material) && sameBits(a.size, b.size) &&
           sameBits(a.localOffset, b.localOffset) && sameBits(a.worldPosition, b.worldPosition) &&
           sameBits(a.localRotation, b.localRotation) && sameBits(a.baseRotation, b.baseRotation) &&
           sameBits(a.worldRotation, b.worldRotation) && a.childSlots == b.childSlots &&
           a.fusedPartner == b.fusedPartner && a.nameLabel == b.nameLabel && a.chargeLabel == b.chargeLabel &&
           a.lengthLabel == b.lengthLabel && a.ringRole == b.ringRole && a.valenceOptions == b.valenceOptions &&
           a.flipped == b.flipped && a.linkedRing == b.linkedRing;
}

// Pre-order over every child slot, empty ones included. Without recursion, as a chain
// may be long.
template <typename Visit>
void walkSlots(AtomNode* root, Visit&& visit) {
    if (root == nullptr) return;
    std::vector<AtomNode*> pending{root};
    while (!pending.empty()) {
        AtomNode* node = pending.back();
        pending.pop_back();
        visit(node);
        if (node == nullptr) continue;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(*it);
    }
}

void recolour(AtomNode* atom, void* scene) {
    auto* s = static_cast<MoleculeScene*>(scene);
    if (atom->parent && s->graphics) s->graphics->colourClouds(s, atom);
}

}  // namespace

MoleculeSnapshot MoleculeSnapshot::take(const MoleculeScene& scene) {
    MoleculeSnapshot snapshot;
    snapshot.viewStyle_ = scene.viewStyle;
    snapshot.zoom_ = scene.zoom;
    snapshot.pan_ = scene.pan;
    snapshot.fitFlags_ = scene.fitFlags;
    std::vector<std::pair<const AtomNode*, std::size_t>> partners;
    std::vector<std::pair<const AtomNode*, std::int32_t>> positions;
    walkSlots(scene.root, [&](AtomNode* atom) {
        Node node{};
        if (atom != nullptr) {
            const NodeState& state = atom->state;
            node.record = atom->record;
            node.material = state.material;
            node.size = state.size;
            node.localOffset = state.localOffset;
            node.worldPosition = state.worldPosition;
            node.localRotation = state.localRotation;
            node.baseRotation = state.baseRotation;
            node.worldRotation = state.worldRotation;
            node.screenRect = state.screenRect;
            node.branchHeight = state.branchHeight;
            node.childSlots = static_cast<std::int32_t>(atom->children.size());
            node.fusedPartner = -1;
            node.nameLabel = atom->nameLabel;
            node.chargeLabel = atom->chargeLabel;
            node.lengthLabel = atom->lengthLabel;
            node.ringRole = state.ringRole;
            node.valenceOptions = static_cast<std::uint8_t>(atom->valenceOptions.size());
            node.fixed = state.fixed;
            node.flipped = atom->flipped;
            node.linkedRing = atom->linkedRing;
            node.present = 1;
            snapshot.valenceOptions_.insert(snapshot.valenceOptions_.end(), atom->valenceOptions.begin(),
                                            atom->valenceOptions.end());
            positions.emplace_back(atom, static_cast<std::int32_t>(snapshot.nodes_.size()));
            if (atom->fusedPartner) partners.emplace_back(atom->fusedPartner, snapshot.nodes_.size());
        }
        snapshot.nodes_.push_back(node);
    });
    // A partner outside the tree cannot come back, so it is kept as none.
    for (const auto& [partner, at] : partners)
        for (const auto& [atom, position] : positions)
            if (atom == partner) snapshot.nodes_[at].fusedPartner = position;
    // Kept for long in the history: no spare room.
    snapshot.nodes_.shrink_to_fit();
    snapshot.valenceOptions_.shrink_to_fit();
    return snapshot;
}

void MoleculeSnapshot::restore(MoleculeScene& scene) const {
    // Nothing may point into the molecule that goes.
    scene.hovered = nullptr;
    scene.pivot = nullptr;
    foundNode = nullptr;
    delete scene.root;
    scene.root = nullptr;
    scene.selectedCount = 0;

    std::vector<AtomNode*> made(nodes_.size(), nullptr);
    // Parents still waiting for child slots, with how many they wait for.
    std::vector<std::pair<AtomNode*, std::int32_t>> open;
    std::size_t option = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const Node& node = nodes_[i];
        while (!open.empty() && open.back().second == 0) open.pop_back();
        AtomNode* parent = open.empty() ? nullptr : open.back().first;
        if (!open.empty()) --open.back().second;
        if (!node.present) {
            if (parent) parent->children.push_back(nullptr);
            continue;
        }
        NodeState state;
        state.material = node.material;
        state.material.Emissive.r = state.material.Emissive.g = state.material.Emissive.b = 0.0f;
        state.size = node.size;
        state.localOffset = node.localOffset;
        state.worldPosition = node.worldPosition;
        state.localRotation = node.localRotation;
        state.baseRotation = node.baseRotation;
        state.worldRotation = node.worldRotation;
        state.screenRect = node.screenRect;
        state.branchHeight = node.branchHeight;
        state.ringRole = node.ringRole;
        state.fixed = node.fixed;
        AtomNode* atom = createNode(&scene, parent, node.record, state);
        atom->nameLabel = node.nameLabel;
        atom->chargeLabel = node.chargeLabel;
        atom->lengthLabel = node.lengthLabel;
        atom->flipped = node.flipped;
        atom->linkedRing = node.linkedRing;
        atom->valenceOptions.assign(valenceOptions_.begin() + static_cast<std::ptrdiff_t>(option),
                                    valenceOptions_.begin() + static_cast<std::ptrdiff_t>(option + node.valenceOptions));
        option += node.valenceOptions;
        atom->children.reserve(static_cast<std::size_t>(node.childSlots));
        // Owed only: the frame that draws the atom makes its sphere and copies.
        if (scene.graphics) scene.graphics->selectClouds(atom);
        made[i] = atom;
        if (node.childSlots > 0) open.emplace_back(atom, node.childSlots);
    }
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (made[i] && nodes_[i].fusedPartner >= 0) made[i]->fusedPartner = made[nodes_[i].fusedPartner];
    renumber(&scene);
    scene.zoom = zoom_;
    scene.pan = pan_;
    scene.fitFlags = fitFlags_;

    // Link lengths and effect kinds follow the view style; fresh cloud copies need the
    // colours the style gives them.
    if (viewStyle_ != scene.viewStyle) {
        if (scene.graphics) scene.graphics->setViewStyle(&scene, scene.viewStyle);
    } else if (scene.viewStyle & ViewStyle::CloudBits) {
        walkPreOrder(scene.root, recolour, &scene);
    }
}

bool MoleculeSnapshot::sameMolecule(const MoleculeSnapshot& other) const {
    if (nodes_.size() != other.nodes_.size() || valenceOptions_ != other.valenceOptions_) return false;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (!sameNode(nodes_[i], other.nodes_[i])) return false;
    return true;
}

std::size_t MoleculeSnapshot::bytes() const {
    return sizeof(MoleculeSnapshot) + nodes_.capacity() * sizeof(Node) +
           valenceOptions_.capacity() * sizeof(ValenceOption);
}
