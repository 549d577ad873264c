#include "model/AddAtomCommand.h"

#include "model/AddAtom.h"
#include "model/Highlights.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"
#include "model/EditSettings.h"

namespace {

constexpr int AddMode = 1;
constexpr int WireFrame = 1;
constexpr int BallsAndSticks = 2;

// The add-mode click with nothing under the pointer, which is the case once every
// highlight is cleared: only an empty molecule grows, and "nocycle" follows.
void clickOnEmptySpace(MoleculeScene* scene, int element, IDirect3DDevice8* device) {
    if (scene->settings) scene->settings->nothingHovered = 1;
    if (scene->viewStyle < 2 || scene->viewStyle > 7) return;
    addToAtom(scene, nullptr, element, device);
    notifyHost(scene, "nocycle", "i", 0);
}

}  // namespace

void addAtomCommand(MoleculeScene* scene, int target, int element, IDirect3DDevice8* device) {
    if (!scene) return;
    const int savedMode = scene->editMode;
    const int savedStyle = scene->viewStyle;
    scene->editMode = AddMode;
    if (scene->viewStyle == WireFrame) scene->viewStyle = BallsAndSticks;
    clearHighlights(scene);

    if (target == -1) {
        clickOnEmptySpace(scene, element, device);
    } else if (AtomNode* found = findByIndex(scene, target)) {
        addToAtom(scene, found, element, device);
    }

    clearHighlights(scene);
    scene->viewStyle = savedStyle;
    scene->editMode = savedMode;
}
