// Height of the single-link branch hanging on a node, seen from the side of an excluded
// neighbour. Used to decide which side of a link turns.
#pragma once

class AtomNode;

// Recomputes the heights it needs on the way and stores each in state.branchHeight.
// excluded is a neighbour of node (its parent or a child) or null.
int branchHeight(AtomNode* node, AtomNode* excluded);
