#include "model/AtomNode.h"

// Out of line so that the node's vtable lives in one object file.
AtomNode::~AtomNode() = default;
