// The molecule described in XML ("setxml", "loadxml"): nested "atom" elements give the
// tree, built with the ordinary editing operations.
#pragma once

class MoleculeScene;

// Replaces the molecule by the one the text describes. Element names and attribute
// values are lower-cased here, attribute names are taken as written. A reader error ends
// the reading; what was built until then stays. Gives true.
bool readMoleculeXml(MoleculeScene* scene, const char* text);

// The text of a host resource, read whole, through readMoleculeXml. False, with the
// molecule unchanged, when the resource cannot be opened or is empty.
bool loadMoleculeXml(MoleculeScene* scene, const char* resourceName);
