// Changing the order of the link between an atom and its parent.
#pragma once

class AtomNode;
class MoleculeScene;

// The validated change: both ends must have room for it ("onWarning" 0 and nothing
// changes otherwise). An accepted change stores the order (reported as "onLinkChanged"),
// recounts both ends' lone pairs, lays the neighbourhood out again, optimises and
// refreshes the world. Order 4 counts as a single link. The root has no link: nothing.
void setLinkOrder(MoleculeScene* scene, AtomNode* node, int order);

// "changelink": the link of the atom with that index, in select mode, with every highlight
// cleared before and after.
void changeLinkCommand(MoleculeScene* scene, int index, int order);

// The link buttons: order becomes the pending link order, and an order 1..3 is applied at
// once to the first selected link (pre-order), if there is one. Order 0 only clears the
// pending order.
void applyPendingLinkOrder(MoleculeScene* scene, int order);
