// The clouds, labels and arrows tests' fixture: the render fixture on a device that notes
// every indexed draw, fake fonts that log the text drawn, and the shipped cloud meshes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "edit/LinkOrder.h"
#include "edit/RingBuilder.h"
#include "geometry/LinkLength.h"
#include "geometry/SceneTransform.h"
#include "model/TreeWalk.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/CloudColours.h"
#include "render/CloudMeshes.h"
#include "render/Clouds.h"
#include "render/EffectArrows.h"
#include "render/Labels.h"
#include "render/ViewStyle.h"


namespace el {
inline constexpr int Fe = 24;
}

const std::string kClouds = ORVEX_CLOUD_ASSETS;  // ends with '/'
// Names a folder that should not exist, for loads that find no meshes. It ends with '/' as kClouds
// does.
const std::u16string kMissing = u"/nonexistent-orvex-clouds/";

// Widens each char by itself without decoding UTF-8, so it suits ASCII text only.
inline std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// ---- recording -------------------------------------------------------------------------

struct IndexedDraw {
    // State is copied at the moment of the draw, because the device's transform and material
    // change again before a test looks at them.
    D3DMATRIX world;
    D3DMATERIAL8 material;
    int pass;
    std::vector<CloudVertex> vertices;
};

// Notes the world, material and pass of every indexed draw with the vertices it read.
class CloudDevice : public ProbeDevice {
public:
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT format, const void* vertices,
                                   UINT stride) override {
        IndexedDraw d;
        d.world = transform(D3DTS_WORLD);
        d.material = material();
        // Without a scene the pass is noted as 0.
        d.pass = scene ? scene->passNumber : 0;
        // A draw with another vertex size is still noted, but with no vertices. The vertices are
        // copied because the pointer is the caller's memory and need not stay valid after the
        // call.
        if (stride == sizeof(CloudVertex) && vertices) {
            const auto* v = static_cast<const CloudVertex*>(vertices);
            d.vertices.assign(v, v + vertexCount);
        }
        indexed.push_back(std::move(d));
        // The base device still gets the call, so its own records stay complete.
        return ProbeDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, format,
                                                   vertices, stride);
    }
    std::vector<IndexedDraw> indexed;
};

struct TextDraw {
    int font;  // 1, 2, 3
    float x, y;
    D3DCOLOR colour;
    std::string text;
};

// Measures 8 pixels a character and 14 high; notes every text drawn.
class FakeFont final : public ifont {
public:
    // Does nothing because the fonts are members of the fixture: the scene may release them like
    // real fonts, but must not free them.
    void release() override {}
    void set_text(const char* text) override { text_ = text ? text : ""; }
    // Depends on the last set_text: "CH3" measures 24 pixels, and a null text counts as empty and
    // measures 0.
    int text_width() override { return 8 * static_cast<int>(text_.size()); }
    int text_height() override { return 14; }
    void draw_text(float x, float y, D3DCOLOR argb, const char* text, int) override {
        // Logs the text passed to this call, not the one set for measuring. The log pointer must
        // be set first, which fakeFonts does, and the text must not be null.
        log->push_back(TextDraw{index, x, y, argb, text});
    }
    int index = 0;
    std::vector<TextDraw>* log = nullptr;

private:
    std::string text_;
};

struct ScreenVertex {  // format 0x44
    float x, y, z, rhw;
    D3DCOLOR colour;
};
// userDraws picks its calls by this size and copies raw bytes into the struct, so padding or a new
// field would break both.
static_assert(sizeof(ScreenVertex) == 20);

struct UserDraw {
    D3DPRIMITIVETYPE type;
    unsigned count;
    std::vector<ScreenVertex> vertices;
};

// Turns the logged DrawPrimitiveUP calls back into typed vertices. The arguments read are the
// primitive type, the primitive count and the stride; calls with a stride other than 20 are left
// out.
inline std::vector<UserDraw> userDraws(const vireo::RecordingDevice& device) {
    std::vector<UserDraw> out;
    for (const vireo::DeviceCall& call : device.callsNamed("DrawPrimitiveUP")) {
        if (call.args.at(2) != 20.0) continue;
        UserDraw d{static_cast<D3DPRIMITIVETYPE>(call.args.at(0)), static_cast<unsigned>(call.args.at(1)), {}};
        // The count comes from the bytes recorded, not from the primitive count: 120 bytes give 6
        // vertices, the ends of three lines.
        d.vertices.resize(call.vertices.size() / sizeof(ScreenVertex));
        std::memcpy(d.vertices.data(), call.vertices.data(), d.vertices.size() * sizeof(ScreenVertex));
        out.push_back(d);
    }
    return out;
}

