/*
 * Passes each call to the inner device first, then, while armed, records every successful draw
 * that has primitives. A draw call goes through snapshot for the settings and keep for the bytes,
 * and the finished CapturedDraw joins draws_ in call order. Transforms and render states are read
 * back from the inner device, whereas the vertex format and material are mirrored here as they are
 * set. Draws refer to blocks_ by index, so the two lists belong together and are cleared together.
 */
#include "FrameCapture.h"

#include <cstring>

namespace {

// Bytes of a vertex that the format really uses, which may be fewer than the stride: position and
// normal give 12 + 12 = 24, and a diffuse colour makes it 28.
std::size_t vertexSize(DWORD fvf) {
    std::size_t size = (fvf & D3DFVF_XYZRHW) == D3DFVF_XYZRHW ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    if (fvf & D3DFVF_TEX1) size += 8;
    return size;
}

// Vertices, or indices, read by n primitives: four triangles take 12 as a list but 6 as a strip or
// fan. The lists widen before multiplying so that a large n does not wrap in UINT.
std::size_t verticesOf(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
        case D3DPT_POINTLIST: return n;
        case D3DPT_LINELIST: return 2 * std::size_t(n);
        case D3DPT_LINESTRIP: return n + 1;
        case D3DPT_TRIANGLELIST: return 3 * std::size_t(n);
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return n + 2;
    }
    return 0;
}

}  // namespace

void FrameCapture::arm() {
    armed_ = true;
    draws_.clear();
    blocks_.clear();
}

HRESULT FrameCapture::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    return inner_->SetRenderState(state, value);
}
HRESULT FrameCapture::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    return inner_->GetRenderState(state, value);
}
HRESULT FrameCapture::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    return inner_->SetTextureStageState(stage, type, value);
}
HRESULT FrameCapture::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    return inner_->SetTexture(stage, texture);
}
HRESULT FrameCapture::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return inner_->SetTransform(state, matrix);
}
HRESULT FrameCapture::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    return inner_->GetTransform(state, matrix);
}
// No copy of the product is needed, because snapshot asks the inner device for the finished
// matrices.
HRESULT FrameCapture::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    return inner_->MultiplyTransform(state, matrix);
}
HRESULT FrameCapture::SetMaterial(const D3DMATERIAL8* material) {
    if (material != nullptr) material_ = *material;
    return inner_->SetMaterial(material);
}
HRESULT FrameCapture::SetVertexShader(DWORD fvf) {
    const HRESULT result = inner_->SetVertexShader(fvf);
    // Changes only on success, so that keep measures vertices by the format the inner device
    // accepted.
    if (result == D3D_OK) fvf_ = fvf;
    return result;
}

// The states as the inner device holds them at the draw, including those the host sets on
// it directly (the ambient level at the start of a frame).
CapturedDraw FrameCapture::snapshot(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride) {
    CapturedDraw d{};
    d.type = type;
    d.primitiveCount = primitiveCount;
    d.stride = stride;
    d.fvf = fvf_;
    d.material = material_;
    inner_->GetTransform(D3DTS_WORLD, &d.world);
    inner_->GetTransform(D3DTS_VIEW, &d.view);
    inner_->GetTransform(D3DTS_PROJECTION, &d.projection);
    for (std::size_t s = 0; s < d.states.size(); ++s) {
        DWORD value = 0;
        // A number the device does not answer with D3D_OK stays 0 from the value-initialised draw.
        if (inner_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &value) == D3D_OK) d.states[s] = value;
    }
    return d;
}

int FrameCapture::keep(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Sizes are compared before contents, so memcmp never reads past a shorter block. The index
    // returned stays valid until the next arm, since blocks are only appended.
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (blocks_[i].bytes.size() == bytes && std::memcmp(blocks_[i].bytes.data(), p, bytes) == 0) return int(i);
    blocks_.push_back({std::vector<std::uint8_t>(p, p + bytes)});
    return int(blocks_.size() - 1);
}

HRESULT FrameCapture::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    const HRESULT result = inner_->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    if (armed_ && result == D3D_OK && primitiveCount > 0) {
        CapturedDraw d = snapshot(type, primitiveCount, stride);
        // The last vertex counts only for its used bytes, as the caller's memory may end there:
        // one triangle with stride 32 and 24 used bytes keeps 2 * 32 + 24 = 88 bytes, not 96.
        d.vertexBlock = keep(vertices, (verticesOf(type, primitiveCount) - 1) * stride + vertexSize(fvf_));
        d.indexBlock = -1;
        d.minIndex = 0;
        draws_.push_back(d);
    }
    return result;
}

HRESULT FrameCapture::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                             UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                             const void* vertices, UINT stride) {
    const HRESULT result = inner_->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices,
                                                          indexFormat, vertices, stride);
    if (armed_ && result == D3D_OK && primitiveCount > 0) {
        CapturedDraw d = snapshot(type, primitiveCount, stride);
        // Vertices before minIndex are not kept, so the block's first vertex is number minIndex of
        // the caller's array.
        const auto* first = static_cast<const std::uint8_t*>(vertices) + std::size_t(minIndex) * stride;
        d.vertexBlock = keep(first, std::size_t(vertexCount - 1) * stride + vertexSize(fvf_));
        d.indexBlock = keep(indices, verticesOf(type, primitiveCount) * sizeof(WORD));
        // The indices are stored unchanged and still count from the caller's array. With minIndex
        // 100, index 103 means vertex 3 of the block, so a replay must subtract minIndex.
        d.minIndex = minIndex;
        draws_.push_back(d);
    }
    return result;
}
