#include "render/EffectArrows.h"

// The arrows are not drawn yet; the render pass already walks the tree with this callback.
void DrawEffectArrows(AtomNode*, void*) {}
