// Hydrogens as the valence wants them: "addhydrogens", "removehydrogens" and the automatic
// hydrogens that keep the atoms an edit touches saturated.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

class AtomNode;
class MoleculeScene;

// Fills the free valence of atom (null: of every atom) with hydrogens through the ordinary
// additions, with one optimiser pass after the last. An atom takes as many as its usual
// valence at its formal charge leaves room for (the smallest that holds its links), within
// what the valence rules accept; an element without usual valences takes its own valence.
// Protons and the marker atom take none. Returns how many were added.
int addHydrogens(MoleculeScene* scene, AtomNode* atom);

// Deletes the plain hydrogens of atom (null: of every atom) with one optimiser pass after
// the last. Returns how many went.
int removeHydrogens(MoleculeScene* scene, AtomNode* atom);

// What an edit did to the links: each node's element, charge and links before it. The atoms
// whose links changed then get exactly the hydrogens their valence wants.
class LinkSignature {
public:
    void take(MoleculeScene* scene);
    // The atoms of scene whose element, charge or links differ from the signature taken.
    std::vector<AtomNode*> changedAtoms(MoleculeScene* scene) const;

private:
    std::unordered_map<const AtomNode*, std::vector<long>> nodes_;
};

// Extra plain hydrogens of each atom removed, missing ones added, one optimiser pass.
void saturateAtoms(MoleculeScene* scene, const std::vector<AtomNode*>& atoms);
