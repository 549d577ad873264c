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

    std::array<DWORD, 256> renderStates_{};
    std::array<std::array<DWORD, 32>, 8> stageStates_{};
    D3DMATRIX world_{}, view_{}, projection_{};
    D3DMATERIAL8 material_{};
    D3DVECTOR lightDirection_{0.0f, 0.0f, 1.0f};
    DWORD fvf_ = 0;
    int width_ = 1, height_ = 1;
    bool stateDirty_ = true;
    std::uint64_t vertexStamp_ = 0, indexStamp_ = 0;  // for the next draw only

    GLuint program_ = 0;
    GLuint vertexArray_ = 0;
    GLuint streamVertices_ = 0, streamIndices_ = 0;
    std::vector<WORD> rebased_;
    struct Uniforms {
        GLint pretransformed, pixels, clip, modelView, normalMatrix, lit, normalize, light, sceneAmbient,
            diffuse, ambient, specular, emissive, shininess, colourMaterial, colourSum, white;
    } u_{};
    BufferCache cache_;
};

}  // namespace vireo
