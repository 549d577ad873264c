#include "geometry/ManipulationModes.h"

#include "geometry/LinkRotation.h"
#include "geometry/WorldUpdate.h"
#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/NodeFlags.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"
#include "model/PointerTracker.h"
#include "model/WarningCodes.h"

namespace {

constexpr double kRadiansPerDegree = 0.017444445;

void findSelectedLink(AtomNode* node, void* context) {
    auto** found = static_cast<AtomNode**>(context);
    if (*found == nullptr && (node->state.linkFlags & NodeFlag::Selected)) *found = node;
}

}  // namespace

void setManipulationMode(MoleculeScene* scene, int mode) {
    if (scene) scene->manipulationMode = mode;
}

void applyRotation(MoleculeScene* scene, const CalQuaternion& q) {
    if (scene == nullptr) return;
    const D3DXQUATERNION turn{q.x, q.y, q.z, q.w};
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &turn);
    D3DXMatrixMultiply(&scene->savedRotation, &scene->savedRotation, &m);
    scene->currentRotation = scene->savedRotation;
}

void turnLinkByDrag(MoleculeScene* scene) {
    if (scene == nullptr || !(scene->manipulationMode & ManipulationMode::TurnLinksBit) || scene->pivot == nullptr)
        return;
    const PointerTracker* tracker = scene->pointer;
    if (tracker == nullptr) return;
    const int a = tracker->dragPixelsX();
    // Back at the press point during a drag the branch returns to its placed turn; a zero
    // offset that is no drag (a press, a move that has not left the press point) turns
    // nothing.
    if (a == 0 && !tracker->isDragging()) return;
    AtomNode* target = nullptr;
    walkPreOrder(scene->root, findSelectedLink, &target);
    if (target == nullptr && scene->pivot->parent) target = scene->pivot;
    if (target == nullptr) return;
    target->state.fixed = 1;
    if (target != scene->pivot) return;
    const int order = target->record.linkOrder;
    if (order == 1 && target->record.ringSize == 0) {
        // From the placed turn every time, so the branch follows the pointer back and forth.
        rotateAboutLink(target, static_cast<float>(a * kRadiansPerDegree), true);
        refreshWorld(scene);
    } else if ((order == 2 || order == 3) && a != 0) {
        notifyHost(scene, "onWarning", "i", Warning::turnRefused(order));
    }
}
