// Several parts in one input (a salt, a hydrate, a solvent): the tree holds one molecule.
#pragma once
#include <string>

#include "io/MoleculeGraph.h"

// Keeps the part with the most atoms that are not hydrogens (the first of equals), its atoms
// numbered as the input numbered them, and names in words the parts it dropped, e.g.
// "built the largest of 3 parts; left out Na+ (atom 12), Cl- (atom 13)". A graph of one part
// is left alone and leftOut cleared: false. True when parts were dropped.
bool keepLargestPart(MoleculeGraph& graph, std::string& leftOut);
