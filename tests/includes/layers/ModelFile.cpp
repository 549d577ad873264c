// A model file: it builds with the headers its layers give it, and not once it reaches up.
#include "maths/CalVector.h"
#include "model/AtomNode.h"
#ifdef REACH_UP
#include "edit/AddAtom.h"
#endif

int modelFileDepth(const AtomNode& node) { return node.depth; }
