/*
 * Turns Direct3D 8 state words into OpenGL enums, vertex counts and byte offsets, with no state of
 * its own. Unknown blend factors and comparisons fall back to a usable value, while unknown
 * primitives and vertex formats are reported as unusable, so that a draw can be refused before its
 * memory is read. applyDepthBlendCull alone calls OpenGL, and sets its states afresh on every
 * call.
 */
#include "gl/FixedFunctionState.h"

namespace vireo {
namespace {

// The low four bits pick the source; bits above them are ignored, and every source but the texture
// counts as diffuse.
StageResult argument(DWORD arg) {
    return (arg & 0x0F) == D3DTA_TEXTURE ? StageResult::White : StageResult::Diffuse;
}

StageResult stageResult(DWORD op, DWORD arg1, DWORD arg2) {
    switch (op) {
        case D3DTOP_SELECTARG1: return argument(arg1);
        case D3DTOP_SELECTARG2: return argument(arg2);
        // White is the neutral factor: texture times diffuse gives diffuse, and only texture times
        // texture stays white.
        case D3DTOP_MODULATE:
            return argument(arg1) == StageResult::White && argument(arg2) == StageResult::White
                       ? StageResult::White
                       : StageResult::Diffuse;
        default: return StageResult::Diffuse;
    }
}

}  // namespace

GLenum glBlendFactor(DWORD blend, GLenum fallback) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        default: return fallback;  // factors nothing here sets keep the device's defaults
    }
}

GLenum glCompareFunc(DWORD cmp) {
    switch (cmp) {
        case D3DCMP_NEVER: return GL_NEVER;
        case D3DCMP_LESS: return GL_LESS;
        case D3DCMP_EQUAL: return GL_EQUAL;
        case D3DCMP_LESSEQUAL: return GL_LEQUAL;
        case D3DCMP_GREATER: return GL_GREATER;
        case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
        case D3DCMP_ALWAYS: return GL_ALWAYS;
        default: return GL_LEQUAL;
    }
}

StageResults stageResults(const DWORD* s) {
    // A disabled colour operation turns off the whole stage, so the diffuse alpha passes through
    // too, whatever the alpha operation says.
    if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) return {StageResult::Diffuse, StageResult::Diffuse};
    return {stageResult(s[D3DTSS_COLOROP], s[D3DTSS_COLORARG1], s[D3DTSS_COLORARG2]),
            stageResult(s[D3DTSS_ALPHAOP], s[D3DTSS_ALPHAARG1], s[D3DTSS_ALPHAARG2])};
}

void applyDepthBlendCull(const DWORD* r) {
    const DWORD z = r[D3DRS_ZENABLE];
    if (z == TRUE || z == kZBufferUseW) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    glDepthFunc(glCompareFunc(r[D3DRS_ZFUNC]));
    glDepthMask(r[D3DRS_ZWRITEENABLE] != FALSE ? GL_TRUE : GL_FALSE);

    if (r[D3DRS_ALPHABLENDENABLE] != FALSE) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    // The fallbacks ONE and ZERO replace the target with the source, as if blending were off.
    glBlendFunc(glBlendFactor(r[D3DRS_SRCBLEND], GL_ONE), glBlendFactor(r[D3DRS_DESTBLEND], GL_ZERO));

    glFrontFace(GL_CCW);
    switch (r[D3DRS_CULLMODE]) {
        case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
        case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
        default: glDisable(GL_CULL_FACE); break;
    }
}

bool userDrawFits(const VertexLayout& layout, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                  UINT stride, GLenum* mode, GLsizei* vertexCount) {
    // glPrimitive comes last, so mode and vertexCount are written only when the whole check
    // succeeds.
    return vertices != nullptr && layout.valid && stride >= static_cast<UINT>(layout.size) &&
           glPrimitive(type, primitiveCount, mode, vertexCount);
}

bool glPrimitive(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, GLsizei* vertices) {
    // Far more than any mesh drawn here, and small enough that vertex counts fit a GLsizei.
    if (primitiveCount > (1u << 24)) return false;
    const auto n = static_cast<GLsizei>(primitiveCount);
    switch (type) {
        case D3DPT_POINTLIST: *mode = GL_POINTS; *vertices = n; return true;
        case D3DPT_LINELIST: *mode = GL_LINES; *vertices = 2 * n; return true;
        // Strips and fans share vertices: 4 triangles take 6 vertices there and 12 in a list. A
        // count of 0 still gives a strip 1 or 2 vertices, so callers must test primitiveCount for
        // an empty draw.
        case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP; *vertices = n + 1; return true;
        case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = 3 * n; return true;
        case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = n + 2; return true;
        case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = n + 2; return true;
    }
    return false;
}

VertexLayout layoutOf(DWORD fvf) {
    VertexLayout l;
    constexpr DWORD known = D3DFVF_XYZ | D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    const DWORD position = fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW);
    // Exactly one kind of position is needed: with neither, both or an unknown bit, the layout
    // goes back with valid still false.
    if ((fvf & ~known) != 0 || (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW)) return l;
    l.pretransformed = position == D3DFVF_XYZRHW;
    // Window-pixel vertices carry no normal.
    if (l.pretransformed && (fvf & D3DFVF_NORMAL)) return l;
    // Each offset is the size so far, in the format's fixed field order: XYZ, normal and diffuse
    // give normal 12, diffuse 24 and size 28.
    l.size = l.pretransformed ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) { l.normal = l.size; l.size += 12; }
    if (fvf & D3DFVF_DIFFUSE) { l.diffuse = l.size; l.size += 4; }
    if (fvf & D3DFVF_SPECULAR) { l.specular = l.size; l.size += 4; }
    if (fvf & D3DFVF_TEX1) l.size += 8;
    l.valid = true;
    return l;
}

}  // namespace vireo