// An arrow is recognised as a list of exactly three lines whose first vertex has the given colour;
// the colours of the other vertices are not looked at.
inline std::vector<UserDraw> arrowsIn(const vireo::RecordingDevice& device, D3DCOLOR colour) {
    std::vector<UserDraw> out;
    for (const UserDraw& d : userDraws(device))
        if (d.type == D3DPT_LINELIST && d.count == 3 && d.vertices.at(0).colour == colour) out.push_back(d);
    return out;
}

constexpr D3DCOLOR kLinkArrow = 0xFFFFFF00;
constexpr D3DCOLOR kSideArrow = 0xFF63D3FF;

// ---- copies ----------------------------------------------------------------------------

// The atom's cloud copies as the drawing keeps them; null for none made.
inline MeshBuffers* ownCopy(const AtomNode* atom) {
    // Null can mean three things: the scene has no resources, the atom has no mesh set, or the set
    // holds no such copy.
    const SceneResources* resources = ResourcesOf(atom->scene);
    const AtomMeshSet* meshes = resources ? resources->atoms.find(atom) : nullptr;
    return meshes ? meshes->ownCloud : nullptr;
}
inline MeshBuffers* parentCopy(const AtomNode* atom) {
    const SceneResources* resources = ResourcesOf(atom->scene);
    const AtomMeshSet* meshes = resources ? resources->atoms.find(atom) : nullptr;
    return meshes ? meshes->parentCloud : nullptr;
}

// ---- colours ---------------------------------------------------------------------------

struct Channels {
    int a, r, g, b;
};
// The shift binds tighter than the mask, so each term is (c >> n) & 0xFF. For example 0xFF63D3FF
// gives a 255, r 99, g 211, b 255.
inline Channels unpack(D3DCOLOR c) {
    return Channels{int(c >> 24), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
}
// Each channel of colour within one step of value × 255.
inline ::testing::AssertionResult colourNear(D3DCOLOR colour, D3DCOLORVALUE value) {
    const Channels c = unpack(colour);
    const float want[4] = {value.a, value.r, value.g, value.b};
    const int got[4] = {c.a, c.r, c.g, c.b};
    // The tolerance lets a colour be rounded or cut: 0.5 × 255 = 127.5 accepts both 127 and 128,
    // but not 126 or 129.
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i] * 255.0f) > 1.01f)
            return ::testing::AssertionFailure() << std::hex << "0x" << colour << " channel " << i << " vs "
                                                 << want[i];
    return ::testing::AssertionSuccess();
}

// Works on its own copy, so the caller's colour keeps its alpha.
inline D3DCOLORVALUE withAlpha(D3DCOLORVALUE c, float a) {
    c.a = a;
    return c;
}

// ---- fixture ---------------------------------------------------------------------------

