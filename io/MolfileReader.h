// Reading an MDL molfile (V2000 or V3000; of an SD file the first record) into a molecule
// graph, with the atoms' coordinates.
#pragma once
#include <string>

#include "io/MoleculeGraph.h"

// Largest text read: of an SD file, the largest first record (the rest is never read).
inline constexpr std::size_t MaxMolfileSize = 1 << 20;

// Atoms with their charges (the atom block's charge column, overridden by "M  CHG" lines
// in V2000, CHG= in V3000), bonds of orders 1 to 3 and aromatic bonds (type 4). Hydrogens
// the file leaves unwritten are those of the usual valences. A double bond drawn as either
// cis or trans (stereo 3, CFG=2) is marked so. Isotopes, the other stereo marks and other
// properties are read and dropped. False, with problem in words, for a text that is
// not a molfile: wrong counts, truncated blocks, bad numbers, atoms out of range.
bool readMolfile(const std::string& text, MoleculeGraph& graph, std::string& problem);
