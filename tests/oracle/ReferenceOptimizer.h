// The torsion optimiser and world refresh as first written: one full world refresh and one
// full double sum per scan step. Kept unchanged as the oracle that the fast pass must
// match bit for bit, and as the baseline of bench_optimizer.
#pragma once

class AtomNode;
class MoleculeScene;

namespace reference {

void optimizeStructure(MoleculeScene* scene, bool forgetFixed);
void refreshWorld(MoleculeScene* scene);
float spreadScore(MoleculeScene* scene, AtomNode* anchor);

}  // namespace reference
