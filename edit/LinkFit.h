// Whether a link fits under the valence rules: asked by an addition, a link-order change and
// the hydrogens that make room for either; changes nothing.
#pragma once

class AtomNode;

// Whether parent takes one more atom of element with a link of that order, on both ends.
bool linkFits(AtomNode* parent, int element, int order);
// The lone pairs parent keeps with room for one more bond unit, -1 when it has none: the
// last lone pair stays when it holds a proton and the element may give up all of them.
int lonePairsWithRoom(const AtomNode* parent);
// Whether both ends of node's link to its parent have room for that order.
bool linkOrderFits(AtomNode* node, int order);
// The atom that holds node's link to its parent: a ring's closing node stands for its Start.
AtomNode* linkChildEnd(AtomNode* node);
