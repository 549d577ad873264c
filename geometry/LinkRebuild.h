// Storing a link's order and reporting it to the host.
#pragma once

class AtomNode;

// Nothing happens when the order is already stored and force is false. Otherwise the
// order is stored and, for an atom that belongs to a scene, the scene is renumbered and
// "onLinkChanged" is sent with the atom's index and the order.
void rebuildLink(AtomNode* atom, int order, bool force);
