#include "edit/ScratchScene.h"

#include "edit/Deletion.h"
#include "model/AtomNode.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"

namespace {

void moveToScene(AtomNode* node, void* scene) { node->scene = static_cast<MoleculeScene*>(scene); }

}  // namespace

ScratchScene::ScratchScene(MoleculeScene* target)
    : target_(target), scratch_(std::make_unique<MoleculeScene>(target->pointer)) {
    MoleculeScene& s = *scratch_;
    // What the editing operations read of the scene: the view decides link lengths and
    // cloud copies (the drawing side is shared, so the built atoms keep theirs on commit),
    // the mode how deletions and link changes behave.
    s.graphics = target->graphics;
    s.viewStyle = target->viewStyle;
    s.crossClouds = target->crossClouds;
    s.editMode = target->editMode;
    s.labelFlags = target->labelFlags;
    s.manipulationMode = target->manipulationMode;
    s.frozen = target->frozen;
    s.loading = target->loading;
    s.eventLog = &events_;
}

ScratchScene::~ScratchScene() = default;

void ScratchScene::commit() {
    MoleculeScene& s = *scratch_;
    if (target_->root) deleteAtom(target_, target_->root);
    target_->root = s.root;
    s.root = nullptr;
    s.hovered = nullptr;
    s.pivot = nullptr;
    walkPreOrder(target_->root, moveToScene, target_);
    target_->selectedCount = s.selectedCount;
    s.selectedCount = 0;
    renumber(target_);
    sendKeptEvents(target_, events_);
}
