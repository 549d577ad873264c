/*
 * Carries out Direct3D 8 fixed-function draws with OpenGL's fixed pipeline. Setters pass values to
 * states_ and mark what became stale; the draw calls check their arguments, and draw() then brings
 * state, matrices and material up to date, binds vertices and indices from the buffer cache or the
 * caller's memory, and issues the call. Because state not marked stale is skipped, other GL code
 * must restore what it changes or be followed by beginFrame, which marks everything stale. Memory
 * stamps serve one draw only, and endFrame forgets index checks that have gone unused too long.
 */
#include "gl/GLDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <utility>

#include "gl/FixedFunctionState.h"
#include "gl/GLApi.h"

namespace vireo {
namespace {

// Both faces get the same values, as Direct3D has a single material for the two sides.
void setColour(GLenum pname, const D3DCOLORVALUE& c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(GL_FRONT_AND_BACK, pname, v);
}

}  // namespace

// Needs a current GL context. The viewport serves as the window size until beginFrame gives one,
// and the minimum of 1 matters because applyTransforms divides by both sides.
GLDevice::GLDevice(const BufferCache::Limits& limits) : cache_(limits) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    width_ = std::max(1, static_cast<int>(viewport[2]));
    height_ = std::max(1, static_cast<int>(viewport[3]));
}

GLDevice::~GLDevice() {
    cache_.clear();
    if (whiteTexture_ != 0) glDeleteTextures(1, &whiteTexture_);
}

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    const HRESULT result = states_.setRenderState(state, value);
    if (result != D3D_OK) return result;
    stateDirty_ = true;
    // applyMaterial sends a black specular colour while this state is off, so switching it changes
    // the material as well.
    if (state == D3DRS_SPECULARENABLE) materialDirty_ = true;
    return D3D_OK;
}

HRESULT GLDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) { return states_.getRenderState(state, value); }

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    const HRESULT result = states_.setStageState(stage, type, value);
    // Only stage 0 reaches OpenGL, through applyTextureStage, so changes to other stages leave
    // nothing to send.
    if (result == D3D_OK && stage == 0) stateDirty_ = true;
    return result;
}

HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8*) { return states_.setTexture(stage); }

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const HRESULT result = states_.setTransform(state, matrix);
    if (result == D3D_OK) transformsDirty_ = true;
    return result;
}

HRESULT GLDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) { return states_.getTransform(state, matrix); }

HRESULT GLDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const HRESULT result = states_.multiplyTransform(state, matrix);
    if (result == D3D_OK) transformsDirty_ = true;
    return result;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL8* material) {
    const HRESULT result = states_.setMaterial(material);
    if (result == D3D_OK) materialDirty_ = true;
    return result;
}

// No flag is needed: each draw derives the layout again from states_.fvf and sets what depends on
// it.
HRESULT GLDevice::SetVertexShader(DWORD fvf) { return states_.setVertexFormat(fvf); }

void GLDevice::setLight(const D3DVECTOR& direction) {
    lightDirection_ = direction;
    // The light is sent together with the view matrix, so a new direction has to trigger that
    // path.
    transformsDirty_ = true;
}

void GLDevice::beginFrame(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    stateDirty_ = materialDirty_ = transformsDirty_ = true;
    // Matches neither path of applyTransforms, so the first draw of the frame loads its matrices
    // whichever kind it is.
    transformsMode_ = -1;
    drawsSinceFlush_ = 0;
}

void GLDevice::endFrame() {
    cache_.endFrame();
    ++frame_;
    for (auto it = checkedIndices_.begin(); it != checkedIndices_.end();)
        it = frame_ - it->second.lastFrame > cache_.limits().maxIdleFrames ? checkedIndices_.erase(it) : std::next(it);
}

std::uint64_t GLDevice::NewMemoryStamp() {
    // Starts at 1 because 0 means no stamp. Only uniqueness counts, so relaxed ordering is enough.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Both draw calls reset the stamps to 0 before they check anything, so even a refused draw uses
// them up and they cannot be taken for the memory of a later one.
void GLDevice::SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) {
    vertexStamp_ = vertices;
    indexStamp_ = indices;
}

