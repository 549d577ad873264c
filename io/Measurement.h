// Distances, angles and dihedrals between atoms, on the coordinates the molfile export
// writes, so that another program measuring the exported file finds the same values.
#pragma once
#include <string>
#include <vector>

class MoleculeScene;

// indices: 2, 3 or 4 node indices. The distance in ångström, the angle at the middle atom
// or the dihedral about the middle link in degrees (signed, -180..180). False with the
// problem in words (an index that names no atom, an atom given twice, the wrong count).
bool measureAtoms(MoleculeScene* scene, const std::vector<int>& indices, double& value, std::string& problem);
