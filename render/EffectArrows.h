// Screen-space arrows showing where the electrons of each link shift.
#pragma once

class AtomNode;

// Tree-walk callback of the render pass in the effects style; context is the MoleculeScene.
void DrawEffectArrows(AtomNode* atom, void* scene);
