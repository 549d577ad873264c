// The OpenGL device drawn into a headless context and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "GLFixture.h"

using namespace gltest;

namespace {

// Draws small scenes through the device into an offscreen context, reads the pixels back and
// compares them with colours and positions worked out from Direct3D's rules. The fixture hands a
// test a context, a device and a cleared frame; a test that runs through cases calls frame() again
// for a fresh picture. Render states, transforms and stage settings are expected to outlast
// frame(), so a case must set again whatever an earlier case changed. Colours are mostly compared
// with near(), which ignores alpha. The later tests also draw the same user memory over several
// frames and check the buffer cache's counters beside the picture.
constexpr D3DCOLORVALUE kRed{1, 0, 0, 1};

class DeviceTest : public GLFixture {
protected:
    // Alpha from the vertex or material colour, as the plug-in's frames set it up.
    void alphaFromDiffuse() {
        // Stage alpha becomes texture times diffuse. With no texture bound the texture side counts
        // as opaque, so the vertex or material alpha reaches the blender unchanged. Under the
        // default stage settings alpha is the texture's own, and a vertex alpha of 0x80 would have
        // no effect on blending.
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
};

// --- the context ------------------------------------------------------------------------

TEST_F(DeviceTest, FrameIsClearedToTheBackgroundAndResizes) {
    Picture p = read();
    ASSERT_EQ(p.rgba.size(), std::size_t(64 * 48 * 4));
    // The strides of 7 and 5 sample a sparse grid over the picture; the tolerance of 0 demands the
    // exact background colour.
    for (int y = 0; y < p.height; y += 7)
        for (int x = 0; x < p.width; x += 5) ASSERT_TRUE(near(p.at(x, y), kBackground, 0)) << x << "," << y;

    std::string error;
    ASSERT_TRUE(ctx->resize(100, 30, &error)) << error;
    // The resize alone reaches only the context. frame() passes the context's new width and height
    // on to the device, so it has to run before the next draw.
    frame();
    set(D3DRS_ZENABLE, FALSE);
    // The strip spans columns 90 to 99 and rows 0 to 29, beyond the old width of 64, so it shows
    // up only if the device draws to the new size. Column 95 on the bottom row must be red and
    // column 89, just left of the edge, untouched.
    screenQuad(90, 0, 100, 30, 0, 0xFFFF0000);
    p = read();
    EXPECT_EQ(p.width, 100);
    EXPECT_EQ(p.height, 30);
    EXPECT_TRUE(near(p.at(95, 29), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(p.isBackground(89, 0));
}

TEST(HeadlessContextTest, RefusesAnEmptySizeWithAMessage) {
    std::string error;
    EXPECT_EQ(vireo::HeadlessContext::create(0, 10, 0, &error), nullptr);
    // The message has to name the refused size as width, an x and height: 0 by 10 gives "0x10",
    // which is not a hexadecimal number here.
    EXPECT_NE(error.find("0x10"), std::string::npos) << error;
    auto ctx = vireo::HeadlessContext::create(8, 8, 0, &error);
    ASSERT_NE(ctx, nullptr) << "no OpenGL context through EGL: " << error;
    EXPECT_FALSE(ctx->resize(-1, 5, &error));
    EXPECT_FALSE(error.empty());
}

TEST(HeadlessContextTest, TwoContextsLiveSideBySide) {
    std::string error;
    auto a = vireo::HeadlessContext::create(8, 8, 0, &error);
    ASSERT_NE(a, nullptr) << error;
    auto b = vireo::HeadlessContext::create(8, 8, 0, &error);
    ASSERT_NE(b, nullptr) << error;
    b.reset();  // must not end a's display
    // From here on only the first context is used, after a second one was made and destroyed. It
    // must still clear, finish a frame and read back its own pixels.
    a->setBackground(0xFF102030);
    a->beginFrame();
    EXPECT_TRUE(a->waitForFrame());
    EXPECT_TRUE(near(Picture{8, 8, a->readPixels()}.at(3, 3), {0x10, 0x20, 0x30, 255}, 0));
}

// --- state ------------------------------------------------------------------------------

TEST_F(DeviceTest, RenderStatesStartAtDirect3DDefaults) {
    const std::pair<D3DRENDERSTATETYPE, DWORD> defaults[] = {
        {D3DRS_AMBIENT, 0},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZENABLE, TRUE},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_EDGEANTIALIAS, FALSE},
    };
    // The values are read before the test sets anything, so they are what the device starts with.
    for (auto [state, value] : defaults) {
        // The filler differs from each expected value, so a getter that reports success without
        // writing its result fails the comparison.
        DWORD got = 0xDEADBEEF;
        ASSERT_EQ(device->GetRenderState(state, &got), D3D_OK);
        EXPECT_EQ(got, value) << "state " << state;
    }
    set(D3DRS_AMBIENT, 0x00FFFFFF);
    DWORD got = 0;
    device->GetRenderState(D3DRS_AMBIENT, &got);
    EXPECT_EQ(got, 0x00FFFFFFu);
}

TEST_F(DeviceTest, TransformsAreKeptAndMultipliedGivenTimesCurrent) {
    D3DMATRIX m;
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &m), D3D_OK);
    const D3DMATRIX id = identity();
    // A byte comparison is stricter than comparing numbers: a negative zero in the starting world
    // matrix would fail it.
    EXPECT_EQ(std::memcmp(&m, &id, sizeof m), 0);

    // Vectors are rows, so the bottom row of s × t is (0, 0, 0, 1) times t, which is (1, 2, 3).
    // The other order, t × s, would scale the translation as well and give (2, 6, 12).
    const D3DMATRIX s = scaling(2, 3, 4), t = translation(1, 2, 3);
    device->SetTransform(D3DTS_WORLD, &t);
    ASSERT_EQ(device->MultiplyTransform(D3DTS_WORLD, &s), D3D_OK);
    device->GetTransform(D3DTS_WORLD, &m);
    // s × t scales first, so the translation stays (1, 2, 3).
    EXPECT_FLOAT_EQ(m._11, 2);
    EXPECT_FLOAT_EQ(m._41, 1);
    EXPECT_FLOAT_EQ(m._42, 2);
    EXPECT_FLOAT_EQ(m._43, 3);

    // View has its own slot: it must return 7 here although the world matrix was changed just
    // before.
    const D3DMATRIX v = translation(0, 0, 7);
    device->SetTransform(D3DTS_VIEW, &v);
    device->GetTransform(D3DTS_VIEW, &m);
    EXPECT_FLOAT_EQ(m._43, 7);
}

