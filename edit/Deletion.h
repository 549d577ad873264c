// Removing atoms: an atom goes with everything below it, a ring atom with its whole ring.
#pragma once

class AtomNode;
class MoleculeScene;

// Removes the node's subtree (for a ring atom, the subtree of its ring's Start), recounts
// and re-places what the former parent has left, runs the optimiser and sends
// "onAtomDeleted" with the index the node had; "delroot" first when it was the root.
void deleteAtom(MoleculeScene* scene, AtomNode* node);

// Takes child out of parent's children (the others keep their order) and destroys its
// subtree; a proton frees its parent's lone pair. Nothing happens when
// child is not one of parent's children.
void removeSubtree(AtomNode* parent, AtomNode* child);

// "deleteatom": the atom with that index, in delete mode, with every highlight cleared
// before and after and the atom-deleting permission granted for the call only.
void deleteAtomCommand(MoleculeScene* scene, int index);

// "delatomsmode": delete mode, then every selected atom is deleted; a selected atom inside
// a subtree already removed goes with it.
void deleteSelectedAtoms(MoleculeScene* scene);

// A click in delete mode on the node under the pointer: its link when the link is under
// the pointer (multiplicity taken away, the link stays), else the atom. Without the
// permission "onWarning" 5 or 4 and nothing changes.
void deleteClick(MoleculeScene* scene, AtomNode* node);
