/*
 * Turns a primitive count into the number of vertices read, in 64 bits so that large counts cannot
 * wrap: 4 triangles take 12 as a list, 6 as a strip.
 */
#include "engine/Primitive.h"

namespace vireo {

std::uint64_t verticesForPrimitives(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    const std::uint64_t n = primitiveCount;
    if (n == 0) return 0;
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return 2 * n;
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return 3 * n;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
    }
    return 0;
}

}  // namespace vireo
