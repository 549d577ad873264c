// Sizes of flexible vertex formats.
#pragma once
#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"

namespace vireo {

// Bytes per vertex of an FVF code; 0 for a code the host does not support (no position,
// or bits other than XYZ/XYZRHW, NORMAL, DIFFUSE, SPECULAR and the texture count).
VIREO_API UINT fvfStride(DWORD fvf);

}  // namespace vireo