TEST_F(DeviceTest, RefusesWhatItCannotDraw) {
    // Zeroed vertices are enough, since only the return codes are checked and the picture is never
    // read.
    const ScreenVertex v[3] = {};
    const WORD idx[3] = {0, 1, 2};
    EXPECT_EQ(device->SetVertexShader(0x44 | 0x1000), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShader(0x010), D3DERR_INVALIDCALL);  // no position
    ASSERT_EQ(device->SetVertexShader(0x44), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 20), D3DERR_INVALIDCALL);
    // Format 0x44 needs 20 bytes a vertex, four floats and a 32-bit colour, so a stride of 16
    // would make vertices overlap.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(9), 1, v, 20), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, static_cast<D3DFORMAT>(102), v, 20),
              D3DERR_INVALIDCALL);
    // Drawing nothing is a success and not an error, provided the other arguments are valid.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, v, 20), D3D_OK);
    // Three vertices for each of 4294967295 triangles is 12884901885, which does not fit in 32
    // bits. The count has to be refused before memory is read from it.
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0xFFFFFFFFu, v, 20), D3DERR_INVALIDCALL);
    // Indices must stay within the vertices named.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 2, 1, idx, D3DFMT_INDEX16, v, 20),
              D3DERR_INVALIDCALL);
    // The range starts at 1 and holds 2 vertices, so 1 and 2 are allowed and index 0 lies below
    // it. The call before allowed 0 and 1, and index 2 lay above. With 0 to 2 allowed, the same
    // indices pass.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 1, 2, 1, idx, D3DFMT_INDEX16, v, 20),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, idx, D3DFMT_INDEX16, v, 20), D3D_OK);
    const D3DMATRIX id = identity();
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(17), &id), D3DERR_INVALIDCALL);
    DWORD value;
    EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(300), &value), D3DERR_INVALIDCALL);
}

// --- transformed drawing ----------------------------------------------------------------

TEST_F(DeviceTest, LitSquareShowsTheMaterialWhereDirect3DProjectsIt) {
    const D3DMATRIX vp = useCamera();
    // The direction is the way the light travels, away from the camera along +z. The square's
    // normals point to -z, straight at the light, so the red material comes out at full strength.
    device->setLight({0, 0, 1});
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    useMaterial(kRed);
    // Up and to the right of the centre: in the top-right quarter of the picture.
    litSquare(1.0f, 0.5f, 5.0f, 0.15f);
    int px, py;
    // With the 60° camera the centre lands on pixel (40, 20): x is 1.299 / 5 = 0.26 of the half
    // width, so 1.26 × 32 = 40.3, and y is 0.866 / 5 = 0.173 of the half height, so 0.827 × 24 =
    // 19.8.
    projectToPixel(vp, 1.0f, 0.5f, 5.0f, 64, 48, &px, &py);
    ASSERT_GT(px, 32);
    ASSERT_LT(py, 24);
    Picture p = read();
    EXPECT_TRUE(near(p.at(px, py), {255, 0, 0, 255}));
    // The mirrored spots are (23, 20) and (40, 27). The square is only about 2.5 pixels wide, so
    // it cannot reach them from (40, 20), and a flipped axis is caught.
    EXPECT_TRUE(p.isBackground(63 - px, py)) << "mirrored left-right";
    EXPECT_TRUE(p.isBackground(px, 47 - py)) << "mirrored up-down";
}

TEST_F(DeviceTest, WorldAndViewCombineAsWorldTimesView) {
    const D3DMATRIX vp0 = useCamera();
    int px, py;
    // The expected pixel comes from the plain camera with the point at depth 6, the depth that
    // world (4) and view (2) must add up to. It has to be worked out before the view is replaced.
    projectToPixel(vp0, -1.2f, -0.6f, 6.0f, 64, 48, &px, &py);
    device->setLight({0, 0, 1});
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    useMaterial(kRed);
    // The camera moved back 2 (view), the square scaled 2 then moved (world).
    const D3DMATRIX view = translation(0, 0, 2);
    // World first puts the square's centre at z = 0 × 2 + 4 = 4, and the view adds 2 for a depth
    // of 6, near column 24. In the wrong order the scaling would double the view's shift, (0 + 2)
    // × 2 + 4 = 8, and the square would sit near column 26 and miss the pixel.
    const D3DMATRIX world = product(scaling(2, 2, 2), translation(-1.2f, -0.6f, 4.0f));
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_WORLD, &world);
    set(D3DRS_NORMALIZENORMALS, TRUE);  // the scaling shortens the normals
    litSquare(0, 0, 0, 0.1f);
    Picture p = read();
    EXPECT_TRUE(near(p.at(px, py), {255, 0, 0, 255})) << px << "," << py;
    EXPECT_TRUE(p.isBackground(63 - px, py));
}

TEST_F(DeviceTest, LightDirectionStaysInWorldSpaceWhateverTheWorldTransform) {
    useCamera();
    device->setLight({0, 0, 1});
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    useMaterial(kRed);
    // Half a turn about x: a square behind the camera facing away comes round in front,
    // facing the camera and the light.
    D3DMATRIX world{};
    // Negating both y and z is a rotation and not a mirror image. It takes a point at z = -5 to z
    // = 5 and the normal (0, 0, 1) to (0, 0, -1).
    world._11 = 1;
    world._22 = -1;
    world._33 = -1;
    world._44 = 1;
    device->SetTransform(D3DTS_WORLD, &world);
    // Drawn without the world matrix the triangle would be behind the camera. If the light were
    // turned along with the object, or the normal left unturned, the face would look away from the
    // light and come out black.
    const LitVertex v[3] = {{-1, -1, -5, 0, 0, 1}, {1, -1, -5, 0, 0, 1}, {0, 1, -5, 0, 0, 1}};
    device->SetVertexShader(0x12);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(LitVertex));
    EXPECT_TRUE(near(read().at(32, 24), {255, 0, 0, 255}));
}

