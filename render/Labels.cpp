#include "render/Labels.h"

// Labels are not drawn yet; the render pass already walks the tree with this callback.
void DrawAtomLabels(AtomNode*, void*) {}
