// Electron clouds: the coloured cloud copies of each link and their drawing.
#pragma once
#include "d3d8/d3d8.h"

class AtomNode;
class MoleculeScene;

// Recolours the atom's cloud copies (atoms with a parent only).
void ColourClouds(MoleculeScene* scene, AtomNode* atom);

// Draws the atom's clouds for the scene's current pass number.
void DrawClouds(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device);