TEST_F(DeviceTest, NothingNearerThanTheNearPlaneOrBeyondTheFarPlaneIsDrawn) {
    useCamera();  // near 1, far 100
    set(D3DRS_LIGHTING, FALSE);
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    // Squares covering the middle of the view at three depths; unlit they are white.
    const struct {
        float z;
        bool drawn;
    } cases[] = {{0.6f, false}, {1.5f, true}, {99.0f, true}, {150.0f, false}};
    for (const auto& c : cases) {
        frame();
        // Growing the square with its depth keeps its size on screen the same, so the middle pixel
        // is covered in each case and only the near and far planes decide whether it shows.
        litSquare(0, 0, c.z, 0.3f * c.z);
        Picture p = read();
        EXPECT_EQ(!p.isBackground(32, 24), c.drawn) << "z = " << c.z;
    }
}

TEST_F(DeviceTest, NearerSurfaceHidesFartherWithLessEqualAndNotWithGreater) {
    useCamera();
    set(D3DRS_LIGHTING, FALSE);
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    const ColouredVertex nearGreen[3] = {{-1, -1, 3, 0, 0, -1, 0xFF00FF00, 0, 0},
                                         {0, 1, 3, 0, 0, -1, 0xFF00FF00, 0, 0},
                                         {1, -1, 3, 0, 0, -1, 0xFF00FF00, 0, 0}};
    ColouredVertex farRed[3];
    for (int i = 0; i < 3; ++i) {
        farRed[i] = nearGreen[i];
        // Multiplying x, y and z alike by 3 leaves x / z and y / z unchanged, so the red triangle
        // falls on the same pixels as the green one and only depth tells them apart.
        farRed[i].x *= 3;
        farRed[i].y *= 3;
        farRed[i].z = 9;
        farRed[i].colour = 0xFFFF0000;
    }
    const struct {
        DWORD func;
        Rgba centre;
    } cases[] = {{D3DCMP_LESSEQUAL, {0, 255, 0, 255}}, {D3DCMP_GREATER, {255, 0, 0, 255}}};
    for (const auto& c : cases) {
        // The green triangle needs LESSEQUAL put back after the clear, because the function set
        // for the red one outlasts the frame. Under GREATER a nearer surface would fail against a
        // freshly cleared depth buffer.
        frame();
        set(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetVertexShader(0x152);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nearGreen, sizeof(ColouredVertex));
        set(D3DRS_ZFUNC, c.func);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, farRed, sizeof(ColouredVertex));
        EXPECT_TRUE(near(read().at(32, 26), c.centre)) << "func " << c.func;
    }
}

// --- depth ------------------------------------------------------------------------------

TEST_F(DeviceTest, EveryDepthFunctionComparesLikeDirect3D) {
    // Green at depth z is drawn over red at 0.5 when func(z, 0.5) holds.
    const struct {
        // The flags tell whether green shows at depths 0.25, 0.5 and 0.75. The incoming depth is
        // the left operand: LESS draws only at 0.25, because 0.25 < 0.5.
        DWORD func;
        bool at025, at05, at075;
    } cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},       {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},     {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true}, {D3DCMP_ALWAYS, true, true, true},
    };
    for (const auto& c : cases) {
        frame();
        set(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        // ALWAYS makes sure the red quad covers the picture and leaves 0.5 as the stored depth,
        // whichever function the previous case ended with.
        screenQuad(0, 0, 64, 48, 0.5f, 0xFFFF0000);
        set(D3DRS_ZFUNC, c.func);
        screenQuad(0, 0, 20, 48, 0.25f, 0xFF00FF00);
        screenQuad(20, 0, 40, 48, 0.5f, 0xFF00FF00);
        screenQuad(40, 0, 64, 48, 0.75f, 0xFF00FF00);
        Picture p = read();
        const bool drawn[3] = {c.at025, c.at05, c.at075};
        // These columns lie well inside the three green quads, which span 0 to 19, 20 to 39 and 40
        // to 63.
        const int xs[3] = {10, 30, 50};
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(near(p.at(xs[i], 24), drawn[i] ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255}))
                << "func " << c.func << " column " << i;
    }
}

TEST_F(DeviceTest, DepthWritesAndTestingFollowTheirStates) {
    // In the second case green leaves no depth behind, so the far red quad passes the test. In the
    // third, testing is off for both quads, so the later one wins whatever its depth.
    const struct {
        DWORD zenable, zwrite;
        Rgba seen;
    } cases[] = {{TRUE, TRUE, {0, 255, 0, 255}}, {TRUE, FALSE, {255, 0, 0, 255}}, {FALSE, TRUE, {255, 0, 0, 255}}};
    for (const auto& c : cases) {
        frame();
        set(D3DRS_ZENABLE, c.zenable);
        set(D3DRS_ZWRITEENABLE, c.zwrite);
        screenQuad(0, 0, 64, 48, 0.25f, 0xFF00FF00);  // near
        set(D3DRS_ZWRITEENABLE, TRUE);
        screenQuad(0, 0, 64, 48, 0.75f, 0xFFFF0000);  // far, drawn after
        EXPECT_TRUE(near(read().at(32, 24), c.seen)) << c.zenable << " " << c.zwrite;
    }
}

// --- blending ---------------------------------------------------------------------------

