// Turning aromatic bonds into alternating single and double bonds.
#pragma once
#include <string>

#include "io/MoleculeGraph.h"

// Every aromatic bond becomes single or double so that each aromatic atom that still lacks
// one bond unit (pyridine's nitrogen, benzene's carbons) gets exactly one double bond, and
// the others (pyrrole's [nH], furan's oxygen) none. Clears the aromatic marks. False, with
// problem in words, when no such pattern exists.
bool kekulise(MoleculeGraph& graph, std::string& problem);
