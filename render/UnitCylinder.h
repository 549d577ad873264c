// The scene's link cylinder: from (0, 0, 0) to (1, 0, 0), radius 0.3, 36 segments, drawn
// as a strip of 72 triangles from buffer B. Links stretch and turn it into place.
#pragma once
#include "d3d8/d3d8.h"

struct MeshBuffers;

// Owned by the caller; buffer B holds 74 vertices of format 0x112.
MeshBuffers* CreateUnitCylinder(IDirect3DDevice8* device);

// The same cylinder with 12 segments, for drag frames: a strip of 24 triangles from 26
// vertices.
inline constexpr int kDraftCylinderSegments = 12;
MeshBuffers* CreateDraftCylinder(IDirect3DDevice8* device);