TEST_F(DeviceTest, BlendFactorsMixSourceAndDestination) {
    // The destination is (32, 64, 192) and the source (240, 128, 16) with alpha 128, so the
    // channels differ enough to show swapped factors or a wrong channel order.
    const Rgba dst = argbToRgba(0xFF2040C0);
    const std::uint32_t srcArgb = 0x80F08010;
    const Rgba s = argbToRgba(srcArgb);
    const double a = s.a / 255.0;
    auto mix = [&](auto fs, auto fd) {
        auto ch = [&](int sc, int dc) {
            // Each factor is given the source channel as a fraction, which only the colour factors
            // use. For red with SRCALPHA and INVSRCALPHA: 240 × 0.502 + 32 × 0.498 = 136.4, which
            // rounds to 136.
            const double v = sc * fs(sc / 255.0) + dc * fd(sc / 255.0);
            // The sum saturates as it does in the frame buffer: ONE and ONE give red 240 + 32 =
            // 272, held at 255, while green is 128 + 64 = 192.
            return int(std::lround(std::min(255.0, v)));
        };
        return Rgba{ch(s.r, dst.r), ch(s.g, dst.g), ch(s.b, dst.b), 255};
    };
    auto zero = [](double) { return 0.0; };
    auto one = [](double) { return 1.0; };
    auto srcAlpha = [&](double) { return a; };
    auto invSrcAlpha = [&](double) { return 1 - a; };
    auto srcColour = [](double c) { return c; };
    auto invSrcColour = [](double c) { return 1 - c; };
    // The last row turns blending off but leaves factors that would keep the destination; the
    // source must replace it all the same.
    const struct {
        DWORD enable, src, dest;
        Rgba want;
    } cases[] = {
        {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, mix(srcAlpha, invSrcAlpha)},
        {TRUE, D3DBLEND_ONE, D3DBLEND_ZERO, mix(one, zero)},
        {TRUE, D3DBLEND_ZERO, D3DBLEND_ONE, mix(zero, one)},
        {TRUE, D3DBLEND_ONE, D3DBLEND_ONE, mix(one, one)},
        {TRUE, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, mix(srcColour, invSrcColour)},
        {FALSE, D3DBLEND_ZERO, D3DBLEND_ONE, mix(one, zero)},
    };
    // The source alpha must come from the vertex colour for the SRCALPHA row. Once is enough,
    // because the stage settings stay in force over the frames below.
    alphaFromDiffuse();
    for (const auto& c : cases) {
        frame();
        set(D3DRS_ZENABLE, FALSE);
        set(D3DRS_ALPHABLENDENABLE, FALSE);
        // The destination is laid down with blending off, so it is exactly the colour the expected
        // values start from, whatever factors the last case left.
        screenQuad(0, 0, 64, 48, 0, 0xFF2040C0);
        set(D3DRS_ALPHABLENDENABLE, c.enable);
        set(D3DRS_SRCBLEND, c.src);
        set(D3DRS_DESTBLEND, c.dest);
        screenQuad(10, 10, 50, 40, 0, srcArgb);
        const Rgba got = read().at(30, 25);
        EXPECT_TRUE(near(got, c.want)) << "blend " << c.src << "/" << c.dest;
        EXPECT_EQ(got.a, 255) << "the picture is opaque";
    }
}

// --- culling ----------------------------------------------------------------------------

TEST_F(DeviceTest, CullModesFollowTheWindingSeenOnScreen) {
    const D3DMATRIX vp = useCamera();
    set(D3DRS_LIGHTING, FALSE);
    // On screen (y down): top-left, top-right, bottom-left is clockwise.
    const ScreenVertex cwScreen[3] = {{10, 10, 0.5f, 1, 0xFFFFFFFF}, {50, 10, 0.5f, 1, 0xFFFFFFFF},
                                      {10, 40, 0.5f, 1, 0xFFFFFFFF}};
    // Swapping the last two corners turns the winding round and keeps the same area, so the same
    // probe pixel serves both triangles.
    const ScreenVertex ccwScreen[3] = {cwScreen[0], cwScreen[2], cwScreen[1]};
    // The same in the world: x right, y up, in front of the camera.
    const LitVertex cwWorld[3] = {{-1, 1, 4, 0, 0, -1}, {1, 1, 4, 0, 0, -1}, {-1, -1, 4, 0, 0, -1}};
    const LitVertex ccwWorld[3] = {cwWorld[0], cwWorld[2], cwWorld[1]};
    int wx, wy;
    // The point lies inside the world triangle and lands near pixel (27, 19).
    projectToPixel(vp, -0.5f, 0.5f, 4, 64, 48, &wx, &wy);

    // Direct3D's cull mode names the winding that is thrown away, so D3DCULL_CW leaves only the
    // counter-clockwise triangle.
    const struct {
        DWORD mode;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}, {D3DCULL_NONE, true, true}};
    for (const auto& c : cases) {
        for (bool clockwise : {true, false}) {
            const bool drawn = clockwise ? c.cwDrawn : c.ccwDrawn;
            frame();
            set(D3DRS_CULLMODE, c.mode);
            device->SetVertexShader(0x44);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise ? cwScreen : ccwScreen, sizeof(ScreenVertex));
            EXPECT_EQ(!read().isBackground(20, 18), drawn) << "window pixels, mode " << c.mode << " cw " << clockwise;

            // The same cull mode, still set, must give the same answer for transformed vertices as
            // for window pixels, although y runs up in one and down in the other.
            frame();
            device->SetVertexShader(0x12);
            device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise ? cwWorld : ccwWorld, sizeof(LitVertex));
            EXPECT_EQ(!read().isBackground(wx, wy), drawn) << "world, mode " << c.mode << " cw " << clockwise;
        }
    }
}

// --- lighting and colour ----------------------------------------------------------------