inline D3DXMATRIX product(std::initializer_list<D3DXMATRIX> ms) {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    // Multiplies from left to right. With the row vectors used here the first matrix in the list
    // acts first, so {rotation, translation} turns and then moves; an empty list gives the
    // identity.
    for (const D3DXMATRIX& m : ms) D3DXMatrixMultiply(&out, &out, &m);
    return out;
}
inline D3DXMATRIX scaling(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}
inline D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}
// Treats the point as a row vector with w = 1 and does not divide by w, so it suits affine
// matrices only. A translation by (5, -4, 20) takes (1, 0, 0) to (6, -4, 20).
inline D3DXVECTOR3 imageOf(float x, float y, float z, const D3DMATRIX& m) {
    D3DXVECTOR3 p;
    p.x = x * m._11 + y * m._21 + z * m._31 + m._41;
    p.y = x * m._12 + y * m._22 + z * m._32 + m._42;
    p.z = x * m._13 + y * m._23 + z * m._33 + m._43;
    return p;
}
// The tolerance applies to each axis by itself, not to the distance. A NaN coordinate fails, since
// its comparison is false.
inline ::testing::AssertionResult pointNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-3f) {
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// A test builds a molecule, calls loadClouds if it needs the meshes, and then draws with frame or
// only prepares the copies with makeOwedCopies. Results are read from device.indexed, the device's
// call log and texts, which are cleared together so that they describe the same frame.
class CloudsTest : public SceneOnDevice<CloudDevice> {
protected:
    void loadClouds() { LoadCloudMeshes(scene, wide(kClouds).c_str()); }

    void clearMolecule() {
        delete scene->root;
        // Without this the scene would keep a pointer to the deleted tree.
        scene->root = nullptr;
    }

    void clearLogs() {
        device.clearCalls();
        device.indexed.clear();
        texts.clear();
    }
    void frame() {
        engine().renderer().begin_custom_draw();
        // Cleared after the frame has begun, so whatever beginning it logs is dropped and the log
        // starts with RenderScene.
        clearLogs();
        RenderScene(scene, &device);
        engine().renderer().end_custom_draw();
    }

    // What the first frame in a cloud style does for every atom before drawing it.
    void makeOwedCopies() {
        // The device is cast to the interface before it passes through void*, because the callback
        // casts back to exactly that type. Passing the CloudDevice pointer directly could give a
        // wrong address.
        walkPreOrder(
            scene->root,
            [](AtomNode* atom, void* on) { MakeOwedClouds(atom, static_cast<IDirect3DDevice8*>(on)); },
            static_cast<IDirect3DDevice8*>(&device));
    }

    // Puts fake fonts in the scene's three font slots.
    void fakeFonts(MoleculeScene* target) {
        SceneResources* held = ResourcesOf(target);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(held, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The font being replaced is released here because the slot holds the only pointer
            // used to reach it. A second call meets the fakes, whose release does nothing.
            if (held->fonts[i]) held->fonts[i]->release();
            fonts[i].index = i + 1;
            fonts[i].log = &texts;
            held->fonts[i] = &fonts[i];
        }
        // Could still point at a font released above, so it is cleared.
        held->currentFont = nullptr;
    }

    // Gives a view into the renderer's buffer, not a copy: it holds only while that buffer lives
    // and keeps its storage. Null when there is no mesh or the buffer is not found.
    const CloudVertex* verticesOf(const MeshBuffers* mesh) {
        vireo::VertexBuffer* buffer = mesh ? engine().renderer().buffers().find(mesh->bufferB) : nullptr;
        return buffer ? reinterpret_cast<const CloudVertex*>(buffer->data.data()) : nullptr;
    }

    // Whether the two meshes have the same vertices (position and normal) and indices.
    bool sameShape(const MeshBuffers* a, const MeshBuffers* b) {
        if (a == nullptr || b == nullptr || a->capacity != b->capacity || a->indexCount != b->indexCount) return false;
        const CloudVertex* va = verticesOf(a);
        const CloudVertex* vb = verticesOf(b);
        // The first 24 bytes are position and normal, six floats. The rest of the vertex is left
        // out, so a copy that differs only there still matches its source.
        for (unsigned i = 0; i < a->capacity; ++i)
            if (std::memcmp(&va[i], &vb[i], 24) != 0) return false;
        return std::memcmp(a->indices, b->indices, a->indexCount * sizeof(WORD)) == 0;
    }

    // The scene entry a copy was made from (entries 2 and 5 are never copied); -1 for none.
    int entryOf(const MeshBuffers* copy) {
        if (copy == nullptr) return -1;
        // The lowest matching entry wins if two have the same shape.
        for (int e : {0, 1, 3, 4, 6, 7, 8})
            if (sameShape(copy, resources->cloudMeshes[e])) return e;
        // Keeps a copy that matches no entry apart from no copy at all.
        return -2;
    }

    XSpan spanOf(const std::vector<CloudVertex>& vertices) {
        // Starts from the first vertex, so a span wholly above or below zero comes out right; an
        // empty list makes at(0) throw.
        XSpan s{vertices.at(0).x, vertices.at(0).x};
        for (const CloudVertex& v : vertices) {
            s.low = std::min(s.low, v.x);
            s.high = std::max(s.high, v.x);
        }
        return s;
    }
    // A snapshot that later changes to the buffer do not touch, for comparing before and after.
    // Empty when the mesh has no buffer.
    std::vector<CloudVertex> copyOf(const MeshBuffers* mesh) {
        const CloudVertex* v = verticesOf(mesh);
        std::vector<CloudVertex> copy;
        if (v) copy.assign(v, v + mesh->capacity);
        return copy;
    }

    // After fakeFonts the scene's slots point at these and they point at texts, so both must stay
    // in place while the scene can draw.
    FakeFont fonts[3];
    std::vector<TextDraw> texts;
};

// Draws the clouds of one atom directly, without rendering the whole scene, under a world matrix
// known in advance.
class CloudDrawTest : public CloudsTest {
protected:
    void SetUp() override {
        CloudsTest::SetUp();
        loadClouds();
        D3DXMATRIX rotation;
        const D3DXQUATERNION q{0.0f, 0.38268343f, 0.0f, 0.92387953f};  // 45° about y
        D3DXMatrixRotationQuaternion(&rotation, &q);
        // Turned first and moved second, so the atom's own origin lands exactly at (5, -4, 20).
        world = product({rotation, translation(5.0f, -4.0f, 20.0f)});
    }
    // One call of the cloud drawer in a pass, with the atom's world in force.
    void drawIn(AtomNode* atom, int pass) {
        clearLogs();
        device.SetTransform(D3DTS_WORLD, &world);
        // DrawClouds is not given the pass; it is set on the scene, where CloudDevice also reads
        // it for each noted draw.
        scene->passNumber = pass;
        DrawClouds(scene, atom, &device);
    }
    D3DXMATRIX world;
};
