// The molecule's own binary file (*.ovx): one 68-byte record per atom, no positions.
// Loading rebuilds the molecule with the ordinary editing operations.
#pragma once

class MoleculeScene;

// Writes the root's record, then the records of every node's children in the pre-order of
// their parents. An empty molecule writes nothing. The file is written beside path and
// renamed over it, so a failed write keeps the old file and sends "onWarning" 6.
void saveMolecule(MoleculeScene* scene, const char* path);

// Opens path through the host resource library (nothing happens when it cannot) and checks
// the whole file first: a file that does not describe a molecule the editing operations
// can rebuild leaves the molecule as it was and sends "onWarning" 6. Otherwise the old
// molecule is deleted and the new one built, with the events of those operations; an
// operation that still refuses ends that branch and sends "onWarning" 6 at the end.
void loadMolecule(MoleculeScene* scene, const char* path);