TEST_F(DeviceTest, AmbientLevelAndEmissiveLightTheUnlitSide) {
    useCamera();
    device->setLight({0, 0, -1});  // toward the camera: the facing side gets no direct light
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    const struct {
        DWORD ambient;
        D3DCOLORVALUE emissive;
        Rgba want;
    } cases[] = {
        {0x00000000, {0, 0, 0, 1}, {0, 0, 0, 255}},
        {0x00404040, {0, 0, 0, 1}, {0x40, 0x40, 0x40, 255}},
        {0x00FF0000, {0, 0, 0, 1}, {255, 0, 0, 255}},
        {0x00000000, {0, 0, 0.5f, 1}, {0, 0, 128, 255}},
    };
    for (const auto& c : cases) {
        frame();
        set(D3DRS_AMBIENT, c.ambient);
        // The green diffuse shows up as soon as any direct light leaks in. The white ambient
        // reflectance passes the ambient level through unchanged, so 0x40 stays 0x40; emissive 0.5
        // is added by itself and gives 127.5, about 128.
        useMaterial({0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, c.emissive);
        litSquare(0, 0, 5, 1);
        EXPECT_TRUE(near(read().at(32, 24), c.want)) << std::hex << c.ambient;
    }
}

TEST_F(DeviceTest, SpecularHighlightOnlyWhenEnabled) {
    useCamera();
    device->setLight({0, 0, 1});  // from the camera: the reflection comes straight back
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    for (DWORD enabled : {FALSE, TRUE}) {
        frame();
        set(D3DRS_SPECULARENABLE, enabled);
        // Diffuse is only red and specular only blue, so the two parts can be read apart: red
        // stays at 0.5 × 255, about 128, with or without the highlight.
        useMaterial({0.5f, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, 10);
        // The small square at the centre keeps the light, the normal and the view direction almost
        // in line over its whole area. The highlight is therefore close to full strength even if
        // it is worked out only at the corners.
        litSquare(0, 0, 5, 0.2f);
        const Rgba c = read().at(32, 24);
        EXPECT_NEAR(c.r, 128, 2);
        if (enabled) {
            EXPECT_GT(c.b, 240);
        } else {
            EXPECT_EQ(c.b, 0);
        }
    }
}

TEST_F(DeviceTest, ScaledNormalsDimTheLightUnlessNormalised) {
    useCamera();
    device->setLight({0, 0, 1});
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    const D3DMATRIX world = product(scaling(2, 2, 2), translation(0, 0, 5));
    // Normals go through the inverse of the scaling, so scaling by 2 halves them. Left alone they
    // give 0.5 × 255, about 128; made unit length again they give the full 255.
    const struct {
        DWORD normalize;
        int red;
    } cases[] = {{FALSE, 128}, {TRUE, 255}};
    for (const auto& c : cases) {
        frame();
        device->SetTransform(D3DTS_WORLD, &world);
        set(D3DRS_NORMALIZENORMALS, c.normalize);
        useMaterial(kRed);
        litSquare(0, 0, 0, 0.3f);
        EXPECT_NEAR(read().at(32, 24).r, c.red, 2) << c.normalize;
    }
}

TEST_F(DeviceTest, VertexColourWithAlphaReplacesTheDiffuseMaterial) {
    useCamera();
    device->setLight({0, 0, 1});
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    set(D3DRS_ALPHABLENDENABLE, TRUE);
    set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    alphaFromDiffuse();
    useMaterial(kRed);
    const std::uint32_t halfGreen = 0x8000FF00;
    const ColouredVertex v[4] = {{-2, 1, 5, 0, 0, -1, halfGreen, 0, 0}, {0, 1, 5, 0, 0, -1, halfGreen, 0, 0},
                                 {-2, -1, 5, 0, 0, -1, halfGreen, 0, 0}, {0, -1, 5, 0, 0, -1, halfGreen, 0, 0}};
    // The material is still red, so a green result shows that the diffuse colour and its alpha
    // were both taken from the vertices.
    device->SetVertexShader(0x152);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColouredVertex)), D3D_OK);
    // Then a mesh without vertex colours takes the material again.
    litSquare(1, 0, 5, 0.5f);
    Picture p = read();
    const double a = 128 / 255.0;
    // The light falls straight on and the source is pure green with alpha 128 / 255, so red and
    // blue keep only the background's share while green gets 255 × a on top of its share.
    const Rgba mixed{int(std::lround(kBackground.r * (1 - a))), int(std::lround(255 * a + kBackground.g * (1 - a))),
                     int(std::lround(kBackground.b * (1 - a))), 255};
    EXPECT_TRUE(near(p.at(20, 24), mixed));
    // The material's alpha is 1, so with blending still on no background shows through. Green left
    // over from the previous draw's vertex colour would fail here.
    EXPECT_TRUE(near(p.at(42, 24), {255, 0, 0, 255}));
}

TEST_F(DeviceTest, WithoutLightingVerticesShowTheirOwnColourOrWhite) {
    useCamera();
    set(D3DRS_LIGHTING, FALSE);
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    // The red material is there to be ignored: with lighting off it must show neither in the
    // coloured triangle nor in the square, whose vertices have no colour and turn white.
    useMaterial(kRed);
    const ColouredVertex v[3] = {{-2, 1, 5, 0, 0, -1, 0xFF3060A0, 0, 0}, {0, 1, 5, 0, 0, -1, 0xFF3060A0, 0, 0},
                                 {-2, -1, 5, 0, 0, -1, 0xFF3060A0, 0, 0}};
    device->SetVertexShader(0x152);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ColouredVertex));
    litSquare(1, 0, 5, 0.5f);
    Picture p = read();
    EXPECT_TRUE(near(p.at(20, 20), {0x30, 0x60, 0xA0, 255}));
    EXPECT_TRUE(near(p.at(42, 24), {255, 255, 255, 255}));
}

TEST_F(DeviceTest, TextureStageWithoutTextureGivesTheDiffuseColourOrWhite) {
    const std::uint32_t halfRed = 0x80FF0000;
    const double a = 128 / 255.0;
    auto over = [&](Rgba c, double alpha) {
        return Rgba{int(std::lround(c.r * alpha + kBackground.r * (1 - alpha))),
                    int(std::lround(c.g * alpha + kBackground.g * (1 - alpha))),
                    int(std::lround(c.b * alpha + kBackground.b * (1 - alpha))), 255};
    };
    const Rgba red{255, 0, 0, 255}, white{255, 255, 255, 255};
    // A missing texture reads as opaque white. Where alpha is modulated, the vertex alpha of 128
    // blends with the background; where alpha is taken from the texture, the quad is opaque.
    // DISABLE switches off the whole stage, so its alpha choice does not count either and the
    // vertex alpha comes through.
    const struct {
        DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
        Rgba want;
    } cases[] = {
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, over(red, a)},
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, over(red, a)},
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         over(white, a)},
        {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, red},
        {D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         over(red, a)},
        // Direct3D's defaults: colour modulated with the texture, alpha the texture's own.
        {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, red},
    };
    for (const auto& c : cases) {
        frame();
        set(D3DRS_ALPHABLENDENABLE, TRUE);
        set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The texture and the six settings are written again for each case, so nothing from an
        // earlier row can decide the result.
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.colourOp);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.colourArg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.colourArg2);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alphaArg1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, c.alphaArg2);
        screenQuad(10, 10, 50, 40, 0, halfRed);
        EXPECT_TRUE(near(read().at(30, 25), c.want)) << "ops " << c.colourOp << "/" << c.alphaOp;
    }
}

// --- window-pixel vertices and primitive types ------------------------------------------

TEST_F(DeviceTest, SpecularVertexColourIsAddedWhenEnabled) {
    struct V {
        float x, y, z, rhw;
        std::uint32_t diffuse, specular;
        float u, v;
    };
    // Four floats, two colours and a texture pair make 16 + 8 + 8 = 32 bytes. The size is also
    // passed as the stride, so padding would shift what format 0x1C4 reads.
    static_assert(sizeof(V) == 32);
    for (DWORD enabled : {FALSE, TRUE}) {
        frame();
        set(D3DRS_SPECULARENABLE, enabled);
        const V v[4] = {{9.5f, 9.5f, 0, 1, 0xFF400000, 0xFF004000, 0, 0},
                        {49.5f, 9.5f, 0, 1, 0xFF400000, 0xFF004000, 0, 0},
                        {9.5f, 39.5f, 0, 1, 0xFF400000, 0xFF004000, 0, 0},
                        {49.5f, 39.5f, 0, 1, 0xFF400000, 0xFF004000, 0, 0}};
        device->SetVertexShader(0x1C4);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V));
        // The two colours share no channel: the diffuse gives red 0x40 and the specular adds green
        // 0x40 only when the state is on.
        EXPECT_TRUE(near(read().at(30, 25), {0x40, enabled ? 0x40 : 0, 0, 255})) << enabled;
    }
}

