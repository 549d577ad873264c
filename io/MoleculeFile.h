// The molecule's own binary file (*.ovx): one 68-byte record per atom, no positions.
// Loading rebuilds the molecule with the ordinary editing operations.
#pragma once

class MoleculeScene;

// Writes the root's record, then the records of every node's children in the pre-order of
// their parents. An empty molecule writes nothing. The file is written beside path and
// renamed over it, so a failed write keeps the old file and sends "onWarning" 6.
void saveMolecule(MoleculeScene* scene, const char* path);

// Opens path through the host resource library and checks the whole file, then builds the
// molecule aside. A path that cannot be opened, a file that does not describe a molecule,
// or one an editing operation refuses leaves the molecule exactly as it was and sends
// "onWarning" 6 alone. Otherwise the old molecule is deleted and the new one takes its
// place, with the events of those operations.
void loadMolecule(MoleculeScene* scene, const char* path);
