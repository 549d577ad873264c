// How spread out the molecule is around one subtree: what the torsion scans maximise.
#pragma once

class AtomNode;
class MoleculeScene;

// Sum over every node A of anchor's subtree (Closure nodes included) and every node B of
// the whole molecule (Closure nodes excluded) of |A - B|, from the world positions as the
// last world refresh left them.
float spreadScore(MoleculeScene* scene, AtomNode* anchor);
