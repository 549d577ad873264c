// A molecule as the exchange formats describe it: atoms and bonds, before it is fitted
// into the tree the model holds.
#pragma once
#include <string>
#include <vector>

struct GraphAtom {
    std::string symbol;  // as written, "C", "Cl", lower-case first letter when aromatic
    int charge = 0;
    int hydrogens = 0;   // attached hydrogens not written as atoms of their own
    bool aromatic = false;
    int number = 0;      // how the input numbers the atom, from 1; 0: its index + 1
    double x = 0, y = 0, z = 0;  // a molfile's coordinates
};

struct GraphBond {
    int a = 0, b = 0;  // atom indices from 0
    int order = 1;     // 1..3; aromatic bonds are 1 until kekulised
    bool aromatic = false;
    char mark = 0;           // a SMILES '/' or '\\' as read going from a to b; 0: none
    bool eitherSide = false; // a molfile's double bond drawn as either cis or trans
};

struct MoleculeGraph {
    std::vector<GraphAtom> atoms;
    std::vector<GraphBond> bonds;
    bool placed = false;  // the atoms carry coordinates that fix each double bond's sides
};

// The element symbol with its first letter upper-case ("c" gives "C", "se" gives "Se").
std::string elementOf(const GraphAtom& atom);

// The usual valences of an element at a charge, smallest first, for the elements whose
// hydrogens formats leave unwritten; empty for the others.
std::vector<int> usualValences(const std::string& element, int charge);

// Hydrogens an atom with this sum of bond orders carries when the format leaves them
// unwritten: the smallest usual valence that holds the bonds, minus them. An aromatic atom
// with room left gives one unit of it to the ring's double bonds.
int impliedHydrogens(const std::string& element, int charge, int bondUnits, bool aromatic);

// Sum of the atom's bond orders (aromatic bonds 1).
int bondUnits(const MoleculeGraph& graph, int atom);
