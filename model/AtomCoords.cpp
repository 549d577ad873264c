#include "model/AtomCoords.h"

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"

namespace {

struct IndexProbe {
    int index;
    AtomNode* node = nullptr;
};

void matchIndex(AtomNode* node, void* context) {
    auto* probe = static_cast<IndexProbe*>(context);
    if (!probe->node && node->state.index == probe->index) probe->node = node;
}

}  // namespace

void reportAtomCoords(MoleculeScene* scene, int index) {
    if (scene == nullptr || index < 0) return;
    // Looked up without findByIndex on purpose: its Current mark would make the atom the
    // target of the next click, wherever the pointer is.
    renumber(scene);
    IndexProbe probe{index};
    walkPreOrder(scene->root, matchIndex, &probe);
    if (probe.node == nullptr) return;
    const RECT& r = probe.node->state.screenRect;
    const int x = r.left + (r.right - r.left) / 2;
    const int y = r.top + (r.bottom - r.top) / 2;
    notifyHost(scene, "returnAtomCoords", "ff", static_cast<double>(x), static_cast<double>(y));
}
