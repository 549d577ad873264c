// How large a molecule may grow, the same for the editor, the readers and the loaders, so
// that whatever is built can be saved and loaded back. Every edit runs the structure
// optimiser, whose cost grows steeply with the size, and the tree walks recurse with the
// depth: the bound lies far beyond molecules built by hand and keeps hostile input from
// stalling the plug-in.
#pragma once

class MoleculeScene;

// Nodes of the tree: one per atom and one more per ring (its closing node), that is one
// record each in the molecule file.
inline constexpr int MaxMoleculeNodes = 512;

int moleculeNodeCount(const MoleculeScene* scene);

// Whether that many more nodes fit within the bound; sends nothing.
bool moleculeHasRoom(const MoleculeScene* scene, int moreNodes);