bool GLDevice::indicesInRange(const WORD* indices, GLsizei count, UINT minIndex, UINT vertexCount,
                              std::uint64_t stamp) {
    // Scanning the indices on every draw is costly, so a stamped array that passed is remembered
    // by its address. The same stamp, count and vertex range must come back for the scan to be
    // skipped; without a stamp the contents may have changed and are always scanned.
    if (stamp != 0) {
        const auto it = checkedIndices_.find(indices);
        if (it != checkedIndices_.end() && it->second.stamp == stamp && it->second.count == count &&
            it->second.minIndex == minIndex && it->second.vertexCount == vertexCount) {
            it->second.lastFrame = frame_;
            return true;
        }
    }
    // With minIndex 10 and vertexCount 5, indices 10 to 14 pass. Failures are not remembered, so a
    // bad array is scanned again each time.
    for (GLsizei i = 0; i < count; ++i)
        if (indices[i] < minIndex || indices[i] - minIndex >= vertexCount) return false;
    if (stamp != 0) checkedIndices_[indices] = CheckedIndices{stamp, count, minIndex, vertexCount, frame_};
    return true;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    const std::uint64_t stamp = std::exchange(vertexStamp_, 0);
    indexStamp_ = 0;
    const VertexLayout layout = layoutOf(states_.fvf);
    GLenum mode = GL_POINTS;
    GLsizei count = 0;
    if (!userDrawFits(layout, type, primitiveCount, vertices, stride, &mode, &count)) return D3DERR_INVALIDCALL;
    // Placed after the check so that bad arguments are refused even for an empty draw, and before
    // the size below, where a list's count of 0 would make count - 1 negative.
    if (primitiveCount == 0) return D3D_OK;
    // The last vertex counts with its layout only, not the full stride: 3 vertices of 28 bytes at
    // stride 32 take 2 * 32 + 28 = 92 bytes. Reading 96 could run past the caller's memory.
    const std::size_t bytes = std::size_t(count - 1) * stride + layout.size;
    return draw(type, primitiveCount, vertices, bytes, stride, 0, nullptr, stamp, 0);
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride) {
    const std::uint64_t vertexStamp = std::exchange(vertexStamp_, 0);
    const std::uint64_t indexStamp = std::exchange(indexStamp_, 0);
    const VertexLayout layout = layoutOf(states_.fvf);
    GLenum mode = GL_POINTS;
    GLsizei count = 0;
    if (indices == nullptr || indexFormat != D3DFMT_INDEX16 ||
        !userDrawFits(layout, type, primitiveCount, vertices, stride, &mode, &count))
        return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return D3D_OK;
    // Only vertices minIndex .. minIndex + vertexCount - 1 are read; an index outside them
    // would read memory the caller did not hand over.
    if (!indicesInRange(static_cast<const WORD*>(indices), count, minIndex, vertexCount, indexStamp))
        return D3DERR_INVALIDCALL;
    // The data starts at vertex minIndex, and the negative base vertex passed to draw() makes up
    // for it: with minIndex 100, index 103 fetches vertex 3 of that data.
    const auto* first = static_cast<const unsigned char*>(vertices) + std::size_t(minIndex) * stride;
    // vertexCount is at least 1 here, since with 0 the range check fails on the first index; the
    // subtraction cannot wrap.
    const std::size_t bytes = std::size_t(vertexCount - 1) * stride + layout.size;
    return draw(type, primitiveCount, first, bytes, stride, -static_cast<int>(minIndex),
                static_cast<const WORD*>(indices), vertexStamp, indexStamp);
}

