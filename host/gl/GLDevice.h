// The Direct3D 8 device on fixed-function OpenGL (compatibility profile). It needs a
// current GL context for its whole life, from construction to destruction, and draws into
// whatever framebuffer is bound. Others may use GL between frames (or between draws, if
// they put back what they change, as the fonts do).
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>

#include "d3d8/d3d8.h"
#include "engine/VireoApi.h"
#include "gl/BufferCache.h"
#include "gl/DeviceStates.h"
#include "gl/FixedFunctionState.h"

namespace vireo {

class VIREO_API GLDevice : public IDirect3DDevice8 {
public:
    explicit GLDevice(const BufferCache::Limits& limits = {});
    virtual ~GLDevice();
    GLDevice(const GLDevice&) = delete;
    GLDevice& operator=(const GLDevice&) = delete;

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
    // Stamps are unique across every device of the process, so memory stamped for one device
    // and drawn on another that reuses its address is never taken for seen.
    std::uint64_t NewMemoryStamp() override;
    void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) override;

    // Draws between flushes: the software rasteriser starts on the first batch while later
    // ones are still being binned. A few dozen keeps batches large and the pipeline full.
    static constexpr int kDrawsPerFlush = 32;
    // 0: no flush within a frame.
    void setDrawsPerFlush(int draws) { drawsPerFlush_ = draws; }
    int drawsPerFlush() const { return drawsPerFlush_; }

    // The host's one white directional light; direction is the way the light travels, in
    // world space.
    void setLight(const D3DVECTOR& direction);
    // Opens a frame on a viewport of this size (the bound framebuffer's; until the first
    // call, the GL viewport at construction); GL state that others may have changed between
    // frames is set again before the first draw.
    void beginFrame(int width, int height);
    // Ages the buffer cache.
    void endFrame();

    const BufferCache::Stats& cacheStats() const { return cache_.stats(); }

private:
    HRESULT draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, std::size_t vertexBytes,
                 UINT stride, int baseVertex, const WORD* indices, std::uint64_t vertexStamp,
                 std::uint64_t indexStamp);
    bool indicesInRange(const WORD* indices, GLsizei count, UINT minIndex, UINT vertexCount, std::uint64_t stamp);
    void applyState(const VertexLayout& layout);
    void applyTransforms(bool pretransformed);
    void applyMaterial();
    void applyTextureStage();
    void bindVertices(const VertexLayout& layout, const void* vertices, std::size_t bytes, UINT stride,
                      std::uint64_t stamp);
    void ensureWhiteTexture();

    DeviceStates states_;
    D3DVECTOR lightDirection_{0.0f, 0.0f, 1.0f};
    int width_ = 1, height_ = 1;

    // Whether GL holds what the fields above say.
    bool stateDirty_ = true;
    bool materialDirty_ = true;
    bool transformsDirty_ = true;
    int transformsMode_ = -1;  // -1 unknown, 0 world/view/projection, 1 window pixels
    unsigned whiteTexture_ = 0;
    std::uint64_t vertexStamp_ = 0, indexStamp_ = 0;  // for the next draw only
    int drawsPerFlush_ = kDrawsPerFlush;
    int drawsSinceFlush_ = 0;
    std::uint64_t frame_ = 0;

    // Index blocks found in range, under their stamp: a stamped mesh is checked once.
    struct CheckedIndices {
        std::uint64_t stamp;
        GLsizei count;
        UINT minIndex, vertexCount;
        std::uint64_t lastFrame;
    };
    std::unordered_map<const void*, CheckedIndices> checkedIndices_;

    BufferCache cache_;
};

}  // namespace vireo
