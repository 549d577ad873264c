/*
 * Keeps device state in memory and accepts draw calls without drawing. The setters store a value
 * under its state number; the readers look it up and fall back to a default when nothing was
 * stored, so the maps hold only what was set. The Get calls use the same lookups as the host's
 * readers, so both see one value. resetState empties the maps, which brings the defaults back.
 */
#include "engine/NullDevice.h"

#include "engine/Matrix.h"

namespace vireo {

namespace {

// Asked only for states missing from the map, so a state set to 0 on purpose reads as 0 and not as
// its default.
DWORD defaultRenderState(DWORD state) {
    switch (state) {
        case D3DRS_ZENABLE: return TRUE;
        case D3DRS_ZWRITEENABLE: return TRUE;
        case D3DRS_SRCBLEND: return D3DBLEND_ONE;
        case D3DRS_DESTBLEND: return D3DBLEND_ZERO;
        case D3DRS_CULLMODE: return D3DCULL_CCW;
        case D3DRS_ZFUNC: return D3DCMP_LESSEQUAL;
        case D3DRS_LIGHTING: return TRUE;
        default: return 0;  // AMBIENT, blending, specular, antialias, normalize: off / black
    }
}

// Only stage 0 starts enabled; the later stages stay off until their operations are set.
DWORD defaultStageState(DWORD stage, DWORD type) {
    switch (type) {
        case D3DTSS_COLOROP: return stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        case D3DTSS_ALPHAOP: return stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        case D3DTSS_COLORARG1:
        case D3DTSS_ALPHAARG1: return D3DTA_TEXTURE;
        case D3DTSS_COLORARG2:
        case D3DTSS_ALPHAARG2: return D3DTA_CURRENT;
        default: return 0;
    }
}

// Puts both numbers into one map key: stage 2 with type 5 gives 0x20005. The mask keeps the type
// out of the stage's half.
DWORD stageKey(DWORD stage, DWORD type) { return stage << 16 | (type & 0xFFFF); }

}  // namespace

NullDevice::NullDevice() = default;
NullDevice::~NullDevice() = default;

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT NullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (value == nullptr) return D3DERR_INVALIDCALL;
    *value = renderState(state);
    return D3D_OK;
}

HRESULT NullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kTextureStages) return D3DERR_INVALIDCALL;
    stageStates_[stageKey(stage, type)] = value;
    return D3D_OK;
}

HRESULT NullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    // This guards the array index below, whose last valid stage is 7.
    if (stage >= kTextureStages) return D3DERR_INVALIDCALL;
    // Only the pointer is kept and no reference is taken, so the caller keeps the texture alive.
    textures_[stage] = texture;
    return D3D_OK;
}

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    transforms_[state] = *matrix;
    return D3D_OK;
}

HRESULT NullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    *matrix = transform(state);
    return D3D_OK;
}

HRESULT NullDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    // An unset state counts as the identity, so the first call stores the given matrix unchanged.
    // With row vectors, the given matrix on the left acts before the current one.
    transforms_[state] = multiply(*matrix, transform(state));
    return D3D_OK;
}

HRESULT NullDevice::SetMaterial(const D3DMATERIAL8* material) {
    if (material == nullptr) return D3DERR_INVALIDCALL;
    material_ = *material;
    // Tells a material that was set from the zeroed one of a new device.
    hasMaterial_ = true;
    return D3D_OK;
}

HRESULT NullDevice::SetVertexShader(DWORD fvf) {
    vertexShader_ = fvf;
    return D3D_OK;
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void* vertices, UINT stride) {
    // The vertices are not read; only calls that could not be drawn at all are refused.
    if (vertices == nullptr || stride == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT NullDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void* indices,
                                           D3DFORMAT indexFormat, const void* vertices, UINT stride) {
    // Indices must be 16-bit; another format is refused as an invalid call.
    if (indices == nullptr || vertices == nullptr || stride == 0 || indexFormat != D3DFMT_INDEX16)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

DWORD NullDevice::renderState(D3DRENDERSTATETYPE state) const {
    const auto it = renderStates_.find(state);
    return it != renderStates_.end() ? it->second : defaultRenderState(state);
}

DWORD NullDevice::textureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) const {
    const auto it = stageStates_.find(stageKey(stage, type));
    return it != stageStates_.end() ? it->second : defaultStageState(stage, type);
}

D3DMATRIX NullDevice::transform(D3DTRANSFORMSTATETYPE state) const {
    const auto it = transforms_.find(state);
    return it != transforms_.end() ? it->second : identityMatrix();
}

IDirect3DBaseTexture8* NullDevice::texture(DWORD stage) const {
    // A stage outside the array reads as having no texture.
    return stage < kTextureStages ? textures_[stage] : nullptr;
}

void NullDevice::resetState() {
    renderStates_.clear();
    stageStates_.clear();
    transforms_.clear();
    textures_.fill(nullptr);
    material_ = D3DMATERIAL8{};
    hasMaterial_ = false;
    vertexShader_ = 0;
}

}  // namespace vireo
