/*
 * Tests the host engine from the plug-in's side, through the global accessors and the Win32 dialog
 * calls, and then looks at the result through Engine::instance(). Apart from the loader and text
 * conversion tests, they share that one engine, so the fixtures reset it before and after each
 * test. Renderer tests put a recording device in place and compare the calls it logged, while
 * picture tests draw through OpenGL and read pixels back. Dialog and resource tests meet in one
 * rule: a path confirmed in a dialog becomes readable through the resource library. The build has
 * to supply the paths of the cloud assets, the engine library and the fake plug-in as macros.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/PluginLoader.h"
#include "engine/Utf16.h"
#include "engine/VertexFormat.h"
#include "vireo/Vireo.h"
#include "win32/FileDialog.h"

namespace fs = std::filesystem;
using vireo::Engine;

namespace {

// The engine is a process-wide singleton, so settings would leak from one test to the next.
// Resetting before protects this test from what ran earlier; resetting after drops listeners,
// askers and files that belong to the test.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { engine().reset(); }
    void TearDown() override { engine().reset(); }
    static Engine& engine() { return Engine::instance(); }
};

// Points are row vectors here, so the offset belongs in the fourth row: (1, 2, 3) times
// translation(4, -3, 7) gives (5, -1, 10).
D3DMATRIX translation(float x, float y, float z) {
    D3DMATRIX m = vireo::identityMatrix();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// The matrix starts as all zeros, so the last diagonal element has to be set by hand; left at 0 it
// would turn w into 0 for each point transformed.
D3DMATRIX scaling(float s) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = s;
    m._44 = 1.0f;
    return m;
}

// Compares bits, not values, so it suits matrices that were copied unchanged. Two results computed
// in different ways could fail by a rounding step, and 0 and -0 count as different.
bool sameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gauss-Jordan, for checking the camera against a pick ray built the plug-in's way.
D3DMATRIX inverse(const D3DMATRIX& m) {
    // The left half holds m and the right half the identity. The row steps that turn the left half
    // into the identity turn the right half into the inverse. Works in double so that float
    // rounding does not add to the error being measured.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m.m[r][c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        // Takes the row with the largest value in this column as the pivot. This is needed, not
        // just more exact: the camera looks along +y with +z up, so its view matrix has a zero on
        // the diagonal. A singular matrix would still end in a division by zero.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        const double p = a[c][c];
        for (double& v : a[c]) v /= p;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // The factor is copied first because the inner loop overwrites a[r][c] when k reaches
            // c. Rows above the pivot are cleared as well as those below, so no back substitution
            // is needed.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    D3DMATRIX out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = float(a[r][c + 4]);
    return out;
}

// The rotation matrix (row vectors) of a quaternion, as the plug-in's D3DX builds it.
D3DMATRIX rotationOf(const D3DXQUATERNION& q) {
    // Needs a unit quaternion, since nothing is normalised here. For a turn of 0.5 rad about z, q
    // is (0, 0, 0.247, 0.969); then _11 is 0.878 and _12 is 0.479, so (1, 0, 0) turns towards +y.
    D3DMATRIX m = vireo::identityMatrix();
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m._11 = 1 - 2 * (y * y + z * z);
    m._12 = 2 * (x * y + z * w);
    m._13 = 2 * (x * z - y * w);
    m._21 = 2 * (x * y - z * w);
    m._22 = 1 - 2 * (x * x + z * z);
    m._23 = 2 * (y * z + x * w);
    m._31 = 2 * (x * z + y * w);
    m._32 = 2 * (y * z - x * w);
    m._33 = 1 - 2 * (x * x + y * y);
    return m;
}

// Position in pixels from the top left corner with y growing downwards, and a depth between 0 and
// 1 for the points in view.
struct Screen {
    float x, y, depth;
};

// Projects without a world matrix, through the same camera call a plug-in makes. The camera
// pointer is not checked, so this cannot be used while the camera is disabled.
Screen project(const D3DVECTOR& p) {
    Screen s{};
    get_irenderer()->get_camera()->project_to_screen(&s.x, &s.y, &s.depth, &p, 0);
    return s;
}

}  // namespace

// ---- camera and viewport ----

using CameraTest = HostTest;

TEST_F(CameraTest, MoleculeAxesLandWhereTheScreenShowsThem) {
    // The default viewport is 574 by 423, so the origin lands on half of each: 287 and 211.5.
    const Screen centre = project({0, 0, 0});
    EXPECT_FLOAT_EQ(centre.x, 287.0f);
    EXPECT_FLOAT_EQ(centre.y, 211.5f);
    EXPECT_GT(centre.depth, 0.0f);
    EXPECT_LT(centre.depth, 1.0f);

    // At the origin's distance one unit covers 40 pixels, so this point lies about 400 pixels
    // right of the centre. That is outside the viewport, and projecting does not clip it.
    const Screen right = project({10, 0, 0});
    EXPECT_GT(right.x, centre.x + 10);
    EXPECT_FLOAT_EQ(right.y, centre.y);

    const Screen up = project({0, 0, 10});
    EXPECT_LT(up.y, centre.y - 10);
    EXPECT_FLOAT_EQ(up.x, centre.x);

    // +y is away from the camera: deeper, and drawn smaller.
    const Screen far = project({10, 20, 0});
    // The camera stands 100 units back, so at y = 20 the distance is 120 and the offset shrinks
    // from 400 pixels to about 333.
    EXPECT_GT(far.depth, centre.depth);
    EXPECT_LT(far.x - centre.x, right.x - centre.x);
}

TEST_F(CameraTest, ATranslateDragKeepsTheMoleculeUnderThePointer) {
    // A translate drag shifts the molecule 0.025 units a pixel whatever the zoom.
    const Screen centre = project({0, 0, 0});
    // Checks both directions and both small and large drags: 120 pixels are 3 units, which must
    // project back to 120 pixels. The z shift is negated because screen y grows downwards while z
    // points up.
    for (const int pixels : {-200, -37, 1, 120}) {
        const float shift = 0.025f * float(pixels);
        EXPECT_NEAR(project({shift, 0, 0}).x - centre.x, float(pixels), 0.01f) << pixels;
        EXPECT_NEAR(project({0, 0, -shift}).y - centre.y, float(pixels), 0.01f) << pixels;
    }
}

TEST_F(CameraTest, PerspectiveIsMildAcrossAFittedMolecule) {
    // A fitted molecule is about as deep as the view is high (10.6 units): its near and far
    // sides differ in scale by a few per cent, so a fit that scales what it measured fills
    // the picture without cutting the near atoms off.
    const Screen centre = project({0, 0, 0});
    // Seen from 100 units away, the near side is at 94.7 and the far side at 105.3. Their scales
    // against the middle are 100/94.7 = 1.056 and 100/105.3 = 0.950, just inside the limits below.
    const float nearScale = project({1, -5.3f, 0}).x - centre.x;
    const float farScale = project({1, 5.3f, 0}).x - centre.x;
    const float middle = project({1, 0, 0}).x - centre.x;
    EXPECT_LT(nearScale / middle, 1.06f);
    EXPECT_GT(farScale / middle, 0.94f);
    EXPECT_GT(nearScale, farScale);
}

TEST_F(CameraTest, ProjectedBoxBoundsItsCorners) {
    icamera* camera = get_irenderer()->get_camera();
    // The boxes cover one around the centre, one nearer the camera, one far behind the molecule,
    // and one only about four pixels wide, where a wrong rounding would show most.
    const _box3d boxes[] = {
        {{-1, -1, -1}, {1, 1, 1}},
        {{10, -30, 5}, {14, -20, 9}},
        {{-40, 20, -3}, {-38, 60, 30}},
        {{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}},
    };
    for (const _box3d& box : boxes) {
        RECT rect{};
        camera->project_box(&box, &rect, 0);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        // The three bits of the counter choose min or max for x, y and z, so 0 to 7 visits each
        // corner once. Corner 5, for example, is (max.x, min.y, max.z).
        for (int corner = 0; corner < 8; ++corner) {
            const Screen s = project({(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                      (corner & 4) ? box.max.z : box.min.z});
            minX = std::min(minX, s.x);
            maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y);
            maxY = std::max(maxY, s.y);
        }
        // The rectangle holds whole pixels, so its edges must be rounded outwards: left and top
        // down, right and bottom up. Rounding to nearest could leave a corner outside.
        EXPECT_LE(rect.left, minX);
        EXPECT_GE(rect.right, maxX);
        EXPECT_LE(rect.top, minY);
        EXPECT_GE(rect.bottom, maxY);
        // Bounding, not padded: at most one pixel of rounding on each side.
        EXPECT_GT(rect.left, minX - 1);
        EXPECT_LT(rect.right, maxX + 1);
        EXPECT_GT(rect.top, minY - 1);
        EXPECT_LT(rect.bottom, maxY + 1);
    }
}

TEST_F(CameraTest, BoxAtTheCentreGivesTheCentreAsRectangleMidpoint) {
    // How the plug-in reports an atom's screen position: integer midpoint of its rectangle.
    const _box3d box{{-1, -1, -1}, {1, 1, 1}};
    RECT rect{};
    get_irenderer()->get_camera()->project_box(&box, &rect, 0);
    // The near face is 99 units away, which makes the half width 40.4 pixels. Horizontally that
    // gives 246 to 328, whose midpoint is 287; vertically 171 to 252, where 81 / 2 is cut to 40
    // and the midpoint is 211, not 211.5.
    EXPECT_EQ(rect.left + (rect.right - rect.left) / 2, 287);
    EXPECT_EQ(rect.top + (rect.bottom - rect.top) / 2, 211);
}

TEST_F(CameraTest, BoxReachingBehindTheCameraIsEmptyAndOffThePicture) {
    // The camera stands at y = -100, in the middle of this box, so some corners have no valid
    // projection. The rectangle starts with four different values so that leaving it untouched
    // cannot pass.
    const _box3d box{{-1, -150, -1}, {1, -50, 1}};
    RECT rect{1, 2, 3, 4};
    get_irenderer()->get_camera()->project_box(&box, &rect, 0);
    EXPECT_EQ(rect.left, rect.right);
    EXPECT_EQ(rect.top, rect.bottom);
    EXPECT_LT(rect.right, 0);
    EXPECT_LT(rect.bottom, 0);
}

TEST_F(CameraTest, PickRayBuiltFromTheDeviceMatricesPassesThroughTheProjectedPoint) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    // The view and projection matrices reach the device in this call, so it must come before they
    // are read back.
    ASSERT_TRUE(get_irenderer()->begin_custom_draw());
    const D3DMATRIX view = device.transform(D3DTS_VIEW);
    const D3DMATRIX projection = device.transform(D3DTS_PROJECTION);
    const D3DMATRIX back = inverse(view);

    const D3DVECTOR position = get_irenderer()->get_camera()->get_position();
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, -100.0f);
    EXPECT_FLOAT_EQ(position.z, 0.0f);
    // With row vectors, the fourth row of the inverted view matrix is the camera's position in the
    // world, which must agree with what the camera itself reports.
    EXPECT_NEAR(back._41, position.x, 1e-4);
    EXPECT_NEAR(back._42, position.y, 1e-4);
    EXPECT_NEAR(back._43, position.z, 1e-4);

    for (const D3DVECTOR p : {D3DVECTOR{3, 5, -2}, D3DVECTOR{-20, 30, 15}, D3DVECTOR{0, -40, 0}}) {
        const Screen s = project(p);
        // Undoes the projection for a point at view depth 1. Pixels become the range -1 to 1, so x
        // = 287 gives 0, and the division by the matrix scale removes the field of view. The y
        // value changes sign because pixels count downwards.
        const double vx = (2 * s.x / 574 - 1) / projection._11;
        const double vy = -(2 * s.y / 423 - 1) / projection._22;
        const double vz = 1;
        const double dx = vx * back._11 + vy * back._21 + vz * back._31;
        const double dy = vx * back._12 + vy * back._22 + vz * back._32;
        const double dz = vx * back._13 + vy * back._23 + vz * back._33;
        const double px = p.x - back._41, py = p.y - back._42, pz = p.z - back._43;
        // The length of the cross product divided by both lengths is the sine of the angle between
        // the ray and the direction to the point. It is near 0 when they line up, whatever the
        // distance.
        const double cx = py * dz - pz * dy, cy = pz * dx - px * dz, cz = px * dy - py * dx;
        const double along = std::sqrt(px * px + py * py + pz * pz) * std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(std::sqrt(cx * cx + cy * cy + cz * cz) / along, 0.0, 1e-5);
        // The sine is also 0 for a ray pointing the opposite way, so the dot product has to rule
        // that out.
        EXPECT_GT(px * dx + py * dy + pz * dz, 0.0);  // in front, along +z of view space
    }
}

TEST_F(CameraTest, ProjectPointAppliesTheWorldMatrix) {
    icamera* camera = get_irenderer()->get_camera();
    const D3DMATRIX world = translation(4, -3, 7);
    const D3DVECTOR p{1, 2, 3};
    float x = 0, y = 0;
    camera->project_point(&x, &y, &p, &world);
    // This is p with the translation already added: 1 + 4, 2 - 3 and 3 + 7.
    const Screen moved = project({5, -1, 10});
    EXPECT_FLOAT_EQ(x, moved.x);
    EXPECT_FLOAT_EQ(y, moved.y);
}

TEST_F(CameraTest, ProjectPointsGivesScreenDepthAndReciprocalW) {
    // The three points have different y values, so a constant w would be noticed: they lie 100,
    // 120 and 70 units from the camera along the view, and the second must give 1/120.
    const D3DVECTOR points[] = {{0, 0, 0}, {5, 20, -5}, {-8, -30, 2}};
    D3DXVECTOR4 results[3]{};
    get_irenderer()->get_camera()->project_points(points, results, 3, 1);
    for (int i = 0; i < 3; ++i) {
        const Screen s = project(points[i]);
        EXPECT_FLOAT_EQ(results[i].x, s.x);
        EXPECT_FLOAT_EQ(results[i].y, s.y);
        EXPECT_FLOAT_EQ(results[i].z, s.depth);
        EXPECT_FLOAT_EQ(results[i].w, 1.0f / (points[i].y + 100.0f));  // w is the distance along the view
    }
}

TEST_F(CameraTest, ViewportSizeMovesTheCentreAndKeepsPixelsSquare) {
    engine().setViewportSize(800, 600);
    iviewport* viewport = get_irenderer()->get_camera()->get_viewport();
    EXPECT_EQ(viewport->get_width(), 800);
    EXPECT_EQ(viewport->get_height(), 600);
    const Screen centre = project({0, 0, 0});
    EXPECT_FLOAT_EQ(centre.x, 400.0f);
    EXPECT_FLOAT_EQ(centre.y, 300.0f);
    // Ten units across and ten units up must cover the same number of pixels although the picture
    // is wider than it is high; otherwise molecules would look stretched.
    const Screen right = project({10, 0, 0});
    const Screen up = project({0, 0, 10});
    EXPECT_NEAR(right.x - centre.x, centre.y - up.y, 1e-3);

    // The whole size is refused when one side is 0. The width stays at 800, so no projection is
    // ever built from an empty viewport.
    engine().setViewportSize(0, 50);  // refused
    EXPECT_EQ(viewport->get_width(), 800);
}

TEST_F(CameraTest, ViewportOriginIsZeroAndAdjustKeepsTheRectangle) {
    iviewport* viewport = get_irenderer()->get_camera()->get_viewport();
    // Starting from -1 shows that get_origin really wrote the zeros.
    int x = -1, y = -1;
    viewport->get_origin(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    RECT rect{-5, 400, 20, 430};  // crossing the border: stays square, not clipped
    viewport->adjust_rect(&rect);
    EXPECT_EQ(rect.left, -5);
    EXPECT_EQ(rect.top, 400);
    EXPECT_EQ(rect.right, 20);
    EXPECT_EQ(rect.bottom, 430);
}

TEST_F(CameraTest, NoCameraWhenTheEngineHasNone) {
    engine().setCameraEnabled(false);
    EXPECT_EQ(get_irenderer()->get_camera(), nullptr);
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    // Without a camera a frame can still begin, but no matrix is sent to the device, not even an
    // identity.
    EXPECT_TRUE(get_irenderer()->begin_custom_draw());
    EXPECT_TRUE(device.calls().empty());
}

// ---- renderer and devices ----

using RendererTest = HostTest;

TEST_F(RendererTest, EngineHandsOutItsNullDeviceUntilAnotherIsSet) {
    EXPECT_EQ(get_irenderer()->get_device(), &engine().nullDevice());
    // The engine is given a plain pointer to this local object, which is destroyed before TearDown
    // runs. The test therefore takes it off the engine itself.
    vireo::RecordingDevice device;
    engine().setDevice(&device);
    EXPECT_EQ(get_irenderer()->get_device(), &device);
    engine().setDevice(nullptr);
    EXPECT_EQ(get_irenderer()->get_device(), &engine().nullDevice());
}

TEST_F(RendererTest, StrideComesFromTheFormatBits) {
    // The parts can be read off by comparing rows: bit 0x010 adds 12 bytes, 0x040 and 0x080 add 4
    // each, and 0x100 adds 8. So 0x152 is 12 + 12 + 4 + 8 = 36. A stride of 0 stands for a format
    // the engine does not accept.
    const struct {
        DWORD fvf;
        UINT stride;
    } cases[] = {
        {0x002, 12}, {0x004, 16}, {0x012, 24}, {0x044, 20}, {0x102, 20}, {0x104, 24},
        {0x112, 32}, {0x144, 28}, {0x152, 36}, {0x1C4, 32}, {0x0D2, 32},
        {0x000, 0},  {0x040, 0},  {0x006, 0},  {0x1000, 0},  // no position, blend weights, unknown bit
    };
    irenderer* renderer = get_irenderer();
    for (const auto& c : cases) {
        EXPECT_EQ(vireo::fvfStride(c.fvf), c.stride) << std::hex << c.fvf;
        // A format without a stride must give no buffer at all, as its size could not be worked
        // out. For the others the storage is the vertex count times the stride, such as 4 * 36 =
        // 144 bytes.
        const int handle = renderer->create_buffer(4, c.fvf, 0, 1);
        if (c.stride == 0) {
            EXPECT_EQ(handle, -1) << std::hex << c.fvf;
        } else {
            ASSERT_NE(handle, -1) << std::hex << c.fvf;
            EXPECT_EQ(engine().renderer().buffers().find(handle)->stride, c.stride);
            EXPECT_EQ(engine().renderer().buffers().find(handle)->data.size(), 4u * c.stride);
        }
    }
    // An empty buffer and one a single vertex over the limit are both refused, with the same -1 as
    // a bad format.
    EXPECT_EQ(renderer->create_buffer(0, 0x002, 0, 1), -1);
    EXPECT_EQ(renderer->create_buffer(vireo::VertexBuffers::kMaxVertices + 1, 0x002, 0, 1), -1);
}

TEST_F(RendererTest, BufferDrawsWhatWasWrittenThroughTheLock) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    const int handle = renderer->create_buffer(3, D3DFVF_XYZ, 0, 1);
    void* data = nullptr;
    // Locking gives two things: the memory to write to and a token for unlocking. The token, not
    // the handle, goes to unlock_buffer_object, and the lock count must then be back at 0.
    const std::intptr_t lock = renderer->lock_buffer(handle, 16, &data);
    ASSERT_NE(lock, 0);
    ASSERT_NE(data, nullptr);
    const float vertices[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(data, vertices, sizeof vertices);
    renderer->unlock_buffer_object(lock);
    EXPECT_EQ(engine().renderer().buffers().find(handle)->locks, 0);

    // A start of -1 means the first vertex. One triangle takes 3 vertices of 12 bytes, so the
    // device must receive exactly the 36 bytes written, after being told the vertex format.
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 1, 0);
    ASSERT_EQ(device.calls().size(), 2u);
    EXPECT_EQ(device.calls()[0].line(), "SetVertexShader 2");
    EXPECT_EQ(device.calls()[1].line(), "DrawPrimitiveUP 4 1 12");
    ASSERT_EQ(device.calls()[1].vertices.size(), sizeof vertices);
    EXPECT_EQ(std::memcmp(device.calls()[1].vertices.data(), vertices, sizeof vertices), 0);

    // From the second vertex on.
    device.clearCalls();
    renderer->draw_buffer(D3DPT_LINELIST, handle, 1, 1, 0);
    ASSERT_EQ(device.callsNamed("DrawPrimitiveUP").size(), 1u);
    // Each vertex is three floats, so vertex 1 starts at the fourth float, and a line of two
    // vertices is 24 bytes.
    EXPECT_EQ(std::memcmp(device.calls()[1].vertices.data(), vertices + 3, 24), 0);
}

TEST_F(RendererTest, DrawsThatWouldReadPastTheBufferAreDropped) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    const int handle = renderer->create_buffer(3, D3DFVF_XYZ, 0, 1);
    // The buffer holds three vertices. Two triangles would need six, a line from vertex 2 would
    // need vertex 3, and no primitives is not a draw. Nothing reaches the device, not even the
    // vertex format.
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 2, 0);
    renderer->draw_buffer(D3DPT_LINELIST, handle, 2, 1, 0);
    renderer->draw_buffer(D3DPT_TRIANGLESTRIP, handle, -1, 0, 0);
    // Indices are checked too: 3 is one past the last vertex, and a single bad index drops the
    // whole draw.
    const WORD outside[3] = {0, 1, 3};
    renderer->draw_indexed(D3DPT_TRIANGLELIST, handle, outside, 1);
    EXPECT_TRUE(device.calls().empty()) << device.text();
}

TEST_F(RendererTest, BadHandlesNeverReachTheDevice) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    const int released = renderer->create_buffer(3, D3DFVF_XYZ, 0, 2);
    renderer->release_buffer(released);
    // Releasing a second time must do nothing, so a plug-in that cleans up twice cannot harm
    // another buffer.
    renderer->release_buffer(released);
    const WORD indices[3] = {0, 1, 2};
    for (const int handle : {-1, 0, released, 12345}) {
        // Starts as a non-null address, because a failed lock has to clear the pointer; a caller
        // that ignores the returned 0 then does not write to old memory.
        void* data = &device;
        EXPECT_EQ(renderer->lock_buffer(handle, 0, &data), 0) << handle;
        EXPECT_EQ(data, nullptr);
        renderer->unlock_buffer(handle);
        renderer->unlock_buffer_object(handle);
        renderer->draw_buffer(D3DPT_POINTLIST, handle, -1, 1, 0);
        renderer->draw_indexed(D3DPT_TRIANGLELIST, handle, indices, 1);
    }
    EXPECT_TRUE(device.calls().empty()) << device.text();
    EXPECT_EQ(engine().renderer().buffers().count(), 0u);
}

TEST_F(RendererTest, HandlesAreNotReused) {
    irenderer* renderer = get_irenderer();
    const int first = renderer->create_buffer(2, D3DFVF_XYZ, 0, 1);
    renderer->release_buffer(first);
    // Same size and format as the first, the case in which reusing the slot number would be most
    // tempting. If it were reused, code holding the stale handle would write into the new buffer.
    const int second = renderer->create_buffer(2, D3DFVF_XYZ, 0, 1);
    EXPECT_NE(first, second);
    void* data = nullptr;
    EXPECT_EQ(renderer->lock_buffer(first, 0, &data), 0);
}

TEST_F(RendererTest, IndexedDrawPassesTheBufferAndIndices) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    const int handle = renderer->create_buffer(4, 0x152, 0, 1);
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    renderer->draw_indexed(D3DPT_TRIANGLELIST, handle, indices, 2);
    ASSERT_EQ(device.calls().size(), 2u);
    EXPECT_EQ(device.calls()[0].line(), "SetVertexShader 338");
    // The numbers are the primitive type, the lowest index, the vertex count, the triangle count,
    // the index format and the stride. The device gets the whole buffer, 4 * 36 bytes, and the
    // indices in the caller's order.
    EXPECT_EQ(device.calls()[1].line(), "DrawIndexedPrimitiveUP 4 0 4 2 101 36");
    EXPECT_EQ(device.calls()[1].indices, std::vector<WORD>(indices, indices + 6));
    EXPECT_EQ(device.calls()[1].vertices.size(), 4u * 36);
}

// Hands out stamps and keeps the ones each draw was given.
class StampingDevice : public vireo::NullDevice {
public:
    // Counts from 1, so 0 can mean that a draw came without a stamp.
    std::uint64_t NewMemoryStamp() override { return ++issued; }
    // The pair applies to the next draw. Both draw methods take it and leave zeros behind, so a
    // draw for which no stamps were set is recorded as {0, 0} and not with those of the one
    // before.
    void SetMemoryStamps(std::uint64_t vertices, std::uint64_t indices) override { pending = {vertices, indices}; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride) override {
        drawn.push_back(std::exchange(pending, {}));
        return NullDevice::DrawPrimitiveUP(type, count, vertices, stride);
    }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                   const void* indices, D3DFORMAT format, const void* vertices, UINT stride) override {
        drawn.push_back(std::exchange(pending, {}));
        return NullDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, count, indices, format, vertices,
                                                  stride);
    }
    std::uint64_t issued = 0;
    std::pair<std::uint64_t, std::uint64_t> pending{};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> drawn;
};

TEST_F(RendererTest, BufferStampsLastUntilTheBufferIsLockedOrDrawnOnAnotherDevice) {
    StampingDevice a, b;
    engine().setDevice(&a);
    irenderer* renderer = get_irenderer();
    const int handle = renderer->create_buffer(4, D3DFVF_XYZ, 0, 1);
    const WORD indices[3] = {0, 1, 2};
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 1, 0);
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 1, 0);
    renderer->draw_indexed(D3DPT_TRIANGLELIST, handle, indices, 1);  // the plug-in's indices: no stamp
    void* data = nullptr;
    // Locking alone is enough to make the old stamp invalid, since the engine cannot know whether
    // the caller wrote anything.
    renderer->unlock_buffer_object(renderer->lock_buffer(handle, 0, &data));
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 1, 0);
    using Stamps = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Three draws share stamp 1 because the vertices did not change between them, and the draw
    // after the lock gets 2. The second number stays 0: the indices are the caller's memory, which
    // may change without the engine noticing.
    EXPECT_EQ(a.drawn, (Stamps{{1, 0}, {1, 0}, {1, 0}, {2, 0}}));

    engine().setDevice(&b);
    renderer->draw_buffer(D3DPT_TRIANGLELIST, handle, -1, 1, 0);
    EXPECT_EQ(b.drawn, (Stamps{{1, 0}}));  // b's own first stamp
    // Both devices are locals, so the engine must let go of them before they are destroyed.
    engine().setDevice(nullptr);
}

TEST_F(RendererTest, UserDrawUsesTheCurrentVertexFormat) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    // Six vertices at the larger stride of 28 bytes. Numbering the bytes makes a wrong start or
    // length show in the comparison.
    std::vector<std::uint8_t> vertices(6 * 28);
    for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] = std::uint8_t(i);
    renderer->set_vertex_format(0x44, 20);
    // A stride of -1 takes the 20 set with the format, so three lines read 6 * 20 = 120 bytes. The
    // next call gives 28 itself, which overrides it and reads all 168.
    renderer->draw_user(D3DPT_LINELIST, vertices.data(), 3, -1);
    renderer->draw_user(D3DPT_LINELIST, vertices.data(), 3, 28);
    // Two calls for each draw: the format goes to the device when something is drawn, not when
    // set_vertex_format is called.
    ASSERT_EQ(device.calls().size(), 4u);
    EXPECT_EQ(device.calls()[0].line(), "SetVertexShader 68");
    EXPECT_EQ(device.calls()[1].line(), "DrawPrimitiveUP 2 3 20");
    EXPECT_EQ(device.calls()[1].vertices, std::vector<std::uint8_t>(vertices.begin(), vertices.begin() + 120));
    EXPECT_EQ(device.calls()[3].line(), "DrawPrimitiveUP 2 3 28");
    EXPECT_EQ(device.calls()[3].vertices, vertices);
}

TEST_F(RendererTest, SavedStateIsPutBackOnce) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    renderer->save_state(D3DRS_CULLMODE);
    renderer->set_state(D3DRS_CULLMODE, D3DCULL_CW);
    EXPECT_EQ(device.renderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    renderer->restore_state(D3DRS_CULLMODE);
    EXPECT_EQ(device.renderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    renderer->restore_state(D3DRS_CULLMODE);  // nothing saved any more
    renderer->restore_state(D3DRS_ZFUNC);     // never saved
    // The log shows that saving reads the value from the device and that restoring writes it back
    // once. The two extra restores leave no line, so they cannot put an outdated value on the
    // device.
    EXPECT_EQ(device.text(), "GetRenderState 22\nSetRenderState 22 2\nSetRenderState 22 3\n");

    // Each state keeps its own value.
    device.clearCalls();
    // TRUE is not the default for this state, so restoring it shows that the value in force was
    // saved and not a fixed default.
    renderer->set_state(D3DRS_NORMALIZENORMALS, TRUE);
    renderer->save_state(D3DRS_NORMALIZENORMALS);
    renderer->save_state(D3DRS_AMBIENT);
    renderer->set_state(D3DRS_NORMALIZENORMALS, FALSE);
    renderer->set_state(D3DRS_AMBIENT, 0x404040);
    renderer->restore_state(D3DRS_AMBIENT);
    renderer->restore_state(D3DRS_NORMALIZENORMALS);
    EXPECT_EQ(device.renderState(D3DRS_NORMALIZENORMALS), DWORD(TRUE));
    EXPECT_EQ(device.renderState(D3DRS_AMBIENT), 0u);
}

TEST_F(RendererTest, BeginCustomDrawSetsTheCameraMatrices) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    irenderer* renderer = get_irenderer();
    EXPECT_TRUE(renderer->begin_custom_draw());
    // The comparison is exact because the device should get the camera's own matrices, not ones
    // computed again.
    EXPECT_TRUE(sameMatrix(device.transform(D3DTS_VIEW), engine().camera().view()));
    EXPECT_TRUE(sameMatrix(device.transform(D3DTS_PROJECTION), engine().camera().projection()));
    EXPECT_EQ(device.callsNamed("SetTransform").size(), 2u);
    D3DMATRIX view{};
    EXPECT_TRUE(renderer->get_transform(D3DTS_VIEW, &view));
    EXPECT_TRUE(sameMatrix(view, engine().camera().view()));
    EXPECT_FALSE(renderer->get_transform(D3DTS_VIEW, nullptr));
    EXPECT_TRUE(renderer->end_custom_draw());
}

TEST_F(RendererTest, PreparePassDrawsUntextured) {
    vireo::RecordingDevice& device = engine().installRecordingDevice();
    // Any non-null address will do as a bound texture here, because the recording device stores
    // the pointer and the test just checks that it is gone. The log is cleared so that the setup
    // call is not counted.
    device.SetTexture(0, reinterpret_cast<IDirect3DBaseTexture8*>(&device));
    device.clearCalls();
    get_irenderer()->prepare_pass(0, 0);
    EXPECT_EQ(device.text(), "SetTexture 0 0\n");
    EXPECT_EQ(device.texture(0), nullptr);
}

// These devices belong to the fixture and are not installed in the engine. Running the same checks
// on both shows that recording calls does not change how state is kept.
class DeviceStateTest : public HostTest {
protected:
    vireo::NullDevice nullDevice;
    vireo::RecordingDevice recordingDevice;
    std::vector<IDirect3DDevice8*> devices{&nullDevice, &recordingDevice};
};

TEST_F(DeviceStateTest, UnsetRenderStatesReadAsDirect3DDefaults) {
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRS_AMBIENT, 0},         {D3DRS_LIGHTING, TRUE},           {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_ZENABLE, TRUE},          {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_NORMALIZENORMALS, FALSE},
    };
    for (IDirect3DDevice8* device : devices) {
        for (const auto& c : cases) {
            // A value that no default has, so a device that reports success without writing
            // anything is caught.
            DWORD value = 0xDEADBEEF;
            EXPECT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
            EXPECT_EQ(value, c.value) << "state " << c.state;
        }
        device->SetRenderState(D3DRS_AMBIENT, 0x00202020);
        DWORD value = 0;
        device->GetRenderState(D3DRS_AMBIENT, &value);
        EXPECT_EQ(value, 0x00202020u);
    }
}

TEST_F(DeviceStateTest, MultiplyTransformPutsTheGivenMatrixFirst) {
    for (IDirect3DDevice8* device : devices) {
        D3DMATRIX m{};
        // Read before anything was set: the world matrix has to start as the identity, since code
        // may multiply onto it without setting it first.
        device->GetTransform(D3DTS_WORLD, &m);
        EXPECT_TRUE(sameMatrix(m, vireo::identityMatrix()));
        const D3DMATRIX move = translation(1, 0, 0);
        const D3DMATRIX grow = scaling(2);
        device->SetTransform(D3DTS_WORLD, &move);
        device->MultiplyTransform(D3DTS_WORLD, &grow);
        device->GetTransform(D3DTS_WORLD, &m);
        // Scaled first, then moved: (1, 0, 0) → (3, 0, 0); the other order would give 4.
        EXPECT_FLOAT_EQ(vireo::transformPoint({1, 0, 0}, m).x, 3.0f);
    }
}

TEST_F(DeviceStateTest, StagesMaterialAndFormatReadBackAsSet) {
    D3DMATERIAL8 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Power = 8;
    nullDevice.SetMaterial(&material);
    EXPECT_TRUE(nullDevice.hasMaterial());
    EXPECT_EQ(nullDevice.material().Diffuse.g, 0.25f);
    // As in Direct3D, texture stage 0 starts out multiplying and the later stages start out
    // disabled.
    EXPECT_EQ(nullDevice.textureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(nullDevice.textureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    nullDevice.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    EXPECT_EQ(nullDevice.textureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG2));
    // Stages run from 0 to 7, so 8 is the first one refused. Null pointers below are refused with
    // the same error code and not followed.
    EXPECT_EQ(nullDevice.SetTextureStageState(8, D3DTSS_COLOROP, 0), D3DERR_INVALIDCALL);
    nullDevice.SetVertexShader(0x152);
    EXPECT_EQ(nullDevice.vertexShader(), 0x152u);
    EXPECT_EQ(nullDevice.GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(nullDevice.SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(DeviceStateTest, RecordingLogsEveryCallWithItsArguments) {
    D3DMATERIAL8 material{};
    material.Emissive = {0.1f, 0.2f, 0.3f, 1.0f};
    material.Power = 5;
    const D3DMATRIX move = translation(7, 8, 9);
    DWORD value = 0;
    D3DMATRIX m{};
    recordingDevice.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    recordingDevice.GetRenderState(D3DRS_CULLMODE, &value);
    recordingDevice.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    recordingDevice.SetTexture(0, nullptr);
    recordingDevice.SetTransform(D3DTS_WORLD, &move);
    recordingDevice.GetTransform(D3DTS_WORLD, &m);
    recordingDevice.SetMaterial(&material);
    recordingDevice.SetVertexShader(0x112);
    const auto& calls = recordingDevice.calls();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].line(), "SetRenderState 22 2");
    EXPECT_EQ(calls[1].line(), "GetRenderState 22");
    EXPECT_EQ(calls[2].line(), "SetTextureStageState 0 4 4");
    EXPECT_EQ(calls[3].line(), "SetTexture 0 0");
    // The transform's number is followed by its 16 elements row by row, which is why the offset 7
    // 8 9 comes just before the final 1.
    EXPECT_EQ(calls[4].line(), "SetTransform 256 1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1");
    EXPECT_EQ(calls[5].line(), "GetTransform 256");
    // Four colours of four parts and the power make 17. Diffuse, ambient and specular take 0 to
    // 11, so emissive starts at 12, its green is 13, and the power is last at 16.
    ASSERT_EQ(calls[6].args.size(), 17u);
    EXPECT_FLOAT_EQ(float(calls[6].args[13]), 0.2f);  // emissive green
    EXPECT_EQ(calls[6].args[16], 5.0);
    EXPECT_EQ(calls[7].line(), "SetVertexShader 274");
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    EXPECT_EQ(m._42, 8.0f);
}

// ---- events ----

class EventTest : public HostTest {
protected:
    // Takes the same route as a plug-in's event, with the arguments as a va_list, and returns the
    // line just added. The arguments must fit the letters in format, because the compiler does not
    // check them.
    std::string post(const char* name, const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        engine().events().post_event(name, format, arguments);
        va_end(arguments);
        return engine().events().lines().back();
    }
};

TEST_F(EventTest, EachEventIsOneLineOfNameAndArguments) {
    EXPECT_EQ(post("onAtomAdded", "ii", 0, 5), "onAtomAdded 0 5");
    // Doubles are written with up to six significant digits and without trailing zeros, which
    // gives 287, 0.125 and 1.23457e+06.
    EXPECT_EQ(post("returnAtomCoords", "ff", 287.0, 211.0), "returnAtomCoords 287 211");
    EXPECT_EQ(post("selectlink", "s", "2.00"), "selectlink 2.00");
    EXPECT_EQ(post("delroot", ""), "delroot");
    EXPECT_EQ(post("onZerosAtoms", nullptr), "onZerosAtoms");
    EXPECT_EQ(post("onWarning", "i", -3), "onWarning -3");
    EXPECT_EQ(post("e", "f", 0.125), "e 0.125");
    EXPECT_EQ(post("e", "f", 1234567.0), "e 1.23457e+06");
    // An empty text still gets its separating space, so the line ends in one and the number of
    // fields stays right.
    EXPECT_EQ(post("e", "sis", "a b", 7, ""), "e a b 7 ");
    EXPECT_EQ(post("e", "s", static_cast<const char*>(nullptr)), "e (null)");
    // An unknown letter ends the arguments.
    EXPECT_EQ(post("e", "iqi", 1, 2), "e 1");
    EXPECT_EQ(engine().events().lines().size(), 11u);
}

TEST_F(EventTest, LinesGoToTheOutputFile) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    engine().events().setOutput(file);
    post("onAtomAdded", "ii", 1, 6);
    post("nocycle", "i", 0);
    // Detached before the file is closed, so that a later event cannot be written to a closed
    // file.
    engine().events().setOutput(nullptr);
    // C demands a repositioning call between writing and reading the same stream; this one also
    // goes back to the start.
    std::rewind(file);
    char text[64] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text, got), "onAtomAdded 1 6\nnocycle 0\n");
}

TEST_F(EventTest, TheLinkHostHandsOutTheSink) {
    void* out = nullptr;
    EXPECT_TRUE(engine().linkHost().query_interface(IID_ieventsink, &out));
    EXPECT_EQ(out, static_cast<ieventsink*>(&engine().events()));
    // Holds a recognisable address: a refused query must leave the caller's pointer alone.
    void* untouched = &out;
    EXPECT_FALSE(engine().linkHost().query_interface(IID_idrawable, &untouched));
    EXPECT_EQ(untouched, &out);
}

// ---- host objects ----

using HostObjectTest = HostTest;

TEST_F(HostObjectTest, AnswersTheSceneObjectInterfaces) {
    vireo::HostObject& object = engine().hostObject();
    void* out = nullptr;
    ASSERT_TRUE(object.query_interface(IID_icollisionobject, &out));
    // The caller turns the void pointer straight back into the interface it asked for, so it has
    // to be the address of exactly that base and not just of the object.
    EXPECT_EQ(out, static_cast<icollisionobject*>(&object));
    ASSERT_TRUE(object.query_interface(IID_ivisibleobject, &out));
    EXPECT_EQ(out, static_cast<ivisibleobject*>(&object));
    ASSERT_TRUE(object.query_interface(IID_iobject3d, &out));
    EXPECT_EQ(out, static_cast<iobject3d*>(&object));
    EXPECT_TRUE(object.query_interface(IID_iobject3d, nullptr));
    void* untouched = &out;
    EXPECT_FALSE(object.query_interface(IID_ieventsink, &untouched));
    EXPECT_EQ(untouched, &out);

    EXPECT_FALSE(object.visible());
    static_cast<ivisibleobject*>(&object)->set_visible(true);
    EXPECT_TRUE(object.visible());
}

TEST_F(HostObjectTest, NoRotationWithoutADrag) {
    vireo::HostObject& object = engine().hostObject();
    // Filled with values that are not a rotation, so the identity found below must have been
    // written by the call.
    D3DXQUATERNION q{1, 2, 3, 4};
    object.get_rotation(&q);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    object.pointerMove(300, 300);  // hovering
    object.pointerDown(100, 100);  // pressed, not moved yet
    object.get_rotation(&q);
    EXPECT_EQ(q.w, 1.0f);
    object.pointerMove(180, 100);
    // Letting go ends the drag, and the rotation falls back to the identity. Whoever wants to keep
    // the turn has to read it before the button comes up.
    object.pointerUp();
    object.get_rotation(&q);
    EXPECT_EQ(q.w, 1.0f);
}

TEST_F(HostObjectTest, TheFrontOfTheMoleculeFollowsThePointer) {
    vireo::HostObject& object = engine().hostObject();
    // The point nearest the camera. A point at the back would move the opposite way under the same
    // turn.
    const D3DVECTOR front{0, -10, 0};
    const Screen before = project(front);
    const struct {
        int dx, dy;
    } drags[] = {{50, 0}, {-50, 0}, {0, 40}, {0, -40}, {30, 40}, {-20, 15}};
    for (const auto& d : drags) {
        object.pointerDown(200, 200);
        object.pointerMove(200 + d.dx, 200 + d.dy);
        D3DXQUATERNION q{};
        // Read while the button is still down, since pointerUp clears the rotation.
        object.get_rotation(&q);
        object.pointerUp();

        const vireo::Vec4 turned = vireo::transformPoint(front, rotationOf(q));
        const Screen after = project({turned.x, turned.y, turned.z});
        const float mx = after.x - before.x, my = after.y - before.y;
        // Same direction as the drag on the screen.
        EXPECT_GT(mx * float(d.dx) + my * float(d.dy), 0.0f) << d.dx << "," << d.dy;
        EXPECT_NEAR(mx * float(d.dy) - my * float(d.dx), 0.0f, 0.05f * std::hypot(mx, my) * std::hypot(d.dx, d.dy));
        // 0.01 rad per pixel, a unit quaternion.
        EXPECT_NEAR(2 * std::acos(double(q.w)), 0.01 * std::hypot(d.dx, d.dy), 1e-5);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6);
    }
}

TEST_F(HostObjectTest, HorizontalDragTurnsAboutZAndVerticalAboutX) {
    vireo::HostObject& object = engine().hostObject();
    D3DXQUATERNION q{};
    object.pointerDown(10, 10);
    object.pointerMove(60, 10);
    object.get_rotation(&q);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    // 50 pixels make 0.5 rad, and the quaternion holds the sine of half of that, about 0.247.
    EXPECT_NEAR(q.z, std::sin(0.25), 1e-6);
    // From the press point (10, 10) this is 50 pixels straight up, so z must return to 0. Measured
    // from the last position it would also go 50 pixels left.
    object.pointerMove(10, -40);  // measured from the press point, not the last move
    object.get_rotation(&q);
    EXPECT_NEAR(q.x, -std::sin(0.25), 1e-6);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST_F(HostObjectTest, OwnerPropertiesAreSixteenBitTexts) {
    vireo::Owner& owner = engine().owner();
    EXPECT_FALSE(owner.has_property("clouds"));
    EXPECT_EQ(owner.get_property("clouds"), nullptr);
    owner.setProperty("clouds", u"/opt/orvex/clouds/");
    EXPECT_TRUE(owner.has_property("clouds"));
    EXPECT_EQ(std::u16string(owner.get_property("clouds")), u"/opt/orvex/clouds/");
    // Names are compared with their case, and a null name counts as a property that is not there.
    EXPECT_FALSE(owner.has_property("Clouds"));
    EXPECT_FALSE(owner.has_property(nullptr));
    EXPECT_EQ(owner.get_property(nullptr), nullptr);
    EXPECT_FALSE(owner.query_interface(IID_iobject3d, nullptr));
}

// ---- objects library ----

using ObjectsLibraryTest = HostTest;

TEST_F(ObjectsLibraryTest, MeshAndConfigObjectsLoadTheShippedClouds) {
    iobjectslibrary* library = get_iobjslib();
    struct Case {
        iobject* object;
        std::string path;
    };
    // The build passes the folder of the shipped assets, so this test reads real files and fails
    // if they are moved.
    const std::string base = ORVEX_CLOUD_ASSETS;
    const Case cases[] = {
        {library->create_mesh_object(), base + "/cloudg.x"},
        {library->create_config_object(), base + "/clouds2/cloudS/mesh.cfg"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.object, nullptr);
        void* out = nullptr;
        EXPECT_FALSE(c.object->query_interface(IID_iobject3d, &out)) << "nothing to hand out before a load";
        ASSERT_TRUE(c.object->load(c.path.c_str())) << c.path;
        iobject3d* mesh = nullptr;
        ASSERT_TRUE(c.object->query_interface(IID_iobject3d, reinterpret_cast<void**>(&mesh)));
        ASSERT_TRUE(c.object->query_interface(IID_iobject3dx, &out));
        int stride = 0;
        const void* vertices = nullptr;
        const int count = mesh->get_vertices(&stride, &vertices);
        const WORD* indices = nullptr;
        const int indexCount = mesh->get_indices(&indices);
        EXPECT_GT(count, 100);
        EXPECT_EQ(stride, 24);
        ASSERT_GT(indexCount, 0);
        // The indices are read in threes as triangles. The loop after this stops at the first
        // index beyond the vertices, because drawing with it would read outside the mesh.
        EXPECT_EQ(indexCount % 3, 0);
        for (int i = 0; i < indexCount; ++i) ASSERT_LT(indices[i], count);
        // Objects made by the library belong to the caller. The pointers fetched from the mesh are
        // not used after this.
        c.object->release();
    }
    iobject* missing = library->create_mesh_object();
    EXPECT_FALSE(missing->load((base + "/no-such-cloud.x").c_str()));
    void* out = nullptr;
    // A failed load must leave the object as empty as a new one, so that no half-read mesh is
    // handed out. It still has to be released.
    EXPECT_FALSE(missing->query_interface(IID_iobject3d, &out));
    missing->release();
}

TEST_F(ObjectsLibraryTest, FontsMeasureNothingWithoutPictures) {
    iobjectslibrary* library = get_iobjslib();
    ifont* font = library->create_font("Arial", 14, 0);
    ASSERT_NE(font, nullptr);
    // Without pictures the sizes are 0, but the font object itself exists and takes the same
    // calls, so a plug-in needs no separate path.
    font->set_text("C");
    EXPECT_EQ(font->text_width(), 0);
    EXPECT_EQ(font->text_height(), 0);
    font->draw_text(10, 10, 0xFFFFFFFF, "C", 0);
    font->release();
}

// ---- pictures ----

class PicturesTest : public HostTest {
protected:
    void SetUp() override {
        // The reset has to come first, as it would undo the switch to pictures. If OpenGL cannot
        // be started, the assertion fails here and the test body does not run.
        HostTest::SetUp();
        std::string error;
        ASSERT_TRUE(engine().enablePictures(&error)) << "no OpenGL through EGL: " << error;
    }

    struct Rgb {
        int r, g, b;
    };
    static Rgb pixel(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
        // Four bytes a pixel, rows from the top down, matching the y that project returns. In a
        // picture 574 wide, pixel (5, 1) starts at byte (574 + 5) * 4 = 2316. The alpha byte is
        // left out.
        const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // White, with a grey ambient part; both sides drawn.
    static void whiteMaterial(IDirect3DDevice8* device) {
        const D3DMATERIAL8 white{{1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};
        device->SetMaterial(&white);
        // Without culling, the order in which a test lists its corners cannot make a square
        // vanish.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // A 2 × 2 square of the molecule's x-z plane facing the camera, centred on (x, 0, z),
    // whose vertices carry the given normal (lighting reads only the normal).
    static void square(IDirect3DDevice8* device, float x, float z, D3DVECTOR n) {
        // The field order must fit the format set below: position first, then the normal, six
        // floats or 24 bytes without gaps.
        struct Vertex {
            float x, y, z, nx, ny, nz;
        };
        // Strip order: upper left, upper right, lower left, lower right. The two triangles share
        // the middle pair.
        const Vertex v[4] = {{x - 1, 0, z + 1, n.x, n.y, n.z}, {x + 1, 0, z + 1, n.x, n.y, n.z},
                             {x - 1, 0, z - 1, n.x, n.y, n.z}, {x + 1, 0, z - 1, n.x, n.y, n.z}};
        device->SetVertexShader(0x12);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }
};

TEST_F(PicturesTest, TheOpenGLDeviceDrawsAndTheNullDeviceComesBack) {
    IDirect3DDevice8* device = get_irenderer()->get_device();
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device, &engine().nullDevice());
    EXPECT_EQ(device, engine().pictures()->device());
    EXPECT_TRUE(engine().enablePictures());  // already on: the same device
    EXPECT_EQ(get_irenderer()->get_device(), device);
    vireo::RecordingDevice other;
    engine().setDevice(&other);
    // While pictures are on, taking a device off returns to the OpenGL device and not to the null
    // device.
    engine().setDevice(nullptr);
    EXPECT_EQ(get_irenderer()->get_device(), device);

    engine().disablePictures();
    EXPECT_FALSE(engine().picturesEnabled());
    EXPECT_EQ(get_irenderer()->get_device(), &engine().nullDevice());
    // With pictures off there is nothing to read, so the result is empty and writing a PNG fails
    // with a message.
    EXPECT_TRUE(engine().readPixels().empty());
    std::string error;
    EXPECT_FALSE(engine().writePng("/tmp/never-written.png", &error));
    EXPECT_EQ(error, "pictures are off");
    EXPECT_TRUE(get_irenderer()->begin_custom_draw());  // frames go on without pictures
    EXPECT_TRUE(get_irenderer()->end_custom_draw());
}

TEST_F(PicturesTest, EachFrameIsAFreshPictureOfTheViewportSize) {
    vireo::Pictures& pictures = *engine().pictures();
    EXPECT_FALSE(pictures.hasPicture());
    EXPECT_EQ(pictures.width(), 574);
    EXPECT_EQ(pictures.height(), 423);

    irenderer* renderer = get_irenderer();
    renderer->begin_custom_draw();
    whiteMaterial(renderer->get_device());
    square(renderer->get_device(), 0, 0, {0, -1, 0});
    renderer->end_custom_draw();
    EXPECT_TRUE(pictures.hasPicture());
    std::vector<std::uint8_t> rgba = engine().readPixels();
    ASSERT_EQ(rgba.size(), std::size_t(574) * 423 * 4);
    const Rgb drawn = pixel(rgba, 574, 287, 211);
    // The square is about 80 pixels wide around the centre, so this pixel is well inside it, while
    // the corner pixel below is far outside and shows the background colour.
    EXPECT_GT(drawn.r, 100);
    const Rgb corner = pixel(rgba, 574, 5, 5);
    EXPECT_EQ(corner.r, 0x20);
    EXPECT_EQ(corner.g, 0x22);
    EXPECT_EQ(corner.b, 0x26);

    // An empty frame directly after a drawn one proves that beginning a frame clears the old
    // picture.
    renderer->begin_custom_draw();  // nothing drawn: the background only
    renderer->end_custom_draw();
    rgba = engine().readPixels();
    EXPECT_EQ(pixel(rgba, 574, 287, 211).r, 0x20);

    // A new size holds no picture until the next frame, which has that size.
    ASSERT_TRUE(engine().setViewportSize(320, 200));
    // The old pixels have the wrong size for the new viewport, so they are dropped at once and not
    // stretched or returned as they are.
    EXPECT_FALSE(pictures.hasPicture());
    EXPECT_EQ(pictures.width(), 320);
    EXPECT_EQ(get_irenderer()->get_camera()->get_viewport()->get_width(), 320);
    renderer->begin_custom_draw();
    renderer->end_custom_draw();
    EXPECT_TRUE(pictures.hasPicture());
    EXPECT_EQ(engine().readPixels().size(), std::size_t(320) * 200 * 4);
    // Two frames at the first size and one at the second: resizing does not start the count again.
    EXPECT_EQ(pictures.framesDrawn(), 3u);

    std::string error;
    // A size that pictures cannot have must be refused before anything changes; otherwise camera
    // and picture would disagree about the size.
    EXPECT_FALSE(engine().setViewportSize(100000, 10, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(get_irenderer()->get_camera()->get_viewport()->get_width(), 320);
    EXPECT_EQ(pictures.width(), 320);
}

TEST_F(PicturesTest, OneWhiteLightFromTheUpperLeftFrontAndADefaultAmbient) {
    irenderer* renderer = get_irenderer();
    IDirect3DDevice8* device = renderer->get_device();
    // Sets a value that the frame has to replace, so finding kAmbient afterwards proves that
    // begin_custom_draw wrote it.
    device->SetRenderState(D3DRS_AMBIENT, 0);  // a frame starts with the host's own
    renderer->begin_custom_draw();
    DWORD ambient = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_AMBIENT, &ambient), D3D_OK);
    EXPECT_EQ(ambient, vireo::Pictures::kAmbient);

    whiteMaterial(device);
    // One divided by the square root of 3, which makes a normal with three parts of this size
    // exactly one long.
    const float k = 0.57735027f;
    // Left: facing the upper left front. Right: facing the lower right front, away from
    // the light. Above: facing up. Below: facing down.
    square(device, -2, 0, {-k, -k, k});
    square(device, 2, 0, {k, -k, -k});
    square(device, 0, 3, {0, 0, 1});
    square(device, 0, -3, {0, 0, -1});
    renderer->end_custom_draw();

    const std::vector<std::uint8_t> rgba = engine().readPixels();
    // Looks up the pixel at a square's centre by projecting it, so the positions follow the camera
    // and are not fixed numbers. The squares reach about 40 pixels to each side, so cutting off
    // the fraction does no harm.
    const auto at = [&](float x, float z) {
        const Screen s = project({x, 0, z});
        return pixel(rgba, 574, int(s.x), int(s.y));
    };
    const Rgb lit = at(-2, 0), unlit = at(2, 0), up = at(0, 3), down = at(0, -3);
    // Fully lit: diffuse 1 plus ambient, white.
    EXPECT_EQ(lit.r, 255);
    EXPECT_EQ(lit.g, 255);
    EXPECT_EQ(lit.b, 255);
    // Turned away: the ambient level times the ambient material, grey and not black.
    const int expected = int(std::lround(0.4 * ((vireo::Pictures::kAmbient & 0xFF) / 255.0) * 255));
    EXPECT_NEAR(unlit.r, expected, 2);
    EXPECT_EQ(unlit.r, unlit.g);
    EXPECT_EQ(unlit.g, unlit.b);
    // The light comes from above: n·l = 1/√3 for the top square, none for the bottom one.
    EXPECT_NEAR(up.r, std::min(255, expected + int(std::lround(255 * k))), 3);
    EXPECT_NEAR(down.r, expected, 2);
}

TEST_F(PicturesTest, FontsMeasureAndDrawWhilePicturesAreOn) {
    iobjectslibrary* library = get_iobjslib();
    ifont* arial = library->create_font("Arial", 14, 0);
    ifont* symbol = library->create_font("Symbol", 22, 0);
    ASSERT_NE(arial, nullptr);
    ASSERT_NE(symbol, nullptr);
    arial->set_text("C");
    const int one = arial->text_width();
    arial->set_text("CC");
    EXPECT_GT(one, 3);
    // Two letters may differ from twice one by a pixel, because each width is rounded to whole
    // pixels.
    EXPECT_NEAR(arial->text_width(), 2 * one, 1);
    EXPECT_GE(arial->text_height(), 12);
    EXPECT_LE(arial->text_height(), 16);
    symbol->set_text("d");
    EXPECT_GT(symbol->text_width(), 0);

    irenderer* renderer = get_irenderer();
    renderer->begin_custom_draw();
    arial->draw_text(100, 100, 0xFFFFFFFF, "HHHH", 0);
    renderer->end_custom_draw();
    const std::vector<std::uint8_t> rgba = engine().readPixels();
    // Counts bright pixels in a window around the text and does not compare shapes, so smoothing
    // and small shifts do not matter. The background is at about 0x20, far below the limit of 200.
    int bright = 0;
    for (int y = 95; y < 125; ++y)
        for (int x = 95; x < 160; ++x) bright += pixel(rgba, 574, x, y).r > 200;
    EXPECT_GT(bright, 20);
    arial->release();
    symbol->release();

    engine().disablePictures();
    // A font made after pictures were switched off must measure 0 again and not use what was
    // loaded before.
    ifont* plain = library->create_font("Arial", 14, 0);
    plain->set_text("C");
    EXPECT_EQ(plain->text_width(), 0);
    plain->release();
}

// ---- resource library and dialogs ----

class ResourceTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vireo-res-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        root = base / "root";
        fs::create_directories(root / "sub");
        fs::create_directories(base / "outside");
        write(root / "mol.xml", "<m/>");
        write(root / "sub" / "inner.txt", "inner");
        write(base / "outside" / "secret.txt", "secret");
        // Three links for the tests below: a folder link and a file link that lead out of the
        // root, and one that stays inside. The last target is relative to the folder the link is
        // in.
        fs::create_directory_symlink(base / "outside", root / "link");
        fs::create_symlink(base / "outside" / "secret.txt", root / "filelink");
        fs::create_symlink("sub/inner.txt", root / "innerlink");
        engine().resources().setRoot(root);
    }
    void TearDown() override {
        // The engine is reset before the folder it serves is deleted. The error code keeps a
        // failed clean-up from throwing, and links are removed without following them.
        HostTest::TearDown();
        std::error_code error;
        fs::remove_all(base, error);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next step reads it.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    // The whole content, or "(missing)".
    static std::string read(const std::string& name) {
        // The same steps as a plug-in takes: open, read the promised size, end the read, close.
        // Starting got at -1 shows that the count was written even for an empty file.
        ireslibrary* library = get_ireslib();
        istream_res* stream = library->open_resource(name.c_str());
        if (stream == nullptr) return "(missing)";
        std::string text(std::size_t(stream->size()), '\0');
        int got = -1;
        const bool whole = stream->read_counted(text.data(), stream->size(), &got);
        stream->end_read();
        library->close_resource(stream);
        EXPECT_TRUE(whole);
        EXPECT_EQ(got, int(text.size()));
        return text;
    }

    fs::path base, root;
};

TEST_F(ResourceTest, ServesOnlyFilesInsideTheRoot) {
    // What counts is where a name ends up, not how it is written: dots and links are fine while
    // the result stays inside the root. A folder that does not exist must not hide the steps out
    // that follow it, and folders themselves are not served.
    const struct {
        std::string name, content;
    } cases[] = {
        {"mol.xml", "<m/>"},
        {"sub/inner.txt", "inner"},
        {"sub/../mol.xml", "<m/>"},
        {"./sub//inner.txt", "inner"},
        {"innerlink", "inner"},
        {"../outside/secret.txt", "(missing)"},
        {"sub/../../outside/secret.txt", "(missing)"},
        {"nothere/../../outside/secret.txt", "(missing)"},
        {"link/secret.txt", "(missing)"},
        {"filelink", "(missing)"},
        {(root / "mol.xml").string(), "(missing)"},  // absolute, even inside
        {"sub", "(missing)"},
        {".", "(missing)"},
        {"nothere.xml", "(missing)"},
        {"", "(missing)"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.name), c.content) << c.name;
    EXPECT_EQ(get_ireslib()->open_resource(nullptr), nullptr);
    // The refused names must not leave a stream behind, and the served ones were closed by read.
    EXPECT_EQ(engine().resources().openStreams(), 0u);
}

TEST_F(ResourceTest, RootIsNotPrefixOfASiblingFolder) {
    // The name starts with the same letters as the root folder. A plain text comparison would take
    // "rootx" for something inside "root"; whole path parts have to be compared.
    fs::create_directories(base / "rootx");
    write(base / "rootx" / "f.txt", "sibling");
    EXPECT_EQ(read("../rootx/f.txt"), "(missing)");
}

TEST_F(ResourceTest, APathTheDialogChoseIsServedAsGiven) {
    const std::string chosen = (base / "outside" / "secret.txt").string();
    // Refused at first, which shows that the dialog's confirmation and nothing else opens the path
    // further down.
    EXPECT_EQ(read(chosen), "(missing)");
    engine().dialogs().queueAnswer(chosen);
    char file[260] = "";
    OPENFILENAMEA dialog{};
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    ASSERT_EQ(GetOpenFileNameA(&dialog), TRUE);
    EXPECT_EQ(read(chosen), "secret");
    // Only that exact text, not another way of naming the file.
    EXPECT_EQ(read((base / "outside" / "." / "secret.txt").string()), "(missing)");
    EXPECT_EQ(read("../outside/secret.txt"), "(missing)");
}

TEST_F(ResourceTest, StreamReadsToTheEndAndStopsAfterEndRead) {
    ireslibrary* library = get_ireslib();
    istream_res* stream = library->open_resource("sub/inner.txt");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->size(), 5);
    char buffer[16] = {};
    // Each read goes on where the last one stopped: 2 of the 5 bytes here, the remaining 3 next,
    // then 0 at the end. The buffer starts as zeros, so the text is terminated.
    EXPECT_EQ(stream->read(buffer, 2), 2);
    int got = -1;
    EXPECT_FALSE(stream->read_counted(buffer + 2, 10, &got));  // only 3 were left
    // Getting fewer bytes than asked for returns false, but the bytes that were there are still
    // delivered and counted.
    EXPECT_EQ(got, 3);
    EXPECT_EQ(std::string(buffer), "inner");
    EXPECT_EQ(stream->read(buffer, 4), 0);
    EXPECT_EQ(engine().resources().openStreams(), 1u);

    istream_res* again = library->open_resource("sub/inner.txt");
    ASSERT_NE(again, nullptr);
    // This second stream on the same file has its own position, and ending its read leaves the
    // first one open. Its size can still be asked for.
    again->end_read();
    EXPECT_EQ(again->read(buffer, 4), 0);
    EXPECT_EQ(again->size(), 5);
    library->close_resource(again);
    library->close_resource(nullptr);
    library->close_resource(reinterpret_cast<istream_res*>(buffer));  // not ours: ignored
    EXPECT_EQ(engine().resources().openStreams(), 1u);
    library->close_resource(stream);
    EXPECT_EQ(engine().resources().openStreams(), 0u);
}

class DialogTest : public HostTest {
protected:
    // Runs after the members have been initialised, so the buffers it points to exist. The
    // structure keeps pointers into this fixture, so the buffers must stay with it.
    DialogTest() {
        dialog.lStructSize = 76;
        dialog.lpstrFilter = "Orvex files(*.ovx)\0*.ovx\0";
        dialog.lpstrFile = file;
        dialog.nMaxFile = sizeof file;
        dialog.lpstrFileTitle = title;
        dialog.nMaxFileTitle = sizeof title;
        dialog.lpstrTitle = "Save molecule";
        dialog.Flags = 1042;
        dialog.lpstrDefExt = "ovx";
    }
    char file[260] = "";
    char title[260] = "";
    OPENFILENAMEA dialog{};
};

TEST_F(DialogTest, AQueuedPathAnswersAndTheRequestIsRecorded) {
    engine().dialogs().queueAnswer("/tmp/work/out.ovx");
    ASSERT_EQ(GetSaveFileNameA(&dialog), TRUE);
    // The path goes into the file buffer, and the title buffer gets just its last part, as in
    // Windows.
    EXPECT_STREQ(file, "/tmp/work/out.ovx");
    EXPECT_STREQ(title, "out.ovx");
    const auto& request = engine().dialogs().last();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, vireo::DialogRequest::Kind::Save);
    // The filter is a row of zero-terminated texts closed by an empty one; here it splits into the
    // description and the pattern.
    EXPECT_EQ(request->filter, (std::vector<std::string>{"Orvex files(*.ovx)", "*.ovx"}));
    EXPECT_EQ(request->title, "Save molecule");
    EXPECT_EQ(request->flags, 1042u);
    EXPECT_EQ(request->defaultExtension, "ovx");
    EXPECT_EQ(request->structSize, 76u);
    EXPECT_EQ(request->maxFile, 260u);
    EXPECT_TRUE(request->confirmed);
    // A confirmed path is approved at once, before any file exists there, so a plug-in can save to
    // it and read it back.
    EXPECT_TRUE(engine().resources().isApproved("/tmp/work/out.ovx"));
}

TEST_F(DialogTest, AnswersComeInOrderAndNoneMeansCancel) {
    // A cancel takes a place in the queue like a path does, so the first dialog is cancelled and
    // the second gets b.ovx. With the queue empty and no asker set, the third is cancelled without
    // waiting for anyone.
    engine().dialogs().queueCancel();
    engine().dialogs().queueAnswer("b.ovx");
    dialog.lpstrTitle = "Load molecule";
    EXPECT_EQ(GetOpenFileNameA(&dialog), FALSE);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(engine().dialogs().last()->kind, vireo::DialogRequest::Kind::Open);
    EXPECT_FALSE(engine().dialogs().last()->confirmed);
    EXPECT_EQ(GetOpenFileNameA(&dialog), TRUE);
    EXPECT_STREQ(file, "b.ovx");
    EXPECT_EQ(GetSaveFileNameA(&dialog), FALSE);  // nothing queued
    EXPECT_EQ(engine().dialogs().asked(), 3);
    EXPECT_EQ(engine().dialogs().last()->title, "Load molecule");
    EXPECT_EQ(GetSaveFileNameA(nullptr), FALSE);
}

TEST_F(DialogTest, APathThatDoesNotFitCancels) {
    // Room for 8 characters including the terminating zero, so 7 fit and 8 do not. A path that is
    // too long is not shortened, because that would name another file.
    dialog.nMaxFile = 8;
    engine().dialogs().queueAnswer("1234567");  // 7 + terminator fits
    engine().dialogs().queueAnswer("12345678");
    EXPECT_EQ(GetSaveFileNameA(&dialog), TRUE);
    EXPECT_STREQ(file, "1234567");
    file[0] = '\0';
    EXPECT_EQ(GetSaveFileNameA(&dialog), FALSE);
    EXPECT_STREQ(file, "");
    // The answer that did not fit is used up, so it cannot turn up in a later dialog, and its path
    // is not approved for reading.
    EXPECT_EQ(engine().dialogs().pending(), 0u);
    EXPECT_FALSE(engine().resources().isApproved("12345678"));
}

// ---- plug-in loader and text ----

TEST(PluginLoaderTest, FindsBothEntryPointsOrSaysWhatIsMissing) {
    vireo::PluginLoader loader;
    EXPECT_FALSE(loader.load("/nonexistent/libnothing.so"));
    EXPECT_FALSE(loader.error().empty());
    EXPECT_FALSE(loader.loaded());

    // This library can be opened but has no CreateInstance. The loader must report that name and
    // let go of the library, not stay half loaded.
    EXPECT_FALSE(loader.load(VIREO_LIBRARY_PATH));
    EXPECT_NE(loader.error().find("CreateInstance"), std::string::npos) << loader.error();
    EXPECT_FALSE(loader.loaded());
    EXPECT_EQ(loader.createInstance(), nullptr);

    // The same loader succeeds after two failures, so a failed load leaves nothing in the way, and
    // the old error text is cleared.
    ASSERT_TRUE(loader.load(FAKE_PLUGIN_PATH)) << loader.error();
    EXPECT_TRUE(loader.error().empty());
    ASSERT_NE(loader.createInstance(), nullptr);
    ASSERT_NE(loader.destroyInstance(), nullptr);
    iplugininstance* instance = nullptr;
    EXPECT_EQ(loader.createInstance()("someOtherClass", 1, &instance), 0);
    ASSERT_EQ(loader.createInstance()("zarvoOrvexPlugin", 1, &instance), 1);
    ASSERT_NE(instance, nullptr);
    // The instance has to go before the library is unloaded, since the code that destroys it lives
    // in that library.
    loader.destroyInstance()(1);
    loader.unload();
    EXPECT_FALSE(loader.loaded());
}

TEST(Utf16Test, ScriptTextBecomesSixteenBitText) {
    // Well-formed UTF-8 is decoded, with U+1F600 becoming a pair of 16-bit units. A byte that
    // cannot be decoded keeps its own value as one character, so no input is lost or refused.
    // Literals such as "a\xFF" "b" are split because the b would otherwise be read as part of the
    // hex number.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"addatom", u"addatom"},
        {"", u""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", u"\u00E9t\u00E9 \u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF" "b", u"a\u00FF" "b"},         // not UTF-8: the byte's own value
        {"\xC3", u"\u00C3"},                   // cut short
        {"\xE0\x80\xAF", u"\u00E0\u0080\u00AF"},  // overlong
        {"\xED\xA0\x80", u"\u00ED\u00A0\u0080"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vireo::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    }
    // Only well-formed rows are turned back. The byte FF becomes U+00FF, which would be written as
    // C3 BF, so malformed input does not return to what it was.
    for (const auto& c : {cases[0], cases[2], cases[3]}) EXPECT_EQ(vireo::utf16ToUtf8(c.utf16.c_str()), c.utf8);
    // Half of a surrogate pair has no UTF-8 form, so it becomes the replacement character U+FFFD,
    // the bytes EF BF BD, and the text after it is kept.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(vireo::utf16ToUtf8(lone), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(vireo::utf16ToUtf8(nullptr), "");
}

// ---- what a window hooks into ----

TEST_F(DialogTest, AWindowsAskerAnswersWhenNothingIsQueued) {
    std::vector<std::string> titles;
    std::optional<std::string> reply = "/tmp/work/asked.ovx";
    // The asker holds references to titles and reply, so changing reply later changes its next
    // answer. An empty reply means cancel.
    engine().dialogs().setAsker([&](const vireo::DialogRequest& request) {
        titles.push_back(request.title);
        return reply;
    });
    engine().dialogs().queueAnswer("queued.ovx");  // a queued answer still comes first
    EXPECT_EQ(GetSaveFileNameA(&dialog), TRUE);
    EXPECT_STREQ(file, "queued.ovx");
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(GetSaveFileNameA(&dialog), TRUE);
    EXPECT_STREQ(file, "/tmp/work/asked.ovx");
    EXPECT_EQ(titles, std::vector<std::string>{"Save molecule"});
    EXPECT_TRUE(engine().resources().isApproved("/tmp/work/asked.ovx"));
    reply.reset();  // the person cancelled
    EXPECT_EQ(GetSaveFileNameA(&dialog), FALSE);
    EXPECT_FALSE(engine().dialogs().last()->confirmed);
    // Must drop the asker, because it refers to locals of this test. The titles count stays at 2:
    // one confirmed question and one cancelled, with none for the queued answer or after the
    // reset.
    engine().reset();  // the asker goes with the rest
    EXPECT_EQ(GetSaveFileNameA(&dialog), FALSE);
    EXPECT_EQ(titles.size(), 2u);
}

TEST_F(EventTest, AListenerHearsEachLineAsItIsPosted) {
    std::vector<std::string> heard;
    engine().events().setListener([&](const std::string& line) { heard.push_back(line); });
    post("onAtomAdded", "ii", 0, 5);
    post("delroot", "");
    EXPECT_EQ(heard, (std::vector<std::string>{"onAtomAdded 0 5", "delroot"}));
    // Also removes the listener, which holds a reference to heard. The event after it is still
    // recorded by the engine but no longer heard.
    engine().reset();
    post("nocycle", "i", 0);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(CameraTest, ZoomMagnifiesAboutTheCentreWithinItsLimits) {
    const Screen centre = project({0, 0, 0});
    const Screen before = project({10, 0, 5});
    engine().camera().setZoom(2.0f);
    const Screen after = project({10, 0, 5});
    // Offsets from the centre double in both directions: the x offset of about 400 pixels becomes
    // about 800, while the centre itself stays where it is.
    EXPECT_NEAR(after.x - centre.x, 2 * (before.x - centre.x), 1e-2);
    EXPECT_NEAR(after.y - centre.y, 2 * (before.y - centre.y), 1e-2);
    // Values outside the range are brought to the nearest limit and not refused, so the zoom
    // cannot reach 0, which would leave no scale to draw with.
    engine().camera().setZoom(1000.0f);
    EXPECT_FLOAT_EQ(engine().camera().zoom(), vireo::Camera::kMaxZoom);
    engine().camera().setZoom(0.0f);
    EXPECT_FLOAT_EQ(engine().camera().zoom(), vireo::Camera::kMinZoom);
    // A NaN passes no ordinary comparison and could slip through a simple clamp. The zoom already
    // stands at its minimum here, so this check shows that it stays a number within the limits.
    engine().camera().setZoom(std::nanf(""));
    EXPECT_FLOAT_EQ(engine().camera().zoom(), vireo::Camera::kMinZoom);
    engine().reset();
    EXPECT_FLOAT_EQ(engine().camera().zoom(), 1.0f);
}
