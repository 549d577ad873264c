// What lies under the pointer: the nearest atom or link. Atoms are discs inscribed in
// their screen squares, links quadrilaterals about the projected segment; among the
// candidates the one nearest to the camera wins. Distances and hit points are measured in
// the host's scene space, after the scene transform, for atoms and links alike.
#pragma once

#include "maths/CalVector.h"

class AtomNode;
class MoleculeScene;

// The nearest atom and the nearest link under (x, y), each with its distance and hit point.
struct PickCandidates {
    AtomNode* atom = nullptr;
    AtomNode* link = nullptr;
    double atomDistance;
    double linkDistance;
    CalVector atomHit;
    CalVector linkHit;
};
PickCandidates pickCandidates(AtomNode* root, float x, float y);

// The node under the pointer at (x, y) and its part (1 the atom, 2 the link to its
// parent), or null with part 0. Where both are found the link wins only when it is
// strictly nearer.
AtomNode* pickAt(MoleculeScene* scene, float x, float y, int& part);

// Post-order over root's tree. A candidate nearer than bestDistance replaces best,
// bestDistance and hitPoint (the atom's centre). Works on this frame's screen rectangles.
void pickAtom(AtomNode* root, float x, float y, AtomNode*& best, double& bestDistance, CalVector& hitPoint);

// The same for the links (best is the link's child atom, hitPoint where the pick ray meets
// the link's plane). Stores every tested link's quadrilateral in its linkQuad.
void pickLink(AtomNode* root, float x, float y, AtomNode*& best, double& bestDistance, CalVector& hitPoint);
