// The Direct3D 8 device as the plug-in draws on it: the operations it calls, plus the
// vertex format and user-memory draws our D3DX and the host renderer need.
#pragma once
#include <cstdint>

#include "d3d8/d3d8types.h"

class IDirect3DBaseTexture8;

class IDirect3DDevice8 {
public:
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    // Fixed-function vertex format (an FVF code), as Direct3D 8 sets it.
    virtual HRESULT SetVertexShader(DWORD fvf) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                    UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) = 0;

    // Not Direct3D: stamps that spare a device re-reading user memory it has seen. A stamp
    // comes from the device that draws with it, is never handed out twice, and promises that
    // memory drawn under it holds the bytes it held the first time it was drawn under it.
    // 0, the answer of a device that keeps nothing, promises nothing.
    virtual std::uint64_t NewMemoryStamp() { return 0; }
    // For the next draw call only: the stamps of the vertices and of the indices it reads.
    virtual void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) {
        (void)vertices;
        (void)indices;
    }
};