TEST_F(DeviceTest, TrianglePrimitiveTypesCountTheirVertices) {
    // Each fills pixels 10..29 both ways, from two triangles.
    const std::uint32_t c = 0xFFFFFFFF;
    // Pixel centres lie on whole numbers, so edges at 9.5 and 29.5 take in the centres 10 to 29
    // without touching one.
    const ScreenVertex tl{9.5f, 9.5f, 0, 1, c}, tr{29.5f, 9.5f, 0, 1, c}, bl{9.5f, 29.5f, 0, 1, c},
        br{29.5f, 29.5f, 0, 1, c};
    // The count passed to the draw is in triangles: two of them need 6 vertices as a list but only
    // 4 as a strip or a fan. The strip ends bl, br and the fan br, bl, since a fan's triangles
    // share the first vertex.
    const ScreenVertex list[6] = {tl, tr, bl, bl, tr, br};
    const ScreenVertex strip[4] = {tl, tr, bl, br};
    const ScreenVertex fan[4] = {tl, tr, br, bl};
    const struct {
        D3DPRIMITIVETYPE type;
        const ScreenVertex* v;
    } cases[] = {{D3DPT_TRIANGLELIST, list}, {D3DPT_TRIANGLESTRIP, strip}, {D3DPT_TRIANGLEFAN, fan}};
    for (const auto& k : cases) {
        frame();
        set(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetVertexShader(0x44);
        device->DrawPrimitiveUP(k.type, 2, k.v, sizeof(ScreenVertex));
        Picture p = read();
        // The probes sit near the four corners, so a missing triangle leaves at least one of them
        // on the background.
        for (auto [x, y] : {std::pair{11, 11}, {28, 11}, {11, 28}, {28, 28}})
            EXPECT_FALSE(p.isBackground(x, y)) << "type " << k.type << " at " << x << "," << y;
        EXPECT_TRUE(p.isBackground(31, 20)) << "type " << k.type;
        EXPECT_TRUE(p.isBackground(20, 31)) << "type " << k.type;
    }
}

// Lines at whole-pixel coordinates, with and without multisampling.
class LineTest : public GLFixture, public ::testing::WithParamInterface<int> {
protected:
    // The parameter is the number of samples asked of the context; 0 asks for no multisampling.
    LineTest() : GLFixture(64, 48, GetParam()) {}
};

TEST_P(LineTest, WindowPixelLinesLightTheirPixelsCountingYDown) {
    set(D3DRS_ZENABLE, FALSE);
    const ScreenVertex lines[4] = {{10, 20, 0, 1, 0xFFFFFF00}, {50, 20, 0, 1, 0xFFFFFF00},  // horizontal
                                   {5, 30, 0, 1, 0xFF00FFFF},  {5, 45, 0, 1, 0xFF00FFFF}};  // vertical
    device->SetVertexShader(0x44);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 2, lines, sizeof(ScreenVertex)), D3D_OK);
    Picture p = read();
    const Rgba yellow{255, 255, 0, 255}, cyan{0, 255, 255, 255};
    // The ends at 10 and 50 are left out because their coverage differs with multisampling. The
    // rows on both sides must stay empty, so the line is one pixel thick and not shifted by half a
    // pixel.
    for (int x = 11; x < 49; ++x) {
        ASSERT_TRUE(near(p.at(x, 20), yellow)) << "x " << x;
        ASSERT_TRUE(p.isBackground(x, 19)) << "x " << x;
        ASSERT_TRUE(p.isBackground(x, 21)) << "x " << x;
    }
    for (int y = 31; y < 44; ++y) {
        ASSERT_TRUE(near(p.at(5, y), cyan)) << "y " << y;
        ASSERT_TRUE(p.isBackground(4, y) && p.isBackground(6, y)) << "y " << y;
    }
    EXPECT_TRUE(p.isBackground(8, 20));
    EXPECT_TRUE(p.isBackground(52, 20));
    // The check asks the context for its own sample count and does not go by the test's parameter.
    if (ctx->samples() == 0) {
        // Single-sampled lines take the first pixel and leave out the last, as Direct3D does.
        EXPECT_TRUE(near(p.at(10, 20), yellow));
        EXPECT_TRUE(p.isBackground(50, 20));
    }
}

TEST_P(LineTest, LineStripsAndWiderVerticesFollowTheStride) {
    struct V {
        float x, y, z, rhw;
        std::uint32_t colour;
        float u, v;
    };
    // The texture pair makes the vertex 28 bytes where a plain window-pixel vertex has 20. A
    // device that stepped by 20 would read the second and third points from the wrong place.
    static_assert(sizeof(V) == 28);
    set(D3DRS_ZENABLE, FALSE);
    const V strip[3] = {{10, 10, 0, 1, 0xFFFF00FF, 0, 0}, {40, 10, 0, 1, 0xFFFF00FF, 0, 0},
                        {40, 40, 0, 1, 0xFFFF00FF, 0, 0}};
    device->SetVertexShader(0x144);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(V)), D3D_OK);
    Picture p = read();
    EXPECT_TRUE(near(p.at(25, 10), {255, 0, 255, 255}));
    EXPECT_TRUE(near(p.at(40, 25), {255, 0, 255, 255}));
    // The pixel lies on the straight line from the first point to the last, so it would light up
    // if the strip were closed or its middle point skipped.
    EXPECT_TRUE(p.isBackground(25, 25));
}

TEST_P(LineTest, SmoothedLinesStayOnTheirRow) {
    set(D3DRS_ZENABLE, FALSE);
    set(D3DRS_EDGEANTIALIAS, TRUE);
    set(D3DRS_ALPHABLENDENABLE, TRUE);
    set(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    set(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const ScreenVertex line[2] = {{10, 20, 0, 1, 0xFFFFFFFF}, {50, 20, 0, 1, 0xFFFFFFFF}};
    device->SetVertexShader(0x44);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ScreenVertex)), D3D_OK);
    Picture p = read();
    // Smoothing may spread some light to the rows next to the line, so 19 and 21 are not checked.
    // Row 20 must hold most of it and rows two away nearly none; a line drawn half a pixel off
    // would split its light.
    for (int x = 12; x < 48; x += 5) {
        EXPECT_GT(p.at(x, 20).g, 200) << x;
        EXPECT_LT(p.at(x, 18).g, 60) << x;
        EXPECT_LT(p.at(x, 22).g, 60) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, LineTest, ::testing::Values(0, 4));

