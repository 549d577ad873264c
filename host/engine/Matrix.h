// The host's own 4×4 matrix arithmetic (row vectors: p × M), independent of the plug-in's D3DX.
#pragma once
#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"

namespace vireo {

struct Vec4 {
    float x, y, z, w;
};

VIREO_API D3DMATRIX identityMatrix();
// a × b: first a, then b.
VIREO_API D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// (p, 1) × m
VIREO_API Vec4 transformPoint(const D3DVECTOR& p, const D3DMATRIX& m);

}  // namespace vireo
