// How many vertices and indices a draw of primitives reads.
#pragma once
#include <cstdint>

#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"

namespace vireo {

// 0 for an unknown primitive type or a zero count.
VIREO_API std::uint64_t verticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount);

}  // namespace vireo
