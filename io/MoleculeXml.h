// The molecule described in XML ("setxml", "loadxml"): nested "atom" elements give the
// tree, built with the ordinary editing operations.
#pragma once

class MoleculeScene;

// Replaces the molecule by the one the text describes. Element names and attribute
// values are lower-cased here, attribute names are taken as written. The molecule is built
// aside first: a reader error, or a text describing more than the molecule's bound, leaves
// the molecule as it was and sends "onWarning" 6. Gives true.
bool readMoleculeXml(MoleculeScene* scene, const char* text);

// The text of a resource in the resource folder, read whole, through readMoleculeXml.
// False, with the molecule unchanged and "onWarning" 6, when the name is absolute or
// climbs out with "..", or the resource cannot be opened or is empty.
bool loadMoleculeXml(MoleculeScene* scene, const char* resourceName);
