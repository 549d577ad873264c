// The torsion optimiser: turns branches about their single links in fixed steps and
// keeps the turns under which the atoms lie farthest apart. Double and triple links get
// a computed twist instead; hand-turned links are left alone.
#pragma once

#include "geometry/ScanRecord.h"
#include "maths/CalQuaternion.h"

class AtomNode;
class MoleculeScene;

// The whole pass, followed by a world refresh. forgetFixed clears every hand-turned mark
// first ("optimize"). Nothing happens without a root or while a molecule is loading.
void optimizeStructure(MoleculeScene* scene, bool forgetFixed);

// The pass over node's subtree; best is shared by the whole pass.
void optimizeNode(MoleculeScene* scene, AtomNode* node, ScanRecord& best);

// Turns each of node's children from index start on through a full circle on its own,
// and writes the rotations of all children at the best moment into rotations (one entry
// per child). Stops at the first child without children.
void scanSiblings(MoleculeScene* scene, AtomNode* node, AtomNode* first, int start, CalQuaternion* rotations,
                  ScanRecord& record);
