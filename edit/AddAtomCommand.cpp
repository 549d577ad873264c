#include "edit/AddAtomCommand.h"

#include "edit/AddAtom.h"
#include "edit/EditModes.h"
#include "model/EditSettings.h"
#include "model/Highlights.h"
#include "model/HostNotifications.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/ViewStyles.h"

namespace {

// The add-mode click with nothing under the pointer, which is the case once every
// highlight is cleared: only an empty molecule grows, and "nocycle" follows.
void clickOnEmptySpace(MoleculeScene* scene, int element) {
    if (scene->settings) scene->settings->nothingHovered = 1;
    if (scene->viewStyle < ViewStyle::FirstEditingStyle || scene->viewStyle > ViewStyle::LastEditingStyle) return;
    addToAtom(scene, nullptr, element);
    notifyHost(scene, "nocycle", "i", 0);
}

}  // namespace

void addAtomCommand(MoleculeScene* scene, int target, int element) {
    if (!scene) return;
    const int savedMode = scene->editMode;
    const int savedStyle = scene->viewStyle;
    scene->editMode = EditMode::Add;
    if (scene->viewStyle == ViewStyle::WireFrame) scene->viewStyle = ViewStyle::BallsAndSticks;
    clearHighlights(scene);

    if (target == -1) {
        clickOnEmptySpace(scene, element);
    } else if (AtomNode* found = findByIndex(scene, target)) {
        addToAtom(scene, found, element);
    }

    clearHighlights(scene);
    scene->viewStyle = savedStyle;
    scene->editMode = savedMode;
}