// --- user memory on the GPU ---------------------------------------------------------------

// A grid of small triangles big enough to be kept in a GPU buffer.
std::vector<ScreenVertex> grid(std::uint32_t colour, float x0, float y0) {
    // The grid has 10 × 10 cells of two triangles: 600 vertices of 20 bytes, 12000 bytes in all.
    // That size decides which cache limits keep it on the GPU.
    std::vector<ScreenVertex> v;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            // Cells are 2 pixels wide, and the half pixel back puts their edges between pixel
            // centres, so the grid fills exactly 20 × 20 pixels from (x0, y0).
            const float l = x0 + i * 2 - 0.5f, t = y0 + j * 2 - 0.5f;
            // Both triangles run clockwise on screen, so the grid survives the default culling.
            for (auto [dx, dy] : {std::pair{0, 0}, {2, 0}, {0, 2}, {0, 2}, {2, 0}, {2, 2}})
                v.push_back({l + dx, t + dy, 0, 1, colour});
        }
    return v;
}

class CacheTest : public GLFixture, public ::testing::WithParamInterface<std::size_t> {
protected:
    // It is static because its result is an argument to the base class constructor, before any
    // part of the object exists.
    static vireo::BufferCache::Limits limits(std::size_t minBytes) {
        vireo::BufferCache::Limits l;
        l.minBytes = minBytes;
        // A short idle limit lets a handful of empty frames age a buffer out.
        l.maxIdleFrames = 3;
        return l;
    }
    CacheTest() : GLFixture(64, 48, 4, limits(GetParam())) {}
};

TEST_P(CacheTest, IndexedDrawsReadFromTheFirstVertexNamed) {
    // Three vertices before the quad that must not be drawn.
    std::vector<ScreenVertex> v = {{40, 40, 0, 1, 0xFFFF0000}, {60, 40, 0, 1, 0xFFFF0000}, {40, 46, 0, 1, 0xFFFF0000},
                                   {9.5f, 9.5f, 0, 1, 0xFF00FF00}, {29.5f, 9.5f, 0, 1, 0xFF00FF00},
                                   {9.5f, 29.5f, 0, 1, 0xFF00FF00}, {29.5f, 29.5f, 0, 1, 0xFF00FF00}};
    const WORD indices[6] = {3, 4, 5, 5, 4, 6};
    set(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexShader(0x44);
    for (int f = 0; f < 3; ++f) {  // first sight, resident, unchanged
        frame();
        // The range named is vertices 3 to 6, but the indices still count from the start of the
        // array. If only that range is uploaded, the offset has to be made up for, or index 3
        // would fetch the wrong vertex.
        ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 3, 4, 2, indices, D3DFMT_INDEX16, v.data(),
                                                 sizeof(ScreenVertex)),
                  D3D_OK);
        Picture p = read();
        EXPECT_TRUE(near(p.at(20, 20), {0, 255, 0, 255})) << "frame " << f;
        // The pixel is inside the red triangle made of vertices 0 to 2, so it shows up if the draw
        // reads from the start of the array.
        EXPECT_TRUE(p.isBackground(45, 42)) << "frame " << f;
    }
}

TEST_P(CacheTest, ChangedBytesAreUploadedAgainAndUnchangedOnesAreNot) {
    std::vector<ScreenVertex> v = grid(0xFF0000FF, 10, 10);
    set(D3DRS_ZENABLE, FALSE);
    device->SetVertexShader(0x44);
    auto drawFrame = [&] {
        frame();
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(ScreenVertex));
        return read().at(20, 20);
    };
    EXPECT_TRUE(near(drawFrame(), {0, 0, 255, 255}));
    EXPECT_TRUE(near(drawFrame(), {0, 0, 255, 255}));
    EXPECT_TRUE(near(drawFrame(), {0, 0, 255, 255}));
    // By now the mesh has been drawn from user memory once, uploaded on its second frame and
    // reused on its third, hence one upload and one hit.
    const auto before = device->cacheStats();
    for (auto& vertex : v) vertex.colour = 0xFFFFFF00;
    EXPECT_TRUE(near(drawFrame(), {255, 255, 0, 255}));
    const auto after = device->cacheStats();
    if (GetParam() <= v.size() * sizeof(ScreenVertex)) {
        EXPECT_EQ(before.uploads, 1u);
        EXPECT_EQ(before.hits, 1u);
        EXPECT_EQ(after.reuploads, before.reuploads + 1);
        // The new bytes take the place of the old ones, so the resident size stays at one copy of
        // 12000 bytes.
        EXPECT_EQ(after.residentBytes, v.size() * sizeof(ScreenVertex));
    } else {
        EXPECT_EQ(after.uploads, 0u);
        // Below the size limit nothing is kept, and the four frames are four draws straight from
        // user memory.
        EXPECT_EQ(after.clientDraws, 4u);
    }
}

TEST_P(CacheTest, IdleBuffersAreDropped) {
    std::vector<ScreenVertex> v = grid(0xFF0000FF, 10, 10);
    device->SetVertexShader(0x44);
    // Two frames are needed: the first sight of a mesh does not make it resident, the second does.
    for (int f = 0; f < 2; ++f) {
        frame();
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(ScreenVertex));
    }
    const std::size_t resident = device->cacheStats().entries;
    EXPECT_EQ(resident, GetParam() <= v.size() * sizeof(ScreenVertex) ? 1u : 0u);
    // Five frames without a draw are more than the idle limit of 3, so the buffer must be gone
    // without anyone asking for it again.
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(device->cacheStats().entries, 0u);
    EXPECT_EQ(device->cacheStats().residentBytes, 0u);
    EXPECT_EQ(device->cacheStats().evictions, resident);
}

