// The vertex of a cloud mesh and its copies: what the meshes are loaded as and coloured in.
#pragma once
#include <cstdint>

// A cloud vertex in buffer B, format 0x152.
struct CloudVertex {
    float x, y, z;
    float nx, ny, nz;
    std::uint32_t diffuse;  // ARGB
    float u, v;
};
static_assert(sizeof(CloudVertex) == 36);
inline constexpr int CloudFormatA = 0x1C4;
inline constexpr int CloudFormatB = 0x152;
