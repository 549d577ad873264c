// Colours of the cloud copies: from the parent's colour to the atom's along the link, with
// alphas that follow the atoms' polarity in the effects style.
#pragma once
#include "d3d8/d3d8types.h"

class AtomNode;
struct OwedClouds;
class MoleculeScene;
struct MeshBuffers;

// Recolours the atom's cloud copies (atoms with a parent only; nothing without an own cloud).
// Copies still owed keep the colours for when they are made.
void ColourClouds(MoleculeScene* scene, AtomNode* atom);

// Colours the copies the atom holds with the ramp ColourClouds worked out.
void ApplyCloudRamp(AtomNode* atom, const OwedClouds& ramp);

// electronegativity × 0.5 − charge: where the link's electrons are drawn to.
float PolarityValue(const AtomNode* atom);

// Smallest and largest x of the mesh's vertices; (0, 0) for a mesh without vertices.
struct XSpan {
    float low = 0.0f;
    float high = 0.0f;
};
XSpan XRange(const MeshBuffers* mesh);

// Colour low at the smallest x, high at the largest, linear in between.
void ColourLinear(MeshBuffers* mesh, const D3DCOLORVALUE& low, const D3DCOLORVALUE& high);

// With t = (x − lo) / (hi − lo): colour low below centre − halfWidth, high from
// centre + halfWidth on, a linear blend between.
void ColourSmoothStep(MeshBuffers* mesh, float lo, float hi, float centre, float halfWidth, const D3DCOLORVALUE& low,
                      const D3DCOLORVALUE& high);

// ARGB with each channel × 255 truncated; channels outside 0..1 are held at the ends.
D3DCOLOR PackColour(const D3DCOLORVALUE& colour);
