// A device that logs every call with its arguments and keeps the state like NullDevice.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/NullDevice.h"
#include "engine/VireoApi.h"

namespace vireo {

// One logged call. args holds the numeric arguments in order; a matrix adds its 16 floats
// row by row, a material its diffuse, ambient, specular, emissive (r, g, b, a) and power, a
// texture 1 or 0 for set or none. Draw calls also copy the vertex bytes and 16-bit indices read,
// and keep the memory stamps (vertices, indices) set for them, which are not in the line.
struct VIREO_API DeviceCall {
    std::string name;
    std::vector<double> args;
    std::vector<std::uint8_t> vertices;
    std::vector<WORD> indices;
    std::pair<std::uint64_t, std::uint64_t> stamps{};

    // "Name arg arg ..." with the arguments printed as %g.
    std::string line() const;
};

class VIREO_API RecordingDevice : public NullDevice {
public:
    RecordingDevice();
    ~RecordingDevice() override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    // Stamps are numbered from 1; setting them is not logged as a call of its own, so logs
    // read the same whether the caller stamps its memory or not.
    std::uint64_t NewMemoryStamp() override { return ++stampsIssued_; }
    void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) override { stamps_ = {vertices, indices}; }

    const std::vector<DeviceCall>& calls() const { return calls_; }
    // The calls of one name, in order.
    std::vector<DeviceCall> callsNamed(const std::string& name) const;
    // Every call's line, each ended by a newline.
    std::string text() const;
    void clearCalls() { calls_.clear(); }

private:
    DeviceCall& log(const char* name, std::vector<double> args);
    std::vector<DeviceCall> calls_;
    std::uint64_t stampsIssued_ = 0;
    // Set for the next draw only.
    std::pair<std::uint64_t, std::uint64_t> stamps_{};
};

}  // namespace vireo
