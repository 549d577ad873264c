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
