// Link lengths from the two atoms' sizes and orbital blocks.
#pragma once

class AtomNode;

// X·size(a) + Y·size(b), (X, Y) chosen by the two orbital blocks.
double blockTerm(const AtomNode* a, const AtomNode* b);
// blockTerm(child, parent) + both sizes. Child first, parent second.
double linkLength(const AtomNode* child, const AtomNode* parent);
// The length placement gives a link: the larger of the two sizes while the scene shows
// the full model (view style 4), linkLength otherwise.
double placedLinkLength(const AtomNode* child, const AtomNode* parent);

// The length in ångström that the length labels show for a link between atoms of these
// sizes: shorter on a ring and for double and triple links.
double labelLinkLength(double sizeA, double sizeB, bool onRing, int order);
