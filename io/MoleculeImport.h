// "setsmiles" and "loadmol": a molecule from the field's exchange formats replaces the
// molecule, whole or not at all.
#pragma once
#include <string>

class MoleculeScene;

// Read, Kekulise, plan and build (StructureBuilder). A text that cannot be read or a
// structure the model cannot hold leaves the molecule as it was and sends "onWarning" 6
// and "onImportError" with the first problem in words. True when the molecule was replaced.
bool importSmiles(MoleculeScene* scene, const std::string& smiles);
bool importMolfileText(MoleculeScene* scene, const std::string& text);

// The file at path, read whole through the host's resource library, then as above.
bool importMolfile(MoleculeScene* scene, const char* path);

// The open dialog of "loadmol": "MDL Molfile(*.mol;*.sdf)", title "Import molecule".
bool askMolfileOpenPath(std::string& path);
