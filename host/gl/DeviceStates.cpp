/*
 * Holds a device's state as plain tables and checks a call's arguments before storing, so a
 * refused call leaves the earlier value standing. The constructor fills in the starting values and
 * the setters overwrite them one at a time. Multiplying a transform is built from the getter and
 * the setter, so it accepts the same three matrices as they do.
 */
#include "gl/DeviceStates.h"

#include "gl/FixedFunctionState.h"

namespace vireo {
namespace {

D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Row vectors: a × b applies a first.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    // Scaling by 2 as a and moving by 3 as b take x = 1 to 2, then to 5; swapping them would give
    // 8.
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

}  // namespace

DeviceStates::DeviceStates() {
    render[D3DRS_ZENABLE] = TRUE;
    render[D3DRS_ZWRITEENABLE] = TRUE;
    render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render[D3DRS_CULLMODE] = D3DCULL_CCW;
    render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    render[D3DRS_ALPHABLENDENABLE] = FALSE;
    render[D3DRS_SPECULARENABLE] = FALSE;
    render[D3DRS_EDGEANTIALIAS] = FALSE;
    render[D3DRS_LIGHTING] = TRUE;
    render[D3DRS_AMBIENT] = 0;
    render[D3DRS_NORMALIZENORMALS] = FALSE;
    for (auto& stage : stages) {
        stage[D3DTSS_COLOROP] = D3DTOP_DISABLE;
        stage[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
        stage[D3DTSS_COLORARG1] = stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    }
    // Has to follow the loop, which disables all eight stages: stage 0 alone starts switched on.
    stages[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stages[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    world = view = projection = identity();
}

HRESULT DeviceStates::setRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The bound is the table's 256 slots, not a list of known states: 255 is stored and can be
    // read back, 256 is refused.
    if (state >= render.size()) return D3DERR_INVALIDCALL;
    render[state] = value;
    return D3D_OK;
}

HRESULT DeviceStates::getRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (value == nullptr || state >= render.size()) return D3DERR_INVALIDCALL;
    *value = render[state];
    return D3D_OK;
}

HRESULT DeviceStates::setStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // The stage is tested first because the second test already indexes with it.
    if (stage >= stages.size() || type >= stages[stage].size()) return D3DERR_INVALIDCALL;
    stages[stage][type] = value;
    return D3D_OK;
}

HRESULT DeviceStates::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD: world = *matrix; return D3D_OK;
        case D3DTS_VIEW: view = *matrix; return D3D_OK;
        case D3DTS_PROJECTION: projection = *matrix; return D3D_OK;
        default: return D3DERR_INVALIDCALL;
    }
}

HRESULT DeviceStates::getTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_WORLD: *matrix = world; return D3D_OK;
        case D3DTS_VIEW: *matrix = view; return D3D_OK;
        case D3DTS_PROJECTION: *matrix = projection; return D3D_OK;
        default: return D3DERR_INVALIDCALL;
    }
}

HRESULT DeviceStates::multiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX current;
    if (matrix == nullptr || getTransform(state, &current) != D3D_OK) return D3DERR_INVALIDCALL;
    // The given matrix goes on the left, so it acts on a vertex before the current one does. The
    // product is built in a local from a copy of the current matrix, so the argument may point at
    // the stored matrix itself.
    const D3DMATRIX product = multiply(*matrix, current);
    return setTransform(state, &product);
}

HRESULT DeviceStates::setMaterial(const D3DMATERIAL8* m) {
    if (m == nullptr) return D3DERR_INVALIDCALL;
    material = *m;
    return D3D_OK;
}

HRESULT DeviceStates::setVertexFormat(DWORD format) {
    if (!layoutOf(format).valid) return D3DERR_INVALIDCALL;
    fvf = format;
    return D3D_OK;
}

}  // namespace vireo
