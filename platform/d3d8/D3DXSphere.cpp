#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "d3d8/d3dx8.h"

namespace {

struct SphereVertex {
    float x, y, z;
    float nx, ny, nz;
};
static_assert(sizeof(SphereVertex) == 24);

constexpr DWORD kSphereFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

class SphereMesh final : public ID3DXMesh {
public:
    SphereMesh(IDirect3DDevice8* device, std::vector<SphereVertex> vertices, std::vector<WORD> indices)
        : device_(device), vertices_(std::move(vertices)), indices_(std::move(indices)) {}

    unsigned long Release() override {
        const unsigned long left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // The whole sphere is attribute group 0; any other group is empty and draws nothing.
    HRESULT DrawSubset(DWORD attribute) override {
        if (attribute != 0) return D3D_OK;
        const HRESULT shader = device_->SetVertexShader(kSphereFvf);
        if (shader != D3D_OK) return shader;
        // The sphere never changes after it is made: one stamp for its whole life.
        if (stamp_ == 0) stamp_ = device_->NewMemoryStamp();
        device_->SetMemoryStamps(stamp_, stamp_);
        return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, GetNumVertices(), GetNumFaces(),
                                               indices_.data(), D3DFMT_INDEX16, vertices_.data(),
                                               sizeof(SphereVertex));
    }

    DWORD GetNumVertices() override { return static_cast<DWORD>(vertices_.size()); }
    DWORD GetNumFaces() override { return static_cast<DWORD>(indices_.size() / 3); }

private:
    ~SphereMesh() = default;

    unsigned long references_ = 1;
    IDirect3DDevice8* device_;  // not owned: the device outlives its meshes
    std::uint64_t stamp_ = 0;
    std::vector<SphereVertex> vertices_;
    std::vector<WORD> indices_;
};

}  // namespace

// Poles on ±z, one vertex each; slices vertices on each of the stacks − 1 rings between.
// Every triangle's (v1 − v0) × (v2 − v0) points outward, as the strip triangles of the
// link cylinder do, so both keep their outer side under the same cull mode.
// The adjacency output is not supported and left untouched.
HRESULT D3DXCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         void*) {
    if (mesh == nullptr) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (device == nullptr || !(radius > 0.0f) || !std::isfinite(radius) || slices < 3 || stacks < 2) {
        return D3DERR_INVALIDCALL;
    }
    const std::uint64_t vertexCount = std::uint64_t{slices} * (stacks - 1) + 2;
    if (vertexCount > 0x10000) return D3DERR_INVALIDCALL;  // beyond 16-bit indices

    std::vector<SphereVertex> vertices;
    vertices.reserve(vertexCount);
    const auto add = [&](double nx, double ny, double nz) {
        vertices.push_back(SphereVertex{static_cast<float>(radius * nx), static_cast<float>(radius * ny),
                                        static_cast<float>(radius * nz), static_cast<float>(nx),
                                        static_cast<float>(ny), static_cast<float>(nz)});
    };
    const double pi = 3.14159265358979323846;
    add(0, 0, 1);
    for (UINT ring = 1; ring < stacks; ++ring) {
        const double polar = pi * ring / stacks;
        const double rho = std::sin(polar);
        const double z = std::cos(polar);
        for (UINT i = 0; i < slices; ++i) {
            const double around = 2.0 * pi * i / slices;
            add(rho * std::cos(around), rho * std::sin(around), z);
        }
    }
    add(0, 0, -1);

    const UINT top = 0;
    const UINT bottom = static_cast<UINT>(vertexCount - 1);
    const auto at = [slices](UINT ring, UINT i) { return 1 + (ring - 1) * slices + i % slices; };
    std::vector<WORD> indices;
    indices.reserve(std::size_t{6} * slices * (stacks - 1));
    const auto face = [&](UINT a, UINT b, UINT c) {
        indices.push_back(static_cast<WORD>(a));
        indices.push_back(static_cast<WORD>(b));
        indices.push_back(static_cast<WORD>(c));
    };
    for (UINT i = 0; i < slices; ++i) face(top, at(1, i), at(1, i + 1));
    for (UINT ring = 1; ring + 1 < stacks; ++ring) {
        for (UINT i = 0; i < slices; ++i) {
            face(at(ring, i), at(ring + 1, i), at(ring, i + 1));
            face(at(ring, i + 1), at(ring + 1, i), at(ring + 1, i + 1));
        }
    }
    for (UINT i = 0; i < slices; ++i) face(bottom, at(stacks - 1, i + 1), at(stacks - 1, i));

    *mesh = new SphereMesh(device, std::move(vertices), std::move(indices));
    return D3D_OK;
}