HRESULT GLDevice::draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, std::size_t vertexBytes,
                       UINT stride, int baseVertex, const WORD* indices, std::uint64_t vertexStamp,
                       std::uint64_t indexStamp) {
    const VertexLayout layout = layoutOf(states_.fvf);
    GLenum mode = GL_POINTS;
    GLsizei count = 0;
    // Both callers have already had this type and count accepted, so the result needs no test.
    glPrimitive(type, primitiveCount, &mode, &count);

    applyState(layout);
    applyTransforms(layout.pretransformed);
    const bool lit = states_.render[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
    if (lit) applyMaterial();
    // Direct3D takes the diffuse material from the vertex colour when the vertex has one.
    const bool colourMaterial = lit && layout.diffuse >= 0;
    if (colourMaterial) {
        // The tracked property is chosen before enabling, because enabling copies the current
        // colour into it at once, and GL's initial choice would overwrite the ambient material
        // too.
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }
    bindVertices(layout, vertices, vertexBytes, stride, vertexStamp);

    if (indices == nullptr) {
        glDrawArrays(mode, 0, count);
    } else {
        const std::size_t indexBytes = std::size_t(count) * sizeof(WORD);
        const GLuint buffer = cache_.acquire(GL_ELEMENT_ARRAY_BUFFER, indices, indexBytes, indexStamp);
        // With a buffer the pointer argument is an offset into it, hence null; without one the
        // indices are read from the caller's memory.
        glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, buffer != 0 ? nullptr : indices, baseVertex);
    }

    // A buffer left bound would make GL take the next client-memory pointer as an offset.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (colourMaterial) {
        glDisable(GL_COLOR_MATERIAL);
        materialDirty_ = true;  // the vertex colours overwrote GL's diffuse material
    }
    if (drawsPerFlush_ > 0 && ++drawsSinceFlush_ >= drawsPerFlush_) {
        glFlush();
        drawsSinceFlush_ = 0;
    }
    return D3D_OK;
}

