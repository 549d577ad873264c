// The Direct3D 8 device on WebGL 2 (OpenGL ES 3): one shader program that lights, colours
// and sums as the OpenGL device's fixed-function pipeline does, the same depth, blending and
// culling, and the same buffer cache with memory stamps. It needs its context current for
// its whole life and draws into whatever framebuffer is bound.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"
#include "gl/BufferCache.h"
#include "gl/DeviceStates.h"
#include "gl/FixedFunctionState.h"

namespace vireo {

class WebGLDevice : public IDirect3DDevice8 {
public:
    WebGLDevice();
    virtual ~WebGLDevice();
    WebGLDevice(const WebGLDevice&) = delete;
    WebGLDevice& operator=(const WebGLDevice&) = delete;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    std::uint64_t NewMemoryStamp() override;
    void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) override;

    // The host's white directional light; direction is the way the light travels, in world space.
    void setLight(const D3DVECTOR& direction) { lightDirection_ = direction; }
    // Opens a frame on a framebuffer of this size; state others changed is set again.
    void beginFrame(int width, int height);
    void endFrame() { cache_.endFrame(); }

    bool valid() const { return program_ != 0; }
    const BufferCache::Stats& cacheStats() const { return cache_.stats(); }

private:
    HRESULT draw(GLenum mode, GLsizei count, const void* vertices, std::size_t vertexBytes, UINT stride,
                 const WORD* indices, std::uint64_t vertexStamp, std::uint64_t indexStamp);
    void applyState();
    void applyUniforms(const VertexLayout& layout);
    void bindVertices(const VertexLayout& layout, const void* vertices, std::size_t bytes, UINT stride,
                      std::uint64_t stamp);
    // The buffer the cache holds, or the stream buffer filled with the bytes now.
    void bindBuffer(GLenum target, const void* data, std::size_t bytes, std::uint64_t stamp);

    DeviceStates states_;
    D3DVECTOR lightDirection_{0.0f, 0.0f, 1.0f};
    int width_ = 1, height_ = 1;
    bool stateDirty_ = true;
    std::uint64_t vertexStamp_ = 0, indexStamp_ = 0;  // for the next draw only

    // The shader's uniforms. What was last sent is kept, so that a draw sends only what
    // changed: the plug-in sets its states and transforms again for every atom.
    enum Uniform {
        uPretransformed, uPixels, uClip, uModelView, uNormalMatrix, uLit, uNormalize, uLight, uSceneAmbient,
        uDiffuse, uAmbient, uSpecular, uEmissive, uShininess, uColourMaterial, uColourSum, uWhite, uUniforms
    };
    struct Sent {
        bool valid = false;
        std::array<float, 16> values{};
    };
    // True (and remembered) when these values differ from what the uniform last got.
    bool changed(Uniform u, const float* values, int count);
    void sendInt(Uniform u, int a);
    void sendInt2(Uniform u, int a, int b);
    void sendFloats(Uniform u, const float* values, int count);
    void sendMatrix(Uniform u, const float* values, int size);
    void setAttribute(GLuint index, bool enabled, const float* constant);

    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLuint streamVertices_ = 0, streamIndices_ = 0;
    std::vector<WORD> rebased_;
    std::array<GLint, uUniforms> locations_{};
    std::array<Sent, uUniforms> sent_{};
    // The program and vertex array are bound, attribute switches and constants as recorded.
    bool bound_ = false;
    std::array<int, 4> attributeEnabled_{};  // -1 unknown, 0 off, 1 on
    std::array<Sent, 4> attributeConstant_{};
    BufferCache cache_;
};

}  // namespace vireo
