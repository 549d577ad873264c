// A headless OpenGL context with a device on it, and small drawing helpers for tests
// that read the picture back.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/GLApi.h"
#include "gl/GLDevice.h"
#include "gl/HeadlessContext.h"

namespace gltest {

struct Rgba {
    int r, g, b, a;
};

inline Rgba argbToRgba(std::uint32_t c) {
    return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
}

inline const Rgba kBackground = argbToRgba(vireo::HeadlessContext::kBackground);

// Colours within tol per channel (red, green, blue).
inline ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tol = 2) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want ("
                                         << want.r << ", " << want.g << ", " << want.b << ") within " << tol;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Rgba at(int x, int y) const {
        const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    bool isBackground(int x, int y) const {
        const Rgba c = at(x, y);
        return c.r == kBackground.r && c.g == kBackground.g && c.b == kBackground.b;
    }
};

// Pre-transformed vertex, format 0x44.
struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t colour;
};

// Position and normal, format 0x12.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};

// Position, normal, colour, texture pair, format 0x152.
struct ColouredVertex {
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
    float u, v;
};

inline D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

inline D3DMATRIX translation(float x, float y, float z) {
    D3DMATRIX m = identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

inline D3DMATRIX scaling(float x, float y, float z) {
    D3DMATRIX m{};
    m._11 = x;
    m._22 = y;
    m._33 = z;
    m._44 = 1;
    return m;
}

inline D3DMATRIX product(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Direct3D's left-handed perspective with depth 0..1.
inline D3DMATRIX perspectiveLH(float fovY, float aspect, float zn, float zf) {
    const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
    D3DMATRIX m{};
    m._11 = xs;
    m._22 = ys;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Where Direct3D puts a point on a width × height viewport: pixel centres on whole numbers.
inline void projectToPixel(const D3DMATRIX& wvp, float x, float y, float z, int width, int height, int* px,
                           int* py) {
    const float cx = x * wvp._11 + y * wvp._21 + z * wvp._31 + wvp._41;
    const float cy = x * wvp._12 + y * wvp._22 + z * wvp._32 + wvp._42;
    const float cw = x * wvp._14 + y * wvp._24 + z * wvp._34 + wvp._44;
    *px = static_cast<int>(std::lround((cx / cw + 1) * 0.5f * width));
    *py = static_cast<int>(std::lround((1 - cy / cw) * 0.5f * height));
}

class GLFixture : public ::testing::Test {
protected:
    explicit GLFixture(int width = 64, int height = 48, int samples = 4,
                       const vireo::BufferCache::Limits& limits = {})
        : width_(width), height_(height), samples_(samples), limits_(limits) {}

    void SetUp() override {
        std::string error;
        ctx = vireo::HeadlessContext::create(width_, height_, samples_, &error);
        ASSERT_NE(ctx, nullptr) << "no OpenGL context through EGL: " << error;
        device = std::make_unique<vireo::GLDevice>(limits_);
        frame();
    }
    void TearDown() override {
        if (ctx) {
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "an invalid OpenGL call was made";
        }
        device.reset();
        ctx.reset();
    }

    // A new, cleared frame.
    void frame() {
        if (device) device->endFrame();
        ctx->beginFrame();
        device->beginFrame(ctx->width(), ctx->height());
    }

    Picture read() { return {ctx->width(), ctx->height(), ctx->readPixels()}; }

    void set(D3DRENDERSTATETYPE state, DWORD value) { ASSERT_EQ(device->SetRenderState(state, value), D3D_OK); }

    // An axis-aligned rectangle of window pixels [x0, x1) × [y0, y1) as a triangle strip.
    void screenQuad(float x0, float y0, float x1, float y1, float z, std::uint32_t colour) {
        // Direct3D's fill rule takes pixels whose centres (whole coordinates) fall inside,
        // top-left edges included.
        const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
        const ScreenVertex v[4] = {{l, t, z, 1, colour}, {r, t, z, 1, colour}, {l, b, z, 1, colour},
                                   {r, b, z, 1, colour}};
        ASSERT_EQ(device->SetVertexShader(0x44), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), D3D_OK);
    }

    // A square facing the camera (normal toward -z) centred on (cx, cy, z), drawn with the
    // current transforms; clockwise on screen.
    void litSquare(float cx, float cy, float z, float half) {
        const LitVertex v[6] = {{cx - half, cy + half, z, 0, 0, -1}, {cx + half, cy + half, z, 0, 0, -1},
                                {cx - half, cy - half, z, 0, 0, -1}, {cx - half, cy - half, z, 0, 0, -1},
                                {cx + half, cy + half, z, 0, 0, -1}, {cx + half, cy - half, z, 0, 0, -1}};
        ASSERT_EQ(device->SetVertexShader(0x12), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(LitVertex)), D3D_OK);
    }

    // A camera at the origin looking along +z with a 60° vertical field.
    D3DMATRIX useCamera() {
        const D3DMATRIX view = identity();
        const D3DMATRIX proj = perspectiveLH(3.14159265f / 3, float(width_) / float(height_), 1.0f, 100.0f);
        EXPECT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
        EXPECT_EQ(device->SetTransform(D3DTS_PROJECTION, &proj), D3D_OK);
        return product(view, proj);
    }

    void useMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient = {0, 0, 0, 1},
                     D3DCOLORVALUE specular = {0, 0, 0, 1}, D3DCOLORVALUE emissive = {0, 0, 0, 1},
                     float power = 0) {
        const D3DMATERIAL8 m{diffuse, ambient, specular, emissive, power};
        ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
    }

    int width_, height_, samples_;
    vireo::BufferCache::Limits limits_;
    std::unique_ptr<vireo::HeadlessContext> ctx;
    std::unique_ptr<vireo::GLDevice> device;
};

}  // namespace gltest
