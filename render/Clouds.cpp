#include "render/Clouds.h"

// No cloud meshes are made yet, so there is nothing to colour or draw.
void ColourClouds(MoleculeScene*, AtomNode*) {}

void DrawClouds(MoleculeScene*, AtomNode*, IDirect3DDevice8*) {}
