#include "edit/EditModes.h"

#include "edit/AddAtom.h"
#include "edit/Deletion.h"
#include "edit/Selection.h"
#include "geometry/ManipulationModes.h"
#include "model/AtomNode.h"
#include "model/EditSettings.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"
#include "picking/Hover.h"

namespace {

void noteCurrent(AtomNode* node, void* context) {
    if ((node->state.atomFlags | node->state.linkFlags) & NodeFlag::Current) *static_cast<AtomNode**>(context) = node;
}

// Balls and sticks up to the full model: the wire frame and the cloud styles take no clicks.
bool takesClicks(int viewStyle) {
    return viewStyle >= ViewStyle::FirstEditingStyle && viewStyle <= ViewStyle::LastEditingStyle;
}

}  // namespace

AtomNode* nodeUnderPointer(MoleculeScene* scene) {
    AtomNode* last = nullptr;
    if (scene == nullptr) return nullptr;
    walkPreOrder(scene->root, noteCurrent, &last);
    // Selecting a link, or clearing every highlight, takes Current off what still lies under
    // the resting pointer; the frame's hover does not give it back until the pointer leaves.
    // Without this a second click there would hit nothing.
    AtomNode* hovered = scene->hovered;
    if (last == nullptr && hovered && hovered->state.hoverPart != 0 && !scene->frozen) {
        setHover(hovered, true, hovered->state.hoverPart);
        last = hovered;
    }
    return last;
}

void editClick(MoleculeScene* scene, int element) {
    if (scene == nullptr) return;
    AtomNode* node = nodeUnderPointer(scene);
    if (scene->settings) scene->settings->nothingHovered = node ? 0 : 1;
    if (!takesClicks(scene->viewStyle)) return;
    switch (scene->editMode) {
        case EditMode::Select:
            if (node == nullptr) break;
            selectClick(scene, node);
            if (scene->manipulationMode & ManipulationMode::TurnLinksBit) scene->pivot = node;
            break;
        case EditMode::Add:
            addToAtom(scene, node, element);
            notifyHost(scene, "nocycle", "i", 0);
            break;
        case EditMode::Delete:
            if (node) deleteClick(scene, node);
            break;
        default:
            break;
    }
}
