// Direct3D 8's fixed-function states as OpenGL (and WebGL) take them: the vertex layout of
// a vertex format, primitives, blend factors, depth tests, the texture stage's result.
// Shared by the OpenGL device and the page's WebGL device, so both read states alike.
#pragma once
#include <cstddef>

#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"
#include "gl/GLApi.h"

namespace vireo {

inline constexpr DWORD kZBufferUseW = 2;  // D3DZB_USEW: depth testing on, as with TRUE

struct VertexLayout {
    bool valid = false;
    bool pretransformed = false;
    int size = 0;
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
};
VIREO_API VertexLayout layoutOf(DWORD fvf);

// False for a primitive type or count the devices do not draw.
bool glPrimitive(D3DPRIMITIVETYPE type, UINT primitiveCount, GLenum* mode, GLsizei* vertices);
// Whether a draw of user memory may go ahead: the vertices are there, their format is one the
// devices draw, the stride holds a vertex and the primitive is drawable (glPrimitive).
bool userDrawFits(const VertexLayout& layout, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                  UINT stride, GLenum* mode, GLsizei* vertexCount);
GLenum glBlendFactor(DWORD blend, GLenum fallback);
GLenum glCompareFunc(DWORD cmp);

// No texture is ever drawn, and a stage argument naming the texture reads as opaque
// white, so each stage result is either the diffuse colour or white.
enum class StageResult { Diffuse, White };
struct StageResults {
    StageResult colour, alpha;
};
// What stage 0 makes of colour and alpha; states are indexed by D3DTEXTURESTAGESTATETYPE.
StageResults stageResults(const DWORD* states);

// Depth test, blending and culling as the render states (indexed by D3DRENDERSTATETYPE) say.
// Direct3D judges winding on its y-down screen and OpenGL on its y-up window; the picture is
// the same, so clockwise stays clockwise and GL's CCW-front rule serves.
void applyDepthBlendCull(const DWORD* renderStates);

}  // namespace vireo
