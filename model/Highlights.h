// Removing every hover and selection highlight from the molecule.
#pragma once

class MoleculeScene;

// Selected and Current leave both flag words of every atom, every emissive tint becomes
// (0, 0, 0, 1) and the selected count 0.
void clearHighlights(MoleculeScene* scene);
