/*
 * Keeps the highlight in the node itself: the flags and hoverPart record what is under the
 * pointer, and the material's emissive colour shows it for an atom. Switching one node on leaves
 * others alone, so the node the pointer left needs its own call with on false.
 */
#include "picking/Hover.h"

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/SceneModes.h"
#include "model/TreeWalk.h"

namespace {

constexpr D3DCOLORVALUE kHoverTint{127.0f / 255.0f, 127.0f / 255.0f, 127.0f / 255.0f, 1.0f};
constexpr D3DCOLORVALUE kSelectedTint{127.0f / 255.0f, 102.0f / 255.0f, 0.0f, 1.0f};
constexpr D3DCOLORVALUE kPlainTint{0.0f, 0.0f, 0.0f, 1.0f};

void markForDeletion(AtomNode* node, void*) {
    node->state.atomFlags |= NodeFlag::DeleteMark;
}

void unmarkForDeletion(AtomNode* node, void*) {
    node->state.atomFlags &= ~NodeFlag::DeleteMark;
}

bool inDeleteMode(const AtomNode* node) {
    return node->scene && node->scene->editMode == EditMode::Delete;
}

}  // namespace

void setHover(AtomNode* node, bool on, int part) {
    if (node == nullptr) return;
    NodeState& state = node->state;
    if (!on) {
        state.hoverPart = 0;
        state.atomFlags &= ~NodeFlag::Current;
        state.linkFlags &= ~NodeFlag::Current;
        // Selected is not touched by hovering, so it still tells which tint to put back.
        state.material.Emissive = (state.atomFlags & NodeFlag::Selected) ? kSelectedTint : kPlainTint;
        // The mode is read now, not when the marks were set, so the hover has to go off before the
        // scene leaves delete mode for the branch to be unmarked.
        if (inDeleteMode(node)) walkPreOrder(node, unmarkForDeletion, nullptr);
        return;
    }
    state.hoverPart = part;
    if (part == 1) {
        state.atomFlags |= NodeFlag::Current;
        state.material.Emissive = kHoverTint;
        if (inDeleteMode(node)) walkPreOrder(node, markForDeletion, nullptr);
    } else if (part == 2) {
        state.linkFlags |= NodeFlag::Current;
    }
}
