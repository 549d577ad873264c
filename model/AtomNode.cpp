#include "model/AtomNode.h"

#include "d3d8/d3dx8.h"

// Out of line so that the node's vtable lives in one object file.
AtomNode::~AtomNode() {
    if (draftSphere) draftSphere->Release();
}
