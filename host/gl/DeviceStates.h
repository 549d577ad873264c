// What a Direct3D 8 device keeps of the states the plug-in sets: render and texture-stage
// states with Direct3D's defaults, the three transforms, the material and the vertex format,
// with Direct3D's answers to calls it refuses (D3DERR_INVALIDCALL, nothing changed). The
// OpenGL and the WebGL devices keep theirs in one of these.
#pragma once
#include <array>

#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"

namespace vireo {

struct VIREO_API DeviceStates {
    DeviceStates();

    HRESULT setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT getRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT setStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    // There are no texture objects in this system: a texture handed in is drawn as none.
    HRESULT setTexture(DWORD stage) const { return stage < stages.size() ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT getTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT multiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT setMaterial(const D3DMATERIAL8* material);
    HRESULT setVertexFormat(DWORD format);

    std::array<DWORD, 256> render{};
    std::array<std::array<DWORD, 32>, 8> stages{};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATERIAL8 material{};
    DWORD fvf = 0;
};

}  // namespace vireo
