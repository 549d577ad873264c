// Building a ring of carbons in one step, on an atom or as a new molecule.
#pragma once

#include "d3d8/d3d8.h"

class AtomNode;
class MoleculeScene;

// Builds a ring of n carbons on target (or as the root when target is null), laid out and
// bent into its conformation, and returns its Start. A target on a ring gets the new ring
// fused along its link to the next ring atom. Returns null when nothing was built: the
// target's ring is already fused ("onWarning" 1), the target takes no further link, or
// n is 1, 2 or above 6. n of 0 or less builds only the Start.
AtomNode* buildRing(MoleculeScene* scene, AtomNode* target, int n, IDirect3DDevice8* device);

// The same, except that a ring atom as target gets the new ring bonded to it by a link of
// its own, the way a ring carries a substituent, instead of fused; a fused target ring
// takes it too. On any other target it builds what buildRing builds.
AtomNode* buildLinkedRing(MoleculeScene* scene, AtomNode* target, int n, IDirect3DDevice8* device);

// The same as buildRing, except that the target's ring is fused onto even when it is fused
// already (ring systems of three and more rings read from files). The caller sees that the
// shared link's far atom holds no partner yet.
AtomNode* buildFusedRing(MoleculeScene* scene, AtomNode* target, int n, IDirect3DDevice8* device);

// True when atom lies on a ring that is already fused to another ring.
bool ringIsFused(AtomNode* atom);
