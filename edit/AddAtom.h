// Growing the molecule one atom at a time.
#pragma once

class AtomNode;
class MoleculeScene;
struct AtomRecord;
struct NodeState;

// The add action shared by "addatom" and the add-mode click: one atom of the element on
// the target, or a ring when the ring size setting is not 0. Without a target (or in the
// wire frame) only an empty molecule grows. A negative element adds nothing.
void addToAtom(MoleculeScene* scene, AtomNode* target, int element);

// The core addition: the valence check on the parent, the new atom with its cloud choice, its
// placement, the world refresh and the optimiser, the events. Returns the new atom, or null
// when nothing was added ("onWarning" 0 when the valence rules refuse). ringFlag marks an
// addition made by the ring builder.
AtomNode* addAtom(MoleculeScene* scene, AtomNode* parent, int element, bool ringFlag);

// addAtom on a target as a click makes it: with the settings' order for new links (the
// whole addition refused with "onWarning" 0 when that order does not fit) and, with
// automatic hydrogens, room made first by taking hydrogens away.
AtomNode* addLinkedAtom(MoleculeScene* scene, AtomNode* target, int element);

// A new node with copies of record and state: the scene's root when parent is null, else
// appended to parent's children.
AtomNode* createNode(MoleculeScene* scene, AtomNode* parent, const AtomRecord& record, const NodeState& state);
