// The molecule as a SMILES text: every atom in brackets with its hydrogen count and formal
// charge, bond orders as the export writes them, ring closures by digits.
#pragma once
#include <string>

class MoleculeScene;

// "" for an empty molecule. A hydrogen with one single bond to an atom other than hydrogen,
// and no charge, is counted in that atom's brackets; every other hydrogen is an atom of its
// own. Parts that links of no order leave apart are joined by dots.
std::string smilesText(MoleculeScene* scene);
