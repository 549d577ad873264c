// A molecule graph fitted into the tree the model holds: element codes and charges, the
// rings the ring builder makes, and the order of the additions, all checked before the
// molecule is touched.
#pragma once
#include <string>
#include <vector>

#include "io/MoleculeGraph.h"

struct PlannedAtom {
    int code = 0;
    int charge = 0;      // the atom's charge field; the code may stand for more (FormalCharge)
    std::string name;    // how a problem names it: "atom 3 (N)", "a hydrogen of atom 3"
};

struct PlannedRing {
    int target = -1;          // atom the ring is built on; -1: the ring is the root
    bool fused = false;       // built on a ring atom: chain[0] and chain.back() are already there
    bool linked = false;      // built on a ring atom of another system, bonded to it by a link
    bool ofMany = false;      // in a system of three or more rings: may fuse onto a fused ring
    bool flat = false;        // of such a system, and every atom of it flat (sp2 or a lone pair)
    int entryOrder = 1;       // order of the link target - chain[0] (not fused)
    std::vector<int> chain;   // atoms in ring order from the Start
    std::vector<int> orders;  // orders[k - 1]: link k, chain[k - 1] - chain[k]; the last closes
};

struct PlanStep {
    enum class Kind { Atom, Ring };
    Kind kind = Kind::Atom;
    int atom = -1;    // Atom: the atom added
    int parent = -1;  // Atom: its parent; -1 for the root
    int order = 1;    // Atom: the link's order
    int ring = -1;    // Ring: index into rings
};

// An open-chain double link a=b and the sides its substituents x (on a) and y (on b) take.
struct PlannedDoubleLink {
    int a = -1, b = -1, x = -1, y = -1;
    bool trans = true;
};

struct StructurePlan {
    std::vector<PlannedAtom> atoms;  // the graph's atoms, then their hydrogens
    std::vector<PlannedRing> rings;
    std::vector<PlanStep> steps;     // in building order; a ring's atoms come with it
    std::vector<PlannedDoubleLink> doubleLinks;  // built as the input has them (DoubleLinkSides)
};

// Plans the whole structure from a Kekulised graph. False, with problem naming the first
// thing the model cannot hold in words, for: an element outside the table, a charge or
// valence the table refuses, a ring of fewer than 3 or more than 6 atoms, a bridged or spiro
// system, more than two rings in one system, a molecule beyond the loaders' size. A ring
// bonded directly to an atom of another ring system is built on it by a link.
bool planStructure(const MoleculeGraph& graph, StructurePlan& plan, std::string& problem);
