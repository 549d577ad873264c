// Walks over the molecule tree and the small navigation steps shared by every subsystem.
// Null child slots are skipped everywhere.
#pragma once

class AtomNode;
class MoleculeScene;

using VisitFn = void (*)(AtomNode*, void*);

// visit(node), then each child's subtree in child order. A null node visits nothing.
void walkPreOrder(AtomNode* node, VisitFn visit, void* context);
// Each child's subtree in child order, then visit(node).
void walkPostOrder(AtomNode* node, VisitFn visit, void* context);

// Index = pre-order position from 0 at the root.
void renumber(MoleculeScene* scene);

// The node found by the last findByIndex; valid only inside the operation that filled it.
extern AtomNode* foundNode;

// Renumbers, then marks the first node with that index Current and keeps it in foundNode
// (null when there is none). Returns foundNode.
AtomNode* findByIndex(MoleculeScene* scene, int index);

// Appends node to parent's children and makes parent its parent.
void attachChild(AtomNode* parent, AtomNode* node);

// children[0], or null when there is none (a null first slot counts as none).
AtomNode* firstChild(const AtomNode* node);

// The node itself or its nearest ancestor with the role Start; null when there is none.
AtomNode* ringStart(AtomNode* node);
// The node itself or the first Closure down the chain of first children; null when the
// chain ends first.
AtomNode* ringClosure(AtomNode* node);
// linkOrder of ringClosure(node): the ring-closing link; 0 when the chain is broken.
int closureOrder(AtomNode* node);

// True when start (a ring Start) stands on an atom of its parent's ring: the parent lies on
// a ring and the ring is not bonded to it by a link of its own.
bool fusedOntoParent(const AtomNode* start);

// For a ring fused onto another (fusedOntoParent), the node of that other ring holding the
// shared link: along first children from its Start, the one whose fused partner is this
// ring's Last, else the first with a partner at all; null when none has one.
AtomNode* sharedLinkNode(AtomNode* start);

// The atom a node is drawn and counted as: a Closure is its ring's Start, a fused ring's
// Start the ring atom it stands on, its Last the next atom of that ring; any other node
// itself. Null for a malformed tree.
AtomNode* atomStoodFor(AtomNode* node);

// False for a Closure, and for the Start and Last of a ring fused onto another ring
// (those stand for atoms of the other ring); true otherwise.
bool isIndependentAtom(const AtomNode* node);
