/*
 * Logs the state and draw calls it receives, then hands each to NullDevice, which supplies the
 * result. Draw calls also copy the memory they would read, so an entry stays meaningful after the
 * caller changes or frees its vertices. Stamps set beforehand wait in stamps_ until the next draw
 * takes them into its entry. The log grows until clearCalls, and callsNamed and text read it back.
 */
#include "engine/RecordingDevice.h"

#include <cstdio>
#include <utility>

#include "engine/Primitive.h"

namespace vireo {

namespace {

void appendMatrix(std::vector<double>& args, const D3DMATRIX* m) {
    // A null matrix adds no numbers, so its entry holds the transform state alone instead of 17
    // values.
    if (m == nullptr) return;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) args.push_back(m->m[r][c]);
}

void appendColour(std::vector<double>& args, const D3DCOLORVALUE& c) {
    args.insert(args.end(), {c.r, c.g, c.b, c.a});
}

std::vector<std::uint8_t> copyBytes(const void* data, std::uint64_t count) {
    if (data == nullptr || count == 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + count);
}

}  // namespace

std::string DeviceCall::line() const {
    std::string out = name;
    char number[32];
    for (double a : args) {
        // %g keeps six significant digits: 16777216 prints as 1.67772e+07, while args still holds
        // the exact value. Two different large arguments can therefore give the same line.
        std::snprintf(number, sizeof number, " %g", a);
        out += number;
    }
    return out;
}

RecordingDevice::RecordingDevice() = default;
RecordingDevice::~RecordingDevice() = default;

DeviceCall& RecordingDevice::log(const char* name, std::vector<double> args) {
    // The empty braces are vertices, indices and stamps, which the draw methods fill in through
    // the returned reference. That reference is good only until the next log call, since push_back
    // may move the entries.
    calls_.push_back(DeviceCall{name, std::move(args), {}, {}, {}});
    return calls_.back();
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    log("SetRenderState", {double(state), double(value)});
    return NullDevice::SetRenderState(state, value);
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    // Only the state asked for is logged, not the value returned, and the entry is made whether or
    // not the base call succeeds.
    log("GetRenderState", {double(state)});
    return NullDevice::GetRenderState(state, value);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    log("SetTextureStageState", {double(stage), double(type), double(value)});
    return NullDevice::SetTextureStageState(stage, type, value);
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    // The pointer is reduced to 1 or 0, as an address would make logs differ from run to run.
    log("SetTexture", {double(stage), texture != nullptr ? 1.0 : 0.0});
    return NullDevice::SetTexture(stage, texture);
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    std::vector<double> args{double(state)};
    appendMatrix(args, matrix);
    log("SetTransform", std::move(args));
    return NullDevice::SetTransform(state, matrix);
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    log("GetTransform", {double(state)});
    return NullDevice::GetTransform(state, matrix);
}

HRESULT RecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    std::vector<double> args{double(state)};
    appendMatrix(args, matrix);
    log("MultiplyTransform", std::move(args));
    return NullDevice::MultiplyTransform(state, matrix);
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* material) {
    std::vector<double> args;
    // A null material is logged without arguments; a given one adds 17 numbers, four colours of
    // four and the power.
    if (material != nullptr) {
        appendColour(args, material->Diffuse);
        appendColour(args, material->Ambient);
        appendColour(args, material->Specular);
        appendColour(args, material->Emissive);
        args.push_back(material->Power);
    }
    log("SetMaterial", std::move(args));
    return NullDevice::SetMaterial(material);
}

HRESULT RecordingDevice::SetVertexShader(DWORD fvf) {
    log("SetVertexShader", {double(fvf)});
    return NullDevice::SetVertexShader(fvf);
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                         UINT stride) {
    DeviceCall& call = log("DrawPrimitiveUP", {double(type), double(primitiveCount), double(stride)});
    // The exchange leaves both stamps at 0, so a later draw without its own SetMemoryStamps does
    // not inherit these.
    call.stamps = std::exchange(stamps_, {});
    // Two triangles of a list with a stride of 12 copy 6 * 12 = 72 bytes.
    call.vertices = copyBytes(vertices, verticesForPrimitives(type, primitiveCount) * stride);
    return NullDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                const void* vertices, UINT stride) {
    DeviceCall& call = log("DrawIndexedPrimitiveUP", {double(type), double(minIndex), double(vertexCount),
                                                      double(primitiveCount), double(indexFormat), double(stride)});
    call.stamps = std::exchange(stamps_, {});
    // The copy starts at vertex 0, not at minIndex, so the logged indices can be used on it
    // unchanged. With minIndex 2, vertexCount 4 and stride 12 it takes 72 bytes; the cast keeps
    // the sum from wrapping in 32 bits.
    call.vertices = copyBytes(vertices, (std::uint64_t(minIndex) + vertexCount) * stride);
    // Indices of another format are left out of the entry, though the format itself is among its
    // arguments.
    if (indices != nullptr && indexFormat == D3DFMT_INDEX16) {
        const auto* first = static_cast<const WORD*>(indices);
        call.indices.assign(first, first + verticesForPrimitives(type, primitiveCount));
    }
    return NullDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                              vertices, stride);
}

std::vector<DeviceCall> RecordingDevice::callsNamed(const std::string& name) const {
    std::vector<DeviceCall> out;
    // The matches are copied, so the result outlives clearCalls and later logging.
    for (const DeviceCall& call : calls_)
        if (call.name == name) out.push_back(call);
    return out;
}

std::string RecordingDevice::text() const {
    std::string out;
    for (const DeviceCall& call : calls_) out += call.line() + "\n";
    return out;
}

}  // namespace vireo
