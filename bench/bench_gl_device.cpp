// Frames of sphere meshes on the OpenGL device (Mesa's software renderer here): the same
// user memory drawn every frame, kept on the GPU or sent anew each time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gl/GLDevice.h"
#include "gl/HeadlessContext.h"

namespace {

// Position then normal, 24 bytes, which is also the stride handed to each draw.
struct Vertex {
    float x, y, z, nx, ny, nz;
};

struct Sphere {
    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
};

// 36 slices and 36 stacks, as the atoms use.
Sphere makeSphere(float r) {
    Sphere s;
    // Each ring repeats its first vertex at the seam, so there are 37 * 37 = 1369 vertices, well
    // within a WORD index, and 36 * 36 * 6 = 7776 indices.
    const int slices = 36, stacks = 36;
    for (int j = 0; j <= stacks; ++j)
        for (int i = 0; i <= slices; ++i) {
            const float t = 3.14159265f * j / stacks, p = 6.2831853f * i / slices;
            const float nx = std::sin(t) * std::cos(p), ny = std::cos(t), nz = std::sin(t) * std::sin(p);
            s.vertices.push_back({r * nx, r * ny, r * nz, nx, ny, nz});
        }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            // b lies one ring below a. For i = j = 0 they are 0 and 37, giving the triangles 0,
            // 37, 1 and 1, 37, 38.
            const WORD a = WORD(j * (slices + 1) + i), b = WORD(a + slices + 1);
            for (WORD k : {a, b, WORD(a + 1), WORD(a + 1), b, WORD(b + 1)}) s.indices.push_back(k);
        }
    return s;
}

// The two benchmarks differ only in minBytes. A sphere has 32,856 bytes of vertices and 15,552 of
// indices, both above 1024 and below the size_t maximum.
void frames(benchmark::State& state, std::size_t minBytes) {
    std::string error;
    auto ctx = vireo::HeadlessContext::create(574, 423, 4, &error);
    if (!ctx) {
        state.SkipWithError(("no OpenGL context through EGL: " + error).c_str());
        return;
    }
    vireo::BufferCache::Limits limits;
    limits.minBytes = minBytes;
    // Declared after the context, so it is destroyed while the context still exists.
    vireo::GLDevice device(limits);
    const int atoms = static_cast<int>(state.range(0));
    std::vector<Sphere> spheres;
    // Every atom gets its own copy, so the draws read different memory although the contents are
    // equal.
    for (int i = 0; i < atoms; ++i) spheres.push_back(makeSphere(0.3f));

    D3DMATRIX proj{};
    const float ys = 1.0f / std::tan(0.5f), xs = ys * 423.0f / 574.0f;
    proj._11 = xs;
    proj._22 = ys;
    // Maps depth 1 to 0 and depth 100 to 1: (100 * 100 - 100) / 99 = 100, divided by w = 100.
    proj._33 = 100.0f / 99.0f;
    proj._34 = 1;
    proj._43 = -100.0f / 99.0f;
    device.SetTransform(D3DTS_PROJECTION, &proj);
    device.setLight({0, 0, 1});
    const D3DMATERIAL8 material{{1, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 25};
    device.SetMaterial(&material);
    device.SetVertexShader(0x12);
    for (auto _ : state) {
        ctx->beginFrame();
        device.beginFrame(574, 423);
        for (int i = 0; i < atoms; ++i) {
            D3DMATRIX world{};
            world._11 = world._22 = world._33 = world._44 = 1;
            // Rows of eight: atom 9 stands at x = -2.5, y = -1.
            world._41 = float(i % 8) - 3.5f;
            world._42 = float(i / 8) - 2.0f;
            world._43 = 10;
            device.SetTransform(D3DTS_WORLD, &world);
            const Sphere& s = spheres[i];
            device.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(s.vertices.size()), UINT(s.indices.size() / 3),
                                          s.indices.data(), D3DFMT_INDEX16, s.vertices.data(), sizeof(Vertex));
        }
        device.endFrame();
        // Read back inside the timed loop, so the measurement covers the rendering and not just
        // the issuing of calls.
        benchmark::DoNotOptimize(ctx->readPixels());
    }
    // Not divided by the iterations, so it depends on how many frames were run.
    state.counters["uploads"] = double(device.cacheStats().uploads + device.cacheStats().reuploads);
}

void BM_FrameResident(benchmark::State& state) { frames(state, 1024); }
void BM_FrameUploadedEachDraw(benchmark::State& state) { frames(state, std::numeric_limits<std::size_t>::max()); }

BENCHMARK(BM_FrameResident)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameUploadedEachDraw)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