TEST_P(CacheTest, StampedMemoryIsNotReadAgainUntilItsStampChanges) {
    std::vector<ScreenVertex> v = grid(0xFF0000FF, 10, 10);
    const std::size_t bytes = v.size() * sizeof(ScreenVertex);
    const bool resident = GetParam() <= bytes;
    set(D3DRS_ZENABLE, FALSE);
    device->SetVertexShader(0x44);
    auto drawFrame = [&](std::uint64_t stamp) {
        frame();
        // The first stamp speaks for the vertices and the second for the indices; 0 means nothing
        // is promised about the memory.
        device->SetMemoryStamps(stamp, 0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(ScreenVertex));
        return read().at(20, 20);
    };
    const std::uint64_t first = device->NewMemoryStamp();
    for (int f = 0; f < 3; ++f) EXPECT_TRUE(near(drawFrame(first), {0, 0, 255, 255})) << "frame " << f;
    // Under an unchanged stamp the cache takes the bytes as unchanged without fingerprinting them,
    // even for the upload on the second frame. The third frame is the one hit.
    EXPECT_EQ(device->cacheStats().hashedBytes, 0u);
    EXPECT_EQ(device->cacheStats().hits, resident ? 1u : 0u);

    for (auto& vertex : v) vertex.colour = 0xFFFFFF00;
    // The caller must take a new stamp after changing the memory; the old one would still promise
    // the blue colours.
    const std::uint64_t second = device->NewMemoryStamp();
    EXPECT_NE(second, first);
    EXPECT_TRUE(near(drawFrame(second), {255, 255, 0, 255}));
    EXPECT_EQ(device->cacheStats().reuploads, resident ? 1u : 0u);
    EXPECT_EQ(device->cacheStats().hashedBytes, 0u);

    // Unstamped, the same memory is read and found to differ from what the stamp promised
    // nothing about; a stamp set before one draw does not carry over to the next.
    for (auto& vertex : v) vertex.colour = 0xFF00FF00;
    EXPECT_TRUE(near(drawFrame(0), {0, 255, 0, 255}));
    device->SetMemoryStamps(second, 0);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 0, v.data(), sizeof(ScreenVertex));
    EXPECT_TRUE(near(drawFrame(0), {0, 255, 0, 255}));
    // Two frames were drawn with stamp 0, and each fingerprints the full 12000 bytes, 24000
    // together. A mesh too small to be kept is never fingerprinted.
    EXPECT_EQ(device->cacheStats().hashedBytes, resident ? 2 * bytes : 0u);
}

TEST_P(CacheTest, StampedIndicesAreCheckedAgainUnderANewStampOrRange) {
    std::vector<ScreenVertex> v = grid(0xFF0000FF, 10, 10);
    std::vector<WORD> indices(v.size());
    // The indices run from 0 to 599 in order, so the last one sits exactly on the edge of the
    // allowed range.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = WORD(i);
    const UINT n = UINT(v.size()), faces = n / 3;
    device->SetVertexShader(0x44);
    auto draw = [&](std::uint64_t stamp, UINT vertexCount) {
        device->SetMemoryStamps(stamp, stamp);
        return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, vertexCount, faces, indices.data(),
                                              D3DFMT_INDEX16, v.data(), sizeof(ScreenVertex));
    };
    const std::uint64_t stamp = device->NewMemoryStamp();
    for (int f = 0; f < 2; ++f) {
        frame();
        EXPECT_EQ(draw(stamp, n), D3D_OK);
    }
    // The indices and their stamp are the same as in the accepted draws, but 599 vertices allow
    // only 0 to 598. An earlier check under this stamp therefore counts only for the range it was
    // made with.
    EXPECT_EQ(draw(stamp, n - 1), D3DERR_INVALIDCALL);  // the last index now lies outside
    // Index 600 is one past the end of the 600 vertices. A new stamp must lead to a new check, and
    // so must no stamp at all.
    indices.back() = WORD(n);
    EXPECT_EQ(draw(device->NewMemoryStamp(), n), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(0, n), D3DERR_INVALIDCALL);
}

// The 12000-byte grid is kept under limits of 0 and 1024 and stays in user memory under 1 << 20,
// so both ways of drawing must give the same pictures. The seven-vertex mesh of the indexed test
// is under 1024 bytes and is kept only with 0.
INSTANTIATE_TEST_SUITE_P(MinBytes, CacheTest, ::testing::Values(std::size_t(0), std::size_t(1024), std::size_t(1) << 20));

TEST(BufferCacheCapTest, OverTheCapTheLeastRecentlyUsedGoesFirst) {
    std::string error;
    auto ctx = vireo::HeadlessContext::create(64, 48, 0, &error);
    ASSERT_NE(ctx, nullptr) << "no OpenGL context through EGL: " << error;
    vireo::BufferCache::Limits limits;
    limits.minBytes = 0;
    limits.maxBytes = 10000;
    // The device is declared after the context, so it is destroyed first, while the context its
    // buffers belong to still exists.
    vireo::GLDevice device(limits);
    std::vector<ScreenVertex> a = grid(0xFFFF0000, 0, 0), b = grid(0xFF00FF00, 30, 0);
    ASSERT_EQ(a.size() * sizeof(ScreenVertex), 12000u);  // more than the cap alone: never resident
    // The first 300 vertices are the top five rows of cells. One mesh of 6000 bytes fits under the
    // cap of 10000, but two need 12000.
    a.resize(300);                                        // 6000 bytes each
    b.resize(300);
    device.SetVertexShader(0x44);
    auto drawFrame = [&](std::initializer_list<std::vector<ScreenVertex>*> meshes) {
        ctx->beginFrame();
        device.beginFrame(64, 48);
        for (auto* m : meshes) device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 100, m->data(), sizeof(ScreenVertex));
        device.endFrame();
        return Picture{64, 48, ctx->readPixels()};
    };
    drawFrame({&a, &b});
    drawFrame({&a, &b});  // a resident; b does not fit beside it
    // Both meshes are due for a buffer in the second frame, but a was already used in it and is
    // not thrown out for b, which is drawn from user memory instead.
    EXPECT_EQ(device.cacheStats().entries, 1u);
    EXPECT_EQ(device.cacheStats().residentBytes, 6000u);
    Picture p = drawFrame({&b});  // a unused this frame: it gives way to b
    EXPECT_EQ(device.cacheStats().entries, 1u);
    EXPECT_EQ(device.cacheStats().evictions, 1u);
    // The grid b starts at column 30, so (31, 1) is in its first cell, while (1, 1) belongs to a,
    // which was not drawn this time.
    EXPECT_TRUE(near(p.at(31, 1), {0, 255, 0, 255}));
    EXPECT_TRUE(p.isBackground(1, 1));
}

}  // namespace
