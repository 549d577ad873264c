// A device in front of another that passes every call on and, while armed, keeps each draw
// of the frame with everything that decides its pixels: the bytes it reads, its transforms,
// material, vertex format and render states. The floor program replays what it keeps.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "d3d8/d3d8.h"

struct CapturedDraw {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    int vertexBlock;  // index into FrameCapture::blocks()
    int indexBlock;   // -1 for a draw without indices
    UINT stride;
    UINT minIndex;    // the first vertex the indices count from
    DWORD fvf;
    D3DMATRIX world, view, projection;
    D3DMATERIAL8 material;
    std::array<DWORD, 256> states;
};

// Distinct byte blocks (equal contents are kept once, as a program drawing the same mesh
// for many atoms would keep it once).
struct CapturedBlock {
    std::vector<std::uint8_t> bytes;
};

class FrameCapture : public IDirect3DDevice8 {
public:
    explicit FrameCapture(IDirect3DDevice8* inner) : inner_(inner) {}

    // Keeps the draws of the calls from now on, replacing what was kept.
    void arm();
    void disarm() { armed_ = false; }
    const std::vector<CapturedDraw>& draws() const { return draws_; }
    const std::vector<CapturedBlock>& blocks() const { return blocks_; }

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
    std::uint64_t NewMemoryStamp() override { return inner_->NewMemoryStamp(); }
    void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) override {
        inner_->SetMemoryStamps(vertices, indices);
    }

private:
    CapturedDraw snapshot(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride);
    int keep(const void* data, std::size_t bytes);

    IDirect3DDevice8* inner_;
    bool armed_ = false;
    DWORD fvf_ = 0;
    D3DMATERIAL8 material_{};
    std::vector<CapturedDraw> draws_;
    std::vector<CapturedBlock> blocks_;
};
