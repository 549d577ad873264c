// Bending a ring into the shape its double and triple links allow: the envelope of a
// five-ring, the chair of a six-ring, or flat.
#pragma once

#include "maths/CalVector.h"

class AtomNode;

// The conformation key of the ring that starts at start, from the positions of its links
// of order above 1 (link k is held by the k-th node after the Start). Five-rings: the ring
// atom that lies opposite or outside those links (0 = Start), -10 when that atom keeps a
// lone pair, -1 for other patterns. Six-rings: -10 for three alternating multiple links,
// -1 otherwise. Other sizes: -1.
int doubleLinkPattern(AtomNode* start);

// Re-lays the links of the ring that starts at start from its conformation key.
// Three- and four-rings keep their polygon.
void ringConformation(AtomNode* start);

// Re-lays the ring that starts at start as a flat regular polygon in the Start's frame, the
// shape of the rings of a flat (aromatic) system of several fused rings.
void flattenRing(AtomNode* start);

// The ring that starts at start turned into its mirror image through each atom's ring plane,
// as the mirrored chair mirrors the chair.
void mirrorRing(AtomNode* start);

// Lays atom's link along direction with the placed link length, its frame turned onto it.
void setRingLink(AtomNode* atom, CalVector direction);
