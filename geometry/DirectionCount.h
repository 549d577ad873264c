// Number of bond directions an atom leaves for its children: it selects the direction
// template of placement and the scan steps of the optimiser.
#pragma once

class AtomNode;

// A plain integer, possibly 0 or negative; only 1..6 select a template.
int directionCount(AtomNode* atom);
