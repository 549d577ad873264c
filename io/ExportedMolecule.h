// The molecule as the exchange formats see it: one entry per atom (the nodes that stand for
// atoms already there merged into those), one per bond, formal charges and coordinates in
// ångström. The molfile export writes it; the measurements, the SMILES writer and the
// hydrogen counts read the same numbers.
#pragma once
#include <vector>

class AtomNode;
class MoleculeScene;

struct ExportedAtom {
    const char* symbol;
    int charge;    // formal: the charge field, the code's own, one per proton held
    int valence;   // the molfile's valence column: 0 unwritten, 15 no bonds
    int bondUnits; // bond orders summed, protons left out
    int protons;   // protons held on lone pairs
    double x, y, z;
    const AtomNode* node;  // the node that is this atom
};

struct ExportedBond {
    int first, second, order;  // atom numbers from 1; order 1..3
    double length;             // what the length label shows, ångström
};

struct ExportedMolecule {
    std::vector<ExportedAtom> atoms;  // in pre-order of their nodes
    std::vector<ExportedBond> bonds;
    // For each node index (pre-order), the number from 1 of the atom it is or stands for.
    std::vector<int> nodeAtoms;
};

// False, with out empty, for an empty molecule. Without coordinates the world is not
// refreshed and x, y, z stay 0, which is all the charge and bond counts need.
bool exportMolecule(MoleculeScene* scene, ExportedMolecule& out, bool withCoordinates);

// The formal charge of each node's atom, by node index (pre-order); a node that stands for
// another atom (a ring's closing node) has that atom's. Empty for an empty molecule.
std::vector<int> formalChargesByNode(MoleculeScene* scene);
