// Reading a SMILES text into a molecule graph.
#pragma once
#include <string>

#include "io/MoleculeGraph.h"

// Longest text read; a longer one is refused before it is looked at.
inline constexpr std::size_t MaxSmilesLength = 20000;

// The organic subset and bracket atoms, charges, hydrogen counts, branches, ring closures
// (digits and %nn), aromatic atoms (left aromatic; Kekulisation comes later) and the marks
// '/' and '\' (kept on their bonds). Isotopes, chirality (@) and atom classes are read and
// dropped. Text after the first blank is a title and ignored. A dot starts a part of its own:
// the graph then has several. False, with problem naming the first fault in words, for text
// that is not SMILES.
bool readSmiles(const std::string& text, MoleculeGraph& graph, std::string& problem);