void GLDevice::applyState(const VertexLayout& layout) {
    // Lighting and the colour sum also depend on this draw's vertex format, which raises no flag,
    // so they are set before the early return.
    const bool lit = states_.render[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;
    if (lit) glEnable(GL_LIGHTING); else glDisable(GL_LIGHTING);
    const bool colourSum = layout.specular >= 0 && states_.render[D3DRS_SPECULARENABLE] != FALSE;
    if (colourSum) glEnable(GL_COLOR_SUM); else glDisable(GL_COLOR_SUM);
    if (!stateDirty_) return;
    stateDirty_ = false;

    applyDepthBlendCull(states_.render.data());

    if (states_.render[D3DRS_NORMALIZENORMALS] != FALSE) glEnable(GL_NORMALIZE); else glDisable(GL_NORMALIZE);
    if (states_.render[D3DRS_EDGEANTIALIAS] != FALSE) glEnable(GL_LINE_SMOOTH); else glDisable(GL_LINE_SMOOTH);

    const DWORD a = states_.render[D3DRS_AMBIENT];
    // The colour is 0xAARRGGBB: 0xFF336699 becomes 0.2, 0.4, 0.6 with alpha 1.
    const GLfloat ambient[4] = {((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f,
                                ((a >> 24) & 0xFF) / 255.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Direct3D lights with the viewer at the eye (its default local viewer) and adds the
    // specular colour after the texture stages.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const GLfloat black[4] = {0, 0, 0, 1};
    const GLfloat white[4] = {1, 1, 1, 1};
    glEnable(GL_LIGHT0);
    // Light 0 has no ambient part of its own; ambient light comes from the light model set above.
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glShadeModel(GL_SMOOTH);
    // These get fixed values whatever the render states say, which also undoes settings left by
    // other GL code.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    applyTextureStage();
}

void GLDevice::applyTextureStage() {
    const auto [colour, alpha] = stageResults(states_.stages[0].data());
    glActiveTexture(GL_TEXTURE0);
    // With texturing off OpenGL passes the diffuse colour through, which is the wanted result for
    // both parts.
    if (colour == StageResult::Diffuse && alpha == StageResult::Diffuse) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    ensureWhiteTexture();
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glEnable(GL_TEXTURE_2D);
    // Each part is replaced by a single source: the texture for white, the primary colour for
    // diffuse. Texture coordinates do not matter, as the texture is one white texel.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, colour == StageResult::White ? GL_TEXTURE : GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, alpha == StageResult::White ? GL_TEXTURE : GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}

void GLDevice::ensureWhiteTexture() {
    if (whiteTexture_ != 0) return;
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

void GLDevice::applyTransforms(bool pretransformed) {
    if (pretransformed) {
        // The dirty flag is not consulted: this matrix depends on the window size alone, and
        // beginFrame, which changes that, resets the mode.
        if (transformsMode_ == 1) return;
        // Window pixels, y down, with Direct3D's pixel centres on whole coordinates; depth
        // 0..1 to OpenGL's -1..1.
        const float w = static_cast<float>(width_), h = static_cast<float>(height_);
        // At width 800, x 0 lands on 1/800 - 1 and x 799 on 799/800, the centres of the first and
        // last pixel columns.
        const GLfloat pixels[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2, 0,
                                    1.0f / w - 1.0f, 1.0f - 1.0f / h, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(pixels);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        transformsMode_ = 1;
        return;
    }
    // Coming back from the pixel path reloads the matrices even if none changed, since that path
    // replaced them.
    if (transformsMode_ == 0 && !transformsDirty_) return;
    // A Direct3D matrix as stored is the transpose in OpenGL's column order, which is what
    // OpenGL's column vectors need. The remap takes clip z from 0..w to -w..w and moves
    // Direct3D's whole-pixel centres onto OpenGL's half-pixel ones.
    const GLfloat remap[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0,
                               1.0f / static_cast<float>(width_), -1.0f / static_cast<float>(height_), -1, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(remap);
    // OpenGL multiplies on the right, so a vertex meets the projection first and the remap after
    // it.
    glMultMatrixf(&states_.projection._11);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&states_.view._11);
    // OpenGL keeps a light's position in eye space as transformed when it is set: set it
    // under the view alone so that the direction stays in world space.
    const GLfloat towardLight[4] = {-lightDirection_.x, -lightDirection_.y, -lightDirection_.z, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, towardLight);
    glMultMatrixf(&states_.world._11);
    transformsMode_ = 0;
    transformsDirty_ = false;
}

void GLDevice::applyMaterial() {
    // Runs for lit draws only, so a change made during unlit ones stays marked until it is needed.
    if (!materialDirty_) return;
    materialDirty_ = false;
    setColour(GL_DIFFUSE, states_.material.Diffuse);
    setColour(GL_AMBIENT, states_.material.Ambient);
    // OpenGL has no switch for the highlight alone, so black stands in when specular is off.
    setColour(GL_SPECULAR, states_.render[D3DRS_SPECULARENABLE] != FALSE ? states_.material.Specular
                                                                         : D3DCOLORVALUE{0, 0, 0, 0});
    setColour(GL_EMISSION, states_.material.Emissive);
    // OpenGL rejects a shininess outside 0 to 128 with an error and would keep the old value.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(states_.material.Power, 0.0f, 128.0f));
}

void GLDevice::bindVertices(const VertexLayout& layout, const void* vertices, std::size_t bytes, UINT stride,
                            std::uint64_t stamp) {
    const GLuint buffer = cache_.acquire(GL_ARRAY_BUFFER, vertices, bytes, stamp);
    // With a buffer bound, GL reads pointers as offsets, so the base is 0; otherwise it is the
    // address of the caller's vertices.
    const std::uintptr_t base = buffer != 0 ? 0 : reinterpret_cast<std::uintptr_t>(vertices);
    const auto at = [base](int offset) { return reinterpret_cast<const void*>(base + offset); };
    const auto s = static_cast<GLsizei>(stride);
    const bool lit = states_.render[D3DRS_LIGHTING] != FALSE && !layout.pretransformed;

    glClientActiveTexture(GL_TEXTURE0);
    // An array left enabled by other code would be fetched during the draw through a pointer
    // unrelated to these vertices.
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_EDGE_FLAG_ARRAY);
    glDisableClientState(GL_FOG_COORD_ARRAY);
    // rhw is left out: without textures nothing needs perspective-correct interpolation.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, s, at(0));
    if (lit && layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, s, at(layout.normal));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // The zero vector has a dot product of 0 with the light, and it replaces whatever normal
        // an earlier draw left current.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    // 0xAARRGGBB lies in memory as B, G, R, A: OpenGL's BGRA order.
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, at(layout.diffuse));
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // Direct3D's default for a missing diffuse colour is opaque white. It is set every time
        // because a draw with a colour array leaves the current colour undefined.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.specular >= 0) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, at(layout.specular));
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        // Black adds nothing, matching Direct3D's default for a missing specular colour.
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
}

}  // namespace vireo
