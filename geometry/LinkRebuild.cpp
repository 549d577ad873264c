/*
 * The order is stored before the scene is looked up, so an atom outside a scene still keeps it,
 * and renumbering precedes the notification so that the host gets the current index.
 */
#include "geometry/LinkRebuild.h"

#include "model/AtomNode.h"
#include "model/TreeWalk.h"
#include "model/HostNotifications.h"

void rebuildLink(AtomNode* atom, int order, bool force) {
    if (!atom) return;
    if (order == atom->record.linkOrder && !force) return;
    atom->record.linkOrder = order;
    MoleculeScene* scene = atom->scene;
    if (!scene) return;
    renumber(scene);
    notifyHost(scene, "onLinkChanged", "ii", atom->state.index, order);
}
