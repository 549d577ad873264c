// Turning selected atoms into carbon, nitrogen or one of the two oxygens.
#pragma once

class AtomNode;
class MoleculeScene;

// "uselect": element must be 5, 6, 7 or 43, anything else does nothing. Without
// explicitNode the scene must be in select mode and every selected atom is changed; with
// it (the XML reader) only that atom, in any mode. Every atom handled is deselected; it
// takes the new element only when the element's maximum valence covers the links it
// has. The links at the changed atoms are rebuilt, ring substituents re-placed and the
// shape of every ring touched recomputed. No warning is sent.
void changeElement(MoleculeScene* scene, int element, AtomNode* explicitNode);

// The same change of one atom to any element of the table but the proton and the marker
// atom, for the structure importers, which make ring atoms as carbons first.
void changeElementOf(MoleculeScene* scene, AtomNode* node, int element);
