// The balls-and-sticks link from an atom to its parent: one, two or three cylinders per
// half, each half in its atom's material.
#pragma once
#include "d3d8/d3d8.h"
#include "maths/CalVector.h"

class AtomNode;
class MoleculeScene;

// Links drawn from the other ring of a fused pair, and links of orders other than 1, 2
// and 3, draw nothing. A marker atom (element 41) draws only its own half.
void DrawStickLink(MoleculeScene* scene, AtomNode* atom, IDirect3DDevice8* device);

// The unit cylinder stretched from `from` to `to` with its radius times radiusFactor.
// In scene space the points are in the molecule's space and the last scene transform is
// applied; otherwise they are relative to the world transform in force. The world
// transform is put back afterwards. Nothing without a unit cylinder.
void DrawLinkCylinder(MoleculeScene* scene, IDirect3DDevice8* device, const CalVector& from, const CalVector& to,
                      float radiusFactor, bool sceneSpace = true);
