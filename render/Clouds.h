// Electron clouds: drawing each link's σ cloud and π lobes in the cloud styles.
#pragma once
#include "d3d8/d3d8.h"
// ColourClouds, which the view styles call with DrawClouds, lives with the other colour rules.
#include "render/CloudColours.h"

class AtomNode;
class MoleculeScene;

// Draws the atom's clouds for the scene's pass number: in pass 1 (the depth and the two
// blended passes) the σ cloud, in pass 2 the lobes. The effect points are updated first.
void DrawClouds(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device);
