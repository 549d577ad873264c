// Whether the optimiser may turn an atom about its incoming link.
#pragma once

class AtomNode;

// Not the marker atom (41), not turned by hand, not on a ring, and at most single-linked.
bool isTurnable(const AtomNode* atom);
