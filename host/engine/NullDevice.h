// A device that keeps every state the plug-in sets, so Get* answer what was set, and draws nothing.
#pragma once
#include <array>
#include <map>

#include "d3d8/d3d8.h"
#include "engine/VireoApi.h"

namespace vireo {

class VIREO_API NullDevice : public IDirect3DDevice8 {
public:
    static constexpr DWORD kTextureStages = 8;

    NullDevice();
    virtual ~NullDevice();

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    // new = given × current
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;

    // The state as the plug-in left it; unset states read as Direct3D 8's defaults.
    DWORD renderState(D3DRENDERSTATETYPE state) const;
    DWORD textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const;
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE state) const;
    IDirect3DBaseTexture8* texture(DWORD stage) const;
    bool hasMaterial() const { return hasMaterial_; }
    const D3DMATERIAL8& material() const { return material_; }
    DWORD vertexShader() const { return vertexShader_; }
    // Back to the state of a new device.
    void resetState();

private:
    std::map<DWORD, DWORD> renderStates_;
    std::map<DWORD, DWORD> stageStates_;  // key: stage << 16 | type
    std::map<DWORD, D3DMATRIX> transforms_;
    std::array<IDirect3DBaseTexture8*, kTextureStages> textures_{};
    D3DMATERIAL8 material_{};
    bool hasMaterial_ = false;
    DWORD vertexShader_ = 0;
};

}  // namespace vireo
