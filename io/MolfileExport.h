// Export of the molecule as an MDL Molfile (V2000), the connection table other chemistry
// programs read: one entry per atom, one per bond, coordinates in ångström.
#pragma once
#include <string>

class MoleculeScene;

// The whole file. Nodes that stand for atoms already there (a Closure, and the Start and
// Last of a ring fused onto another ring) are merged into those atoms, and a link they
// repeat is written once. Formal charges come from the charge field, the code (8, 42, 43)
// and the protons an atom holds; bond lengths are those of the length labels, along the
// drawn directions, with every ring closed. False, with text unchanged, for an empty molecule or one beyond
// the format's 999 atoms or bonds.
bool molfileText(MoleculeScene* scene, const std::string& title, std::string& text);

// Writes molfileText to path (beside it first, then renamed over it). An empty molecule
// writes nothing; a failure keeps any old file and sends "onWarning" 6.
void exportMolfile(MoleculeScene* scene, const char* path);
