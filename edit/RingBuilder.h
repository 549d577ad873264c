// Building a ring of carbons in one step, on an atom or as a new molecule.
#pragma once

class AtomNode;
class MoleculeScene;

// Builds a ring of n carbons on target (or as the root when target is null), laid out and
// bent into its conformation, and returns its Start. A target on a ring gets the new ring
// fused along its link to the next ring atom. Returns null when nothing was built: the
// target's ring is already fused ("onWarning" 1), the target takes no further link, or
// n is 1, 2 or above 6. n of 0 or less builds only the Start.
AtomNode* buildRing(MoleculeScene* scene, AtomNode* target, int n);

// How a ring is built on a ring atom beyond buildRing's one way.
enum class RingAttach {
    Fuse,       // as buildRing
    Link,       // bonded to it by a link of its own, as a ring atom carries a substituent
    FuseAgain,  // fused even when the target's ring is fused already (systems of three and
                // more rings read from files; the caller sees that the shared link's far atom
                // holds no partner yet)
};

// buildRing attached as asked, and of 3 to 8 atoms: seven- and eight-rings are laid out as
// flat regular polygons. On a target off any ring every way builds what buildRing builds.
AtomNode* buildRingAs(MoleculeScene* scene, AtomNode* target, int n, RingAttach attach);

// True when atom lies on a ring that is already fused to another ring.
bool ringIsFused(AtomNode* atom);
