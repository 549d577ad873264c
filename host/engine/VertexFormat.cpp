#include "engine/VertexFormat.h"

namespace vireo {

namespace {
constexpr DWORD kPositionMask = 0x00E;
constexpr DWORD kTexCountMask = 0xF00;
constexpr DWORD kTexCountShift = 8;
constexpr DWORD kKnownBits = kPositionMask | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | kTexCountMask;
}  // namespace

UINT fvfStride(DWORD fvf) {
    if ((fvf & ~kKnownBits) != 0) return 0;
    UINT stride = 0;
    switch (fvf & kPositionMask) {
        case D3DFVF_XYZ: stride = 12; break;
        case D3DFVF_XYZRHW: stride = 16; break;
        default: return 0;  // no position, or blend weights we do not draw
    }
    if (fvf & D3DFVF_NORMAL) stride += 12;
    if (fvf & D3DFVF_DIFFUSE) stride += 4;
    if (fvf & D3DFVF_SPECULAR) stride += 4;
    const DWORD texCount = (fvf & kTexCountMask) >> kTexCountShift;
    if (texCount > 8) return 0;
    stride += texCount * 8;  // two floats per texture coordinate set
    return stride;
}

}  // namespace vireo
