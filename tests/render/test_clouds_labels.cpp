// Electron clouds, labels and electron-shift arrows, drawn with the shipped cloud meshes on
// the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "geometry/LinkLength.h"
#include "geometry/RingBuilder.h"
#include "model/LinkOrder.h"
#include "model/TreeWalk.h"
#include "plugin/EntryPoints.h"
#include "plugin/PluginObject.h"
#include "render/CloudColours.h"
#include "render/CloudMeshes.h"
#include "render/Clouds.h"
#include "render/EffectArrows.h"
#include "render/Labels.h"
#include "geometry/SceneTransform.h"
#include "render/ViewStyle.h"

namespace {

namespace el {
inline constexpr int Fe = 24;
}

// File names are appended straight to this string, as in kClouds + files[i], so the closing slash
// is part of the contract.
const std::string kClouds = ORVEX_CLOUD_ASSETS;  // ends with '/'
const std::u16string kMissing = u"/nonexistent-orvex-clouds/";

// Widens each char to one UTF-16 unit without decoding, so only ASCII text comes through
// unchanged. A path with multi-byte characters would turn into a different path.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// ---- recording -------------------------------------------------------------------------

struct IndexedDraw {
    // A copy of the state at the moment of the draw. The vertices are copied rather than pointed
    // at because the lobe meshes are shared by the whole scene and may be recoloured before a test
    // looks at them.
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
        // The state is read before the call is passed on to ProbeDevice, so the entry holds what
        // this draw was issued with.
        IndexedDraw d;
        d.world = transform(D3DTS_WORLD);
        d.material = material();
        // The pass comes from the scene, not from the device, so a draw made before a scene exists
        // is filed under pass 0.
        d.pass = scene ? scene->passNumber : 0;
        // Another stride means another vertex layout. Such a draw is still listed, so counts of
        // indexed draws include it, but its vertex list stays empty.
        if (stride == sizeof(CloudVertex) && vertices) {
            const auto* v = static_cast<const CloudVertex*>(vertices);
            d.vertices.assign(v, v + vertexCount);
        }
        indexed.push_back(std::move(d));
        return ProbeDevice::DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, format,
                                                   vertices, stride);
    }
    std::vector<IndexedDraw> indexed;
};

struct TextDraw {
    // The number of the scene's font slot plus one, given out by fakeFonts.
    int font;  // 1, 2, 3
    float x, y;
    D3DCOLOR colour;
    std::string text;
};

// Measures 8 pixels a character and 14 high; notes every text drawn.
class FakeFont final : public ifont {
public:
    // The fonts are members of the fixture, not heap objects, so a scene may release them as often
    // as it likes without ending their life.
    void release() override {}
    void set_text(const char* text) override { text_ = text ? text : ""; }
    // The width follows from the text last given to set_text. A length label such as "0.1340" plus
    // its three-character unit has 9 characters and measures 72 pixels, which the frame test
    // relies on.
    int text_width() override { return 8 * static_cast<int>(text_.size()); }
    int text_height() override { return 14; }
    void draw_text(float x, float y, D3DCOLOR argb, const char* text, int) override {
        // Logs the text passed to this call, not the one stored by set_text. The log pointer
        // starts as null and is set by fakeFonts, so a font must be installed that way before
        // anything draws with it.
        log->push_back(TextDraw{index, x, y, argb, text});
    }
    int index = 0;
    std::vector<TextDraw>* log = nullptr;

private:
    std::string text_;
};

// Already in screen space: D3DFVF_XYZRHW (0x04) with D3DFVF_DIFFUSE (0x40) makes 0x44. Direct3D
// does not transform such vertices, so x and y can be compared with pixel positions directly.
struct ScreenVertex {  // format 0x44
    float x, y, z, rhw;
    D3DCOLOR colour;
};
// Four floats and a 32-bit colour. userDraws recognises these draws by a stride of 20 and copies
// their bytes over this struct, so padding or a new field would break both.
static_assert(sizeof(ScreenVertex) == 20);

struct UserDraw {
    D3DPRIMITIVETYPE type;
    unsigned count;
    std::vector<ScreenVertex> vertices;
};

std::vector<UserDraw> userDraws(const vireo::RecordingDevice& device) {
    std::vector<UserDraw> out;
    for (const vireo::DeviceCall& call : device.callsNamed("DrawPrimitiveUP")) {
        // The recorded arguments are the primitive type, the primitive count and the stride, in
        // that order. Filtering on the stride leaves out user-pointer draws that use some other
        // vertex layout.
        if (call.args.at(2) != 20.0) continue;
        UserDraw d{static_cast<D3DPRIMITIVETYPE>(call.args.at(0)), static_cast<unsigned>(call.args.at(1)), {}};
        // The recorded vertices are raw bytes, so their number is divided by 20: an arrow of 120
        // bytes gives 6 vertices.
        d.vertices.resize(call.vertices.size() / sizeof(ScreenVertex));
        std::memcpy(d.vertices.data(), call.vertices.data(), d.vertices.size() * sizeof(ScreenVertex));
        out.push_back(d);
    }
    return out;
}

std::vector<UserDraw> arrowsIn(const vireo::RecordingDevice& device, D3DCOLOR colour) {
    std::vector<UserDraw> out;
    // An arrow is a list of three lines, the shaft and two head strokes. The count keeps out the
    // four-line outline of a framed label, and the colour of the first vertex separates link
    // arrows from side arrows.
    for (const UserDraw& d : userDraws(device))
        if (d.type == D3DPT_LINELIST && d.count == 3 && d.vertices.at(0).colour == colour) out.push_back(d);
    return out;
}

// Opaque yellow, for the arrow along the link itself. The two arrow kinds differ in colour alone,
// so these constants are what tells them apart in the recorded calls.
constexpr D3DCOLOR kLinkArrow = 0xFFFFFF00;
constexpr D3DCOLOR kSideArrow = 0xFF63D3FF;

// ---- colours ---------------------------------------------------------------------------

struct Channels {
    int a, r, g, b;
};
Channels unpack(D3DCOLOR c) {
    // The shift binds tighter than the mask, so c >> 16 & 0xFF is (c >> 16) & 0xFF. For example
    // 0x7CFF0100 unpacks to alpha 124, red 255, green 1 and blue 0.
    return Channels{int(c >> 24), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
}
// Each channel of colour within one step of value × 255.
::testing::AssertionResult colourNear(D3DCOLOR colour, D3DCOLORVALUE value) {
    const Channels c = unpack(colour);
    // Both arrays run alpha, red, green, blue, so channel 0 in a failure message is the alpha. The
    // margin is needed because packing truncates: 0.5 becomes 127, while 0.5 × 255 is 127.5.
    const float want[4] = {value.a, value.r, value.g, value.b};
    const int got[4] = {c.a, c.r, c.g, c.b};
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i] * 255.0f) > 1.01f)
            return ::testing::AssertionFailure() << std::hex << "0x" << colour << " channel " << i << " vs "
                                                 << want[i];
    return ::testing::AssertionSuccess();
}

D3DCOLORVALUE withAlpha(D3DCOLORVALUE c, float a) {
    // The colour came in by value, so the material it was read from keeps its own alpha.
    c.a = a;
    return c;
}

// ---- fixture ---------------------------------------------------------------------------

D3DXMATRIX product(std::initializer_list<D3DXMATRIX> ms) {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    // Multiplies from left to right. With Direct3D's row vectors the first matrix in the list acts
    // on the point first, so {scaling, world} scales in the cloud's own space and then places it.
    // An empty list gives the identity.
    for (const D3DXMATRIX& m : ms) D3DXMatrixMultiply(&out, &out, &m);
    return out;
}
D3DXMATRIX scaling(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, x, y, z);
    return m;
}
D3DXMATRIX translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}
D3DXVECTOR3 imageOf(float x, float y, float z, const D3DMATRIX& m) {
    // Row vector times matrix, with the translation in the fourth row. There is no division by w,
    // so this suits the affine world matrices here but not a projection.
    D3DXVECTOR3 p;
    p.x = x * m._11 + y * m._21 + z * m._31 + m._41;
    p.y = x * m._12 + y * m._22 + z * m._32 + m._42;
    p.z = x * m._13 + y * m._23 + z * m._33 + m._43;
    return p;
}
::testing::AssertionResult pointNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-3f) {
    if (std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Shared base of the cloud, label and arrow tests. The device log, the recorded indexed draws and
// the recorded texts are filled together while something draws, and clearLogs empties the three
// together, so a test reads them after its last draw and before the next.
class CloudsTest : public SceneOnDevice<CloudDevice> {
protected:
    void loadClouds() { LoadCloudMeshes(scene, wide(kClouds).c_str()); }

    void clearMolecule() {
        delete scene->root;
        // The pointer is cleared so that the scene no longer refers to the deleted tree and
        // add(nullptr, ...) can start a new molecule in the same scene.
        scene->root = nullptr;
    }

    void clearLogs() {
        device.clearCalls();
        device.indexed.clear();
        texts.clear();
    }
    void frame() {
        engine().renderer().begin_custom_draw();
        // Cleared only after begin_custom_draw, so whatever that step records on the device is not
        // counted as part of the frame.
        clearLogs();
        RenderScene(scene, &device);
        engine().renderer().end_custom_draw();
    }

    // Puts fake fonts in the scene's three font slots.
    void fakeFonts(MoleculeScene* target) {
        for (int i = 0; i < 3; ++i) {
            // The font already in the slot is released before its pointer is overwritten, since
            // the slot is about to lose it.
            if (target->fonts[i]) target->fonts[i]->release();
            fonts[i].index = i + 1;
            fonts[i].log = &texts;
            target->fonts[i] = &fonts[i];
        }
        // The current font may still be one of those just released, so it is reset rather than
        // left pointing at it.
        target->currentFont = nullptr;
    }

    const CloudVertex* verticesOf(const MeshBuffers* mesh) {
        // Looks the vertices up in the host's buffer store. The result is null for a missing mesh
        // or an unknown buffer. Otherwise it points into the live buffer, so a later recolouring
        // shows through it; copyOf gives a snapshot instead.
        vireo::VertexBuffer* buffer = mesh ? engine().renderer().buffers().find(mesh->bufferB) : nullptr;
        return buffer ? reinterpret_cast<const CloudVertex*>(buffer->data.data()) : nullptr;
    }

    // Whether the two meshes have the same vertices (position and normal) and indices.
    bool sameShape(const MeshBuffers* a, const MeshBuffers* b) {
        if (a == nullptr || b == nullptr || a->capacity != b->capacity || a->indexCount != b->indexCount) return false;
        const CloudVertex* va = verticesOf(a);
        const CloudVertex* vb = verticesOf(b);
        for (unsigned i = 0; i < a->capacity; ++i)
            if (std::memcmp(&va[i], &vb[i], 24) != 0) return false;
        return std::memcmp(a->indices, b->indices, a->indexCount * sizeof(WORD)) == 0;
    }

    // The scene entry a copy was made from (entries 2 and 5 are never copied); -1 for none.
    int entryOf(const MeshBuffers* copy) {
        // Two different misses: -1 means there is no copy at all, -2 means there is a copy that
        // matches none of the entries tried. A test expecting -1 therefore fails if a stray cloud
        // is present.
        if (copy == nullptr) return -1;
        for (int e : {0, 1, 3, 4, 6, 7, 8})
            if (sameShape(copy, scene->cloudMeshes[e])) return e;
        return -2;
    }

    XSpan spanOf(const std::vector<CloudVertex>& vertices) {
        // Starts from the first vertex, not from zero, so a mesh lying wholly on one side of the
        // origin gets its true range. An empty list makes at(0) throw.
        XSpan s{vertices.at(0).x, vertices.at(0).x};
        for (const CloudVertex& v : vertices) {
            s.low = std::min(s.low, v.x);
            s.high = std::max(s.high, v.x);
        }
        return s;
    }
    std::vector<CloudVertex> copyOf(const MeshBuffers* mesh) {
        const CloudVertex* v = verticesOf(mesh);
        // Gives an empty list when there is no mesh or buffer. The blending test counts on this
        // for the parent-side cloud, which does not exist while cross clouds are off.
        return v ? std::vector<CloudVertex>(v, v + mesh->capacity) : std::vector<CloudVertex>{};
    }

    FakeFont fonts[3];
    std::vector<TextDraw> texts;
};

// ---- loading ---------------------------------------------------------------------------

TEST_F(CloudsTest, LoadsTheNineMeshesWithPositionsNormalsAndTheLoadedColour) {
    loadClouds();
    // The position in this list is the entry number used throughout the tests. Entries 2 and 5
    // name the same file on purpose, as the lobes need two copies that can be coloured
    // independently.
    const char* files[9] = {"cloudg.x",  "cloudcc.x",    "clouds2/cloudD/mesh.cfg", "cloudss.x",
                            "cloudg2.x", "clouds2/cloudD/mesh.cfg", "clouds2/cloudS/mesh.cfg",
                            "clouds2/cloudP/mesh.cfg", "clouds2/cloudP2/mesh.cfg"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(files[i]);
        const MeshBuffers* mesh = scene->cloudMeshes[i];
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->formatA, 0x1C4);
        EXPECT_EQ(mesh->formatB, 0x152);

        // The same file read straight from the objects library.
        const bool config = std::string(files[i]).find(".cfg") != std::string::npos;
        // Config files and plain mesh files need different object types from the library, and the
        // extension decides which one is created.
        iobject* object = config ? engine().objects().create_config_object() : engine().objects().create_mesh_object();
        ASSERT_TRUE(object->load((kClouds + files[i]).c_str()));
        iobject3d* data = nullptr;
        ASSERT_TRUE(object->query_interface(IID_iobject3d, reinterpret_cast<void**>(&data)));
        int stride = 0;
        const void* vertices = nullptr;
        const int count = data->get_vertices(&stride, &vertices);
        const WORD* indices = nullptr;
        const int indexCount = data->get_indices(&indices);
        ASSERT_GT(count, 0);
        EXPECT_EQ(mesh->capacity, unsigned(count));
        ASSERT_EQ(mesh->indexCount, unsigned(indexCount));
        EXPECT_EQ(std::memcmp(mesh->indices, indices, sizeof(WORD) * unsigned(indexCount)), 0);
        const CloudVertex* loaded = verticesOf(mesh);
        ASSERT_NE(loaded, nullptr);
        int wrong = 0;
        for (int v = 0; v < count; ++v) {
            // The library's vertices may be wider than the 24 bytes of interest, so the source is
            // walked in bytes by its own stride. Mismatches are counted, which gives one failure
            // per mesh rather than one per vertex.
            const auto* source = static_cast<const unsigned char*>(vertices) + v * stride;
            if (std::memcmp(&loaded[v], source, 24) != 0 || loaded[v].diffuse != 0x7CFF0100u) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        object->release();
    }
    // The two lobes are separate meshes of the same file.
    EXPECT_NE(scene->cloudMeshes[2], scene->cloudMeshes[5]);
    // Distinct buffers matter as well as distinct objects: a gradient written to entry 5 must not
    // show up in entry 2, which the lobe test checks.
    EXPECT_NE(scene->cloudMeshes[2]->bufferB, scene->cloudMeshes[5]->bufferB);
    EXPECT_TRUE(sameShape(scene->cloudMeshes[2], scene->cloudMeshes[5]));
    // The copied entries can be told apart, which the choice tests rely on.
    for (int a : {0, 1, 3, 4, 6, 7, 8})
        for (int b : {0, 1, 3, 4, 6, 7, 8})
            if (a < b) {
                // entryOf returns the first entry whose shape matches, so two equal shapes among
                // these seven would make its answer ambiguous.
                EXPECT_FALSE(sameShape(scene->cloudMeshes[a], scene->cloudMeshes[b])) << a << " " << b;
            }
}

// ---- the plug-in object ----------------------------------------------------------------

std::vector<AtomNode*> linkedAtoms(AtomNode* root) {
    std::vector<AtomNode*> out;
    walkPreOrder(
        root, [](AtomNode* a, void* list) {
            // The root has no parent and so no link, cloud or label of its own; it is left out.
            // The walk takes a plain function pointer, which is why the list travels through the
            // void pointer instead of a capture.
            if (a->parent) static_cast<std::vector<AtomNode*>*>(list)->push_back(a);
        },
        &out);
    return out;
}

// Drives the clouds through the plug-in's own interfaces: a property notice loads the meshes, text
// commands build the molecule and set the style, and draw renders it. The scene is the plug-in's,
// not the one the base fixture made, so fonts must be faked on pluginScene().
class PluginCloudsTest : public CloudsTest {
protected:
    void SetUp() override {
        CloudsTest::SetUp();
        ASSERT_TRUE(CreateInstance("zarvoOrvexPlugin", kId, &instance));
        object = static_cast<PluginObject*>(instance);
        instance->link_host(&engine().linkHost());
        instance->set_owner(&engine().owner());
        // Drops the lines logged during creation and linking, so that a later check for silence
        // covers only what the test itself did.
        engine().events().clearLines();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the instance is linked to the engine's host and owner, so it is
        // destroyed before the base fixture is torn down.
        DestroyInstance(kId);
        CloudsTest::TearDown();
    }
    void notice(const std::u16string& folder) {
        // The property must be set before the notice, because properties_changed is not given the
        // folder; the object has to get it from its owner.
        engine().owner().setProperty("clouds", folder);
        static_cast<iproperties*>(object)->properties_changed(0);
    }
    void command(const std::u16string& name, const std::u16string& argument = u"") {
        // The record holds bare pointers into the two strings. They stay valid because both
        // arguments outlive the call to command.
        CommandRecord record{name.c_str(), argument.c_str()};
        instance->command(0, &record);
    }
    void draw() {
        clearLogs();
        bool drawn = false;
        static_cast<idrawable*>(object)->draw(0, &drawn);
    }
    // Ethene: two carbons with a double link, two hydrogens on each.
    void ethene() {
        // The arguments read parent index, then element code. "-1:5" starts the molecule with a
        // carbon, "0:5" hangs a second carbon on atom 0, "1:2" makes the link of atom 1 double,
        // and "0:0" and "1:0" add the hydrogens.
        command(u"addatom", u"-1:5");
        command(u"addatom", u"0:5");
        command(u"changelink", u"1:2");
        for (const char16_t* arg : {u"0:0", u"0:0", u"1:0", u"1:0"}) command(u"addatom", arg);
    }
    MoleculeScene* pluginScene() { return object->scene; }

    static constexpr std::uint32_t kId = 9051;
    iplugininstance* instance = nullptr;
    PluginObject* object = nullptr;
};

TEST_F(PluginCloudsTest, TheCloudsPropertyLoadsTheMeshesOnce) {
    notice(wide(kClouds));
    MeshBuffers* loaded[9];
    for (int i = 0; i < 9; ++i) {
        loaded[i] = pluginScene()->cloudMeshes[i];
        EXPECT_NE(loaded[i], nullptr) << i;
    }
    notice(kMissing);  // a later notice is ignored
    // Comparing addresses, not shapes, shows that the meshes were neither reloaded nor dropped
    // when the second folder turned out to be missing.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(pluginScene()->cloudMeshes[i], loaded[i]) << i;
}

TEST_F(PluginCloudsTest, CrossCloudsTwiceLeavesOnePairOfCopiesPerAtom) {
    notice(wide(kClouds));
    ethene();
    const std::vector<AtomNode*> linked = linkedAtoms(pluginScene()->root);
    // Ethene has six atoms, and the root is not counted among the linked ones.
    ASSERT_EQ(linked.size(), 5u);
    for (AtomNode* a : linked) {
        EXPECT_NE(a->state.ownCloud, nullptr);
        EXPECT_EQ(a->state.parentCloud, nullptr);
    }
    // Baseline with one cloud per link. The later counts are compared with it, so a buffer left
    // behind by any of the switches shows up as a difference.
    const std::size_t combined = engine().renderer().buffers().count();

    command(u"crossclouds");
    const std::size_t crossed = engine().renderer().buffers().count();
    command(u"crossclouds");
    EXPECT_EQ(engine().renderer().buffers().count(), crossed);  // the old pair went with the new
    for (AtomNode* a : linked) {
        EXPECT_EQ(a->record.cloudCross, 1);
        ASSERT_NE(a->state.ownCloud, nullptr);
        ASSERT_NE(a->state.parentCloud, nullptr);
        EXPECT_NE(a->state.ownCloud, a->state.parentCloud);
    }
    // One more pair of host buffers (A and B) for the parent-side cloud of each atom.
    EXPECT_EQ(crossed, combined + 2 * linked.size());

    command(u"nocrossclouds");
    EXPECT_EQ(engine().renderer().buffers().count(), combined);
    for (AtomNode* a : linked) {
        EXPECT_EQ(a->record.cloudCross, 0);
        EXPECT_NE(a->state.ownCloud, nullptr);
        EXPECT_EQ(a->state.parentCloud, nullptr);
    }
}

TEST_F(PluginCloudsTest, MissingFolderDrawsNoCloudsButLabelsAndArrowsSilently) {
    notice(kMissing);
    for (MeshBuffers* mesh : pluginScene()->cloudMeshes) EXPECT_EQ(mesh, nullptr);
    ethene();
    fakeFonts(pluginScene());
    command(u"drawnames");
    // The order matters: "crossclouds" comes last so that it runs with the effects style set just
    // before it, and the link arrows are then expected in that round too.
    for (const char16_t* style : {u"showclouds", u"showcloudsne", u"showeffects", u"crossclouds"}) {
        SCOPED_TRACE(std::string(style, style + std::char_traits<char16_t>::length(style)));
        command(style);
        draw();
        EXPECT_TRUE(device.indexed.empty());  // neither clouds nor lobes
        int carbons = 0;
        int hydrogens = 0;
        for (const TextDraw& t : texts) {
            // Each name is drawn twice, first as a black shadow. Counting only the white texts
            // gives one per atom.
            if (t.colour != 0xFFFFFFFF) continue;
            carbons += t.text == "C";
            hydrogens += t.text == "H";
        }
        EXPECT_EQ(carbons, 2);
        EXPECT_EQ(hydrogens, 4);
        // The effects style (still in force after "crossclouds") draws a link arrow per C–H.
        const bool effects = pluginScene()->viewStyle == 0x11;
        // Only the four C–H links join atoms of different polarity. The two carbons are equal, so
        // the double link gets no link arrow.
        EXPECT_EQ(arrowsIn(device, kLinkArrow).size(), effects ? 4u : 0u);
    }
    // The atoms were added while no mesh was loaded, so there was nothing to copy; the missing
    // folder must also leave no line in the event log.
    for (AtomNode* a : linkedAtoms(pluginScene()->root)) EXPECT_EQ(a->state.ownCloud, nullptr);
    EXPECT_TRUE(engine().events().lines().empty());
}

// ---- choosing the meshes ---------------------------------------------------------------

TEST_F(CloudsTest, MeshChoiceFollowsTheOrbitalBlocksOfTheLink) {
    loadClouds();
    struct Case {
        const char* name;
        int parent, atom;
        int tag;
        int combined;        // entry with cross clouds off
        int own, parentSide; // entries with cross clouds on
    };
    // A d block takes whichever shape complements its partner: beside p it is treated as s, beside
    // s or another d as p. So Fe-C gets the entries of "p on s" (4, 7, 6) and Fe-Fe those of "p p"
    // (1, 7, 8), while the tags still differ for the nine pairs.
    const Case cases[] = {
        {"H-H (s s)", element::H, element::H, 4, 3, 6, 6},
        {"C-H (s on p)", element::C, element::H, 2, 0, 6, 8},
        {"Fe-H (s on d)", el::Fe, element::H, 9, 0, 6, 8},
        {"H-C (p on s)", element::H, element::C, 3, 4, 7, 6},
        {"C-C (p p)", element::C, element::C, 1, 1, 7, 8},
        {"Fe-C (p on d)", el::Fe, element::C, 7, 4, 7, 6},
        {"H-Fe (d on s)", element::H, el::Fe, 10, 4, 7, 6},
        {"C-Fe (d on p)", element::C, el::Fe, 6, 0, 6, 8},
        {"Fe-Fe (d d)", el::Fe, el::Fe, 8, 1, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both starting states are tried because the copies are made when the atom is added, under
        // whichever setting is then in force.
        for (int crossFirst : {0, 1}) {
            SCOPED_TRACE(crossFirst ? "added with cross clouds on" : "added with cross clouds off");
            clearMolecule();
            scene->crossClouds = crossFirst;
            AtomNode* root = add(nullptr, c.parent);
            AtomNode* atom = add(root, c.atom);
            EXPECT_EQ(root->state.ownCloud, nullptr);  // the root has no link
            // Starts with the state the atom was added in, flips it, then flips back; for
            // crossFirst 1 that is 1, 0, 1. SetCrossClouds is skipped in the first round, so that
            // round checks the choice made by adding alone.
            for (int cross : {crossFirst, 1 - crossFirst, crossFirst}) {
                if (cross != scene->crossClouds) SetCrossClouds(scene, cross);
                EXPECT_EQ(atom->record.cloudKind, c.tag);
                EXPECT_EQ(atom->record.cloudCross, cross);
                EXPECT_EQ(entryOf(atom->state.ownCloud), cross ? c.own : c.combined);
                EXPECT_EQ(entryOf(atom->state.parentCloud), cross ? c.parentSide : -1);
            }
        }
    }
}

TEST_F(CloudsTest, UnknownBlocksChooseNothing) {
    // Blocks outside the known range lead to no entry (-1) and to tag 0, which none of the links
    // in the previous test has.
    EXPECT_EQ(ChooseCloudMeshes(3, 1, 0).own, -1);
    EXPECT_EQ(ChooseCloudMeshes(1, -1, 1).tag, 0);
    loadClouds();
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    ASSERT_NE(atom->state.ownCloud, nullptr);
    // Written directly into the record, as no real element used here has such a block.
    // SelectCloudMeshes then finds no tag to match and must drop the carbon's copies without
    // making new ones.
    atom->record.orbitalBlock = 5;
    SelectCloudMeshes(atom, &device);  // the old copies no longer suit the tag 0
    EXPECT_EQ(atom->state.ownCloud, nullptr);
    // Still the tag of the earlier C-C link. The stored tag can therefore be out of step with the
    // clouds, and only ownCloud tells whether there is one.
    EXPECT_EQ(atom->record.cloudKind, 1);  // a tag is stored only with new copies
}

// ---- drawing ---------------------------------------------------------------------------

class CloudDrawTest : public CloudsTest {
protected:
    void SetUp() override {
        CloudsTest::SetUp();
        loadClouds();
        D3DXMATRIX rotation;
        // A quaternion holds half the angle: 0.3827 is sin 22.5° and 0.9239 is cos 22.5°.
        const D3DXQUATERNION q{0.0f, 0.38268343f, 0.0f, 0.92387953f};  // 45° about y
        D3DXMatrixRotationQuaternion(&rotation, &q);
        // Rotated first and then moved, so neither part is the identity. A matrix product in the
        // wrong order gives a visibly different world.
        world = product({rotation, translation(5.0f, -4.0f, 20.0f)});
    }
    // One call of the cloud drawer in a pass, with the atom's world in force.
    void drawIn(AtomNode* atom, int pass) {
        clearLogs();
        // DrawClouds is called here without the rest of the renderer, so the test must supply both
        // the world matrix and the pass number that a frame would have set.
        device.SetTransform(D3DTS_WORLD, &world);
        scene->passNumber = pass;
        DrawClouds(scene, atom, &device);
    }
    D3DXMATRIX world;
};

TEST_F(CloudDrawTest, PassOneDrawsTheSigmaCloudScaledToTheLink) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    const float len = atom->state.localOffset.length();
    ASSERT_NEAR(len, linkLength(atom, root), 1e-4);
    // A value other than 1, so that the check further down can see the drawer putting the alpha
    // back to opaque.
    atom->state.material.Diffuse.a = 0.3f;
    drawIn(atom, 1);
    ASSERT_EQ(device.indexed.size(), 1u);
    const IndexedDraw& d = device.indexed[0];
    // Only x, the axis along the link, is stretched. The factor 0.15625 is 1 / 6.4, so a link of
    // 6.4 units leaves the mesh as it is and one of 4.8 units scales it by 0.75.
    EXPECT_TRUE(matrixNear(d.world, product({scaling(len * 0.15625f, 1, 1), world})));
    EXPECT_EQ(d.vertices.size(), atom->state.ownCloud->capacity);
    EXPECT_FLOAT_EQ(d.material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.g, 252.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.b, 18.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Diffuse.a, 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(d.material.Power, 100.0f);
    EXPECT_EQ(atom->state.material.Diffuse.a, 1.0f);
    // Pass 1 leaves its world for the next item's DrawAtom to replace.
    EXPECT_TRUE(matrixNear(device.transform(D3DTS_WORLD), d.world));

    // A marker atom and the root draw nothing.
    drawIn(root, 1);
    EXPECT_TRUE(device.indexed.empty());
    AtomNode* marker = add(root, element::Marker);
    drawIn(marker, 1);
    EXPECT_TRUE(device.indexed.empty());
}

TEST_F(CloudDrawTest, CrossCloudsDrawTwoAtomicCloudsTheParentSideOneOnTheParent) {
    AtomNode* root = add(nullptr, element::H);
    AtomNode* atom = add(root, element::H);
    SetCrossClouds(scene, 1);
    const float d = static_cast<float>(linkLength(atom, root));
    ASSERT_NEAR(atom->state.localOffset.length(), d, 1e-4f);
    drawIn(atom, 1);
    ASSERT_EQ(device.indexed.size(), 2u);
    const float s = 1.0f * 0.41666665f;  // both are hydrogens of size 1
    EXPECT_TRUE(matrixNear(device.indexed[0].world, product({scaling(s, s, s), world})));
    // The scaling comes before the shift, so the cloud moves back by the full link length d. In
    // the other order the shift would shrink to about 0.42 d and the cloud would miss the parent.
    EXPECT_TRUE(matrixNear(device.indexed[1].world, product({scaling(s, s, s), translation(-d, 0, 0), world})));
    // The second cloud is centred on the parent: its centre lands where the link starts.
    EXPECT_TRUE(pointNear(imageOf(0, 0, 0, device.indexed[1].world), imageOf(-d, 0, 0, world)));
    // Both are the s cloud; the parent-side copy carries the parent's end of the colours.
    EXPECT_EQ(entryOf(atom->state.ownCloud), 6);
    EXPECT_EQ(entryOf(atom->state.parentCloud), 6);
}

TEST_F(CloudDrawTest, LobesByLinkOrderStyleAndEffectKind) {
    AtomNode* root = add(nullptr, element::C);
    AtomNode* atom = add(root, element::C);
    const float len = atom->state.localOffset.length();
    // The sigma cloud's stretch without any offset. The side lobes put their translation in front
    // of it; y and z are not scaled, so an offset of 3 stays 3 units.
    const D3DXMATRIX link = product({scaling(len * 0.15625f, 1, 1), world});
    struct Case {
        const char* name;
        int order, style, kind;
        int sideLobes;          // at ±3 along y
        float lowAlpha, highAlpha;  // of the side lobes, parent's end then atom's end
        bool gradient;          // entry 5 rather than entry 2
    };
    // A single link has side lobes only when conjugated (kind 3) and not in style 0x21. Double and
    // triple links have them in each style listed. An even link has alpha 0.8, a conjugated single
    // link 0.2, and a shifted one 0.8 at the end the electrons move to and 0.4 at the other.
    const Case cases[] = {
        {"single, clouds, no effect", 1, 9, 0, 0, 0, 0, false},
        {"single, clouds, conjugated", 1, 9, 3, 2, 0.2f, 0.2f, true},
        {"single, clouds without side lobes", 1, 0x21, 3, 0, 0, 0, false},
        {"single, effects, conjugated", 1, 0x11, 3, 2, 0.2f, 0.2f, true},
        {"double, no effect", 2, 9, 0, 2, 0.8f, 0.8f, false},
        {"double, without side lobes", 2, 0x21, 0, 2, 0.8f, 0.8f, false},
        {"double toward the parent", 2, 9, 5, 2, 0.8f, 0.4f, true},
        {"double toward the atom", 2, 0x21, 6, 2, 0.4f, 0.8f, true},
        {"triple", 3, 9, 0, 2, 0.8f, 0.8f, false},
        {"triple toward the parent", 3, 0x11, 5, 2, 0.8f, 0.4f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is written into the record instead of going through setLinkOrder, which would
        // shorten the link. The length and the link matrix computed above thus serve for all the
        // rows.
        atom->record.linkOrder = c.order;
        atom->record.effectStyle = c.kind;
        scene->viewStyle = c.style;
        // Taken before the draw, so that the gradient rows can show that entry 2 was left
        // untouched while entry 5 was recoloured.
        const std::vector<CloudVertex> uniformBefore = copyOf(scene->cloudMeshes[2]);
        drawIn(atom, 2);
        // A triple link has a second pair of lobes, offset along z instead of y, and they are
        // drawn after the first pair.
        const std::size_t extra = c.order == 3 ? 2 : 0;
        ASSERT_EQ(device.indexed.size(), std::size_t(c.sideLobes) + extra);
        for (int i = 0; i < c.sideLobes; ++i) {
            const IndexedDraw& d = device.indexed[std::size_t(i)];
            EXPECT_EQ(d.pass, 2);
            const float side = i == 0 ? 3.0f : -3.0f;
            EXPECT_TRUE(matrixNear(d.world, product({translation(0, side, 0), link})));
            EXPECT_FLOAT_EQ(d.material.Diffuse.r, 230.0f / 255.0f);
            EXPECT_FLOAT_EQ(d.material.Diffuse.g, 30.0f / 255.0f);
            const MeshBuffers* lobe = scene->cloudMeshes[c.gradient ? 5 : 2];
            ASSERT_EQ(d.vertices.size(), lobe->capacity);
            const XSpan span = spanOf(d.vertices);
            for (const CloudVertex& v : d.vertices) {
                // Position along the lobe, 0 at the parent's end and 1 at the atom's. With 0.8
                // falling to 0.4, a vertex at t = 0.25 should have alpha 0.7. The first wrong
                // vertex ends the loop, so a bad lobe is reported once.
                const float t = (v.x - span.low) / (span.high - span.low);
                const float alpha = c.lowAlpha + t * (c.highAlpha - c.lowAlpha);
                if (!colourNear(v.diffuse, D3DCOLORVALUE{0.8f, 0.0f, 0.0f, alpha})) {
                    ADD_FAILURE() << "lobe vertex at x " << v.x << ": " << colourNear(v.diffuse, {0.8f, 0, 0, alpha}).message();
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < extra; ++i) {
            const IndexedDraw& d = device.indexed[std::size_t(c.sideLobes) + i];
            const float side = i == 0 ? 3.0f : -3.0f;
            EXPECT_TRUE(matrixNear(d.world, product({translation(0, 0, side), link})));
            // Entry 2 as it stands; these lobes do not recolour it.
            const std::vector<CloudVertex> now = copyOf(scene->cloudMeshes[2]);
            ASSERT_EQ(d.vertices.size(), now.size());
            EXPECT_EQ(std::memcmp(d.vertices.data(), now.data(), now.size() * sizeof(CloudVertex)), 0);
            if (c.gradient) {
                EXPECT_EQ(std::memcmp(now.data(), uniformBefore.data(), now.size() * sizeof(CloudVertex)), 0);
            }
        }
        // The atom's world and alpha are put back at the end of pass 2.
        EXPECT_TRUE(matrixNear(device.transform(D3DTS_WORLD), world));
        EXPECT_EQ(atom->state.material.Diffuse.a, 1.0f);
    }
}

TEST_F(CloudDrawTest, EtheneFramesInTheCloudStyles) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);
    setLinkOrder(scene, c2, 2, &device);
    add(c1, element::H);
    add(c1, element::H);
    add(c2, element::H);
    add(c2, element::H);
    ASSERT_EQ(c2->record.linkOrder, 2);
    for (int style : {9, 0x21, 0x11}) {
        SCOPED_TRACE(style);
        SetViewStyle(scene, style);
        frame();
        int first = 0;
        int second = 0;
        // Whatever is not in pass 1 counts as second, so a cloud drawn in an unexpected pass would
        // upset the total of 2 and not go unnoticed.
        for (const IndexedDraw& d : device.indexed) (d.pass == 1 ? first : second) += 1;
        EXPECT_EQ(first, 3 * 5);  // five σ clouds in each of the three first passes
        EXPECT_EQ(second, 2);     // only the double link has lobes: the C–H links are not conjugated
    }
}

// ---- colours ---------------------------------------------------------------------------

TEST_F(CloudsTest, CloudsBlendFromTheParentColourToTheAtomColour) {
    loadClouds();
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    for (int cross : {0, 1}) {
        SCOPED_TRACE(cross);
        SetCrossClouds(scene, cross);
        // Style 9 lacks the effects bit, so both ends have the fixed alpha 0.9 and only the colour
        // changes along the link.
        SetViewStyle(scene, 9);
        const D3DCOLORVALUE from = withAlpha(c->state.material.Diffuse, 0.9f);
        const D3DCOLORVALUE to = withAlpha(o->state.material.Diffuse, 0.9f);
        const std::vector<CloudVertex> own = copyOf(o->state.ownCloud);
        std::vector<CloudVertex> parentSide = copyOf(o->state.parentCloud);
        const float d = static_cast<float>(linkLength(o, c));
        // Both copies along one line, the parent-side one moved back by the link length.
        for (CloudVertex& v : parentSide) v.x -= d;
        std::vector<CloudVertex> all = own;
        all.insert(all.end(), parentSide.begin(), parentSide.end());
        const XSpan span = spanOf(all);
        int atParent = 0;
        int atAtom = 0;
        for (const CloudVertex& v : all) {
            const float t = (v.x - span.low) / (span.high - span.low);
            // The outer 30 % at each end has a flat colour and the 40 % between is blended
            // linearly: t = 0.5 gives the halfway colour. Vertices within 1e-4 of a boundary are
            // skipped or tested with slack, because rounding could put them on either side.
            if (t < 0.3f - 1e-4f) {
                EXPECT_TRUE(colourNear(v.diffuse, from)) << t;
                ++atParent;
            } else if (t >= 0.7f + 1e-4f) {
                EXPECT_TRUE(colourNear(v.diffuse, to)) << t;
                ++atAtom;
            } else if (t > 0.3f + 1e-4f && t < 0.7f - 1e-4f) {
                const float m = (t - 0.3f) / 0.4f;
                EXPECT_TRUE(colourNear(v.diffuse, D3DCOLORVALUE{from.r + m * (to.r - from.r), from.g + m * (to.g - from.g),
                                                                from.b + m * (to.b - from.b), 0.9f}))
                    << t;
            }
        }
        // Guards against passing by default: had no vertex fallen in an end zone, the colour
        // checks there would never have run.
        EXPECT_GT(atParent, 0);
        EXPECT_GT(atAtom, 0);
    }
}

// The alpha at the atom's end (largest x) and at the parent's end (smallest x) of the own cloud.
struct EndAlphas {
    int parentEnd, atomEnd;
};

EndAlphas endAlphas(const std::vector<CloudVertex>& vertices) {
    // Points into the caller's list, which may be a temporary; the alphas are read out before
    // returning. With several vertices at the same extreme x, the first one found decides.
    const CloudVertex* low = &vertices.at(0);
    const CloudVertex* high = &vertices.at(0);
    for (const CloudVertex& v : vertices) {
        if (v.x < low->x) low = &v;
        if (v.x > high->x) high = &v;
    }
    return EndAlphas{unpack(low->diffuse).a, unpack(high->diffuse).a};
}

TEST_F(CloudsTest, EffectAlphasFollowThePolarity) {
    loadClouds();
    // Formaldehyde: polarity values H 1.1, C 1.275, O 1.72.
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    setLinkOrder(scene, o, 2, &device);
    AtomNode* h = add(c, element::H);
    add(c, element::H);
    SetViewStyle(scene, 0x11);
    // Polarity is mapped from the molecule's own range to 0.4 to 0.9. The range runs from 1.1 to
    // 1.72, a width of 0.62, so carbon gives 0.175 / 0.62 × 0.5 + 0.4, about 0.541, or 138 out of
    // 255.
    const float carbon = (1.275f - 1.1f) / 0.62f * 0.5f + 0.4f;
    const EndAlphas oxygen = endAlphas(copyOf(o->state.ownCloud));
    EXPECT_NEAR(oxygen.atomEnd, 0.9f * 255, 1.01f);
    EXPECT_NEAR(oxygen.parentEnd, carbon * 255, 1.01f);
    const EndAlphas hydrogen = endAlphas(copyOf(h->state.ownCloud));
    EXPECT_NEAR(hydrogen.atomEnd, 0.4f * 255, 1.01f);
    EXPECT_NEAR(hydrogen.parentEnd, carbon * 255, 1.01f);

    // Without bit 0x10 the alphas are the plain 0.9.
    SetViewStyle(scene, 9);
    EXPECT_NEAR(endAlphas(copyOf(h->state.ownCloud)).atomEnd, 0.9f * 255, 1.01f);

    // A positive charge on the oxygen makes it the lowest value: 0.72.
    o->record.charge = 1;
    // The charge was written directly into the record, so the style is set again before the cloud
    // is read. With 1.72 − 1 = 0.72 the oxygen is now below hydrogen's 1.1 and drops from the top
    // of the scale to its bottom.
    SetViewStyle(scene, 0x11);
    EXPECT_NEAR(endAlphas(copyOf(o->state.ownCloud)).atomEnd, 0.4f * 255, 1.01f);
}

TEST_F(CloudsTest, EqualPolarityKeepsTheAlphasFinite) {
    loadClouds();
    for (int code : {element::C, element::H}) {
        SCOPED_TRACE(code);
        clearMolecule();
        AtomNode* root = add(nullptr, code);
        AtomNode* atom = add(root, code);
        if (code == element::C) add(atom, element::C);
        SetViewStyle(scene, 0x11);
        // The range is widened downwards by 1, so every atom sits at its top: 0.5 + 0.4.
        for (const CloudVertex& v : copyOf(atom->state.ownCloud)) {
            // 0.9 × 255 is 229.5, which packing truncates to 229. Without the widened range the
            // scale would divide zero by zero here.
            ASSERT_EQ(unpack(v.diffuse).a, 229) << v.x;
        }
    }
}

TEST_F(CloudsTest, FlatMeshTakesTheColourHalfway) {
    MeshBuffers mesh(0x1C4, 0x152);
    EXPECT_EQ(XRange(&mesh).low, 0.0f);  // no vertices
    EXPECT_EQ(XRange(&mesh).high, 0.0f);
    mesh.EnsureCapacity(&device, 3, 3);
    void* data = nullptr;
    ASSERT_TRUE(engine().renderer().lock_buffer(mesh.bufferB, 0, &data));
    auto* v = static_cast<CloudVertex*>(data);
    // All three vertices share x = 2 and differ only in y, so the width along x is zero and a
    // plain interpolation would divide by it.
    for (int i = 0; i < 3; ++i) v[i] = CloudVertex{2.0f, float(i), 0, 0, 0, 1, 0, 0, 0};
    engine().renderer().unlock_buffer(mesh.bufferB);
    EXPECT_EQ(XRange(&mesh).low, 2.0f);
    EXPECT_EQ(XRange(&mesh).high, 2.0f);

    const D3DCOLORVALUE black{0, 0, 0, 0};
    const D3DCOLORVALUE white{1, 1, 1, 1};
    // Halfway between 0 and 1 is 127.5 per channel, truncated to 127 (0x7F). The smooth-step call
    // below has equal ends and swapped colours and must give the same middle value.
    ColourLinear(&mesh, black, white);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].diffuse, 0x7F7F7F7Fu);
    ColourSmoothStep(&mesh, 2.0f, 2.0f, 0.5f, 0.2f, white, black);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[i].diffuse, 0x7F7F7F7Fu);
    // Channels past the ends saturate.
    EXPECT_EQ(PackColour(D3DCOLORVALUE{1.5f, -0.2f, 0.5f, -3.0f}), 0x00FF007Fu);
}

// ---- labels ----------------------------------------------------------------------------

class LabelsTest : public CloudsTest {
protected:
    void SetUp() override {
        CloudsTest::SetUp();
        // Installed before any frame is drawn, so text positions depend on the fixed 8 × 14
        // character size and not on a real font.
        fakeFonts(scene);
    }
    // The coloured (not shadow) texts, in order.
    std::vector<TextDraw> coloured() const {
        std::vector<TextDraw> out;
        for (const TextDraw& t : texts)
            if (t.colour != 0xFF000000) out.push_back(t);
        return out;
    }
};

TEST_F(LabelsTest, NothingWithTheConstructionFlags) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    // A charged atom next to a neutral one, so that a charge label would have something to show if
    // the default flags allowed it.
    o->record.charge = -1;
    frame();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(scene->labelFlags, 1);
}

TEST_F(LabelsTest, ChargeLabelsShowTheSignAndTheSize) {
    AtomNode* atom = add(nullptr, element::C);
    // In labelFlags, bit 4 turns on the charge labels; the tests below use 2 for names and 8 for
    // lengths.
    scene->labelFlags |= 4;
    struct Case {
        int charge;
        const char* sign;
        const char* size;
        D3DCOLOR colour;
    };
    // A zero charge is a case of its own: no sign after the letter, a question mark for the size,
    // and white instead of blue or red. The size is printed without its sign, so -2 shows as 2.
    const Case cases[] = {
        {-2, "d -", " 2", 0xFF84D2FE},
        {0, "d", " ?", 0xFFFFFFFF},
        {1, "d +", " 1", 0xFFFF9E9E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        atom->record.charge = c.charge;
        frame();
        // Two strings, each with its shadow. The checks below depend on the order sign shadow,
        // sign, size shadow, size.
        ASSERT_EQ(texts.size(), 4u);
        // Shadow, then text one pixel up and left, for the sign in the Symbol font...
        EXPECT_EQ(texts[0].text, c.sign);
        EXPECT_EQ(texts[0].font, 3);
        EXPECT_EQ(texts[0].colour, 0xFF000000u);
        EXPECT_EQ(texts[1].text, c.sign);
        EXPECT_EQ(texts[1].font, 3);
        EXPECT_EQ(texts[1].colour, c.colour);
        EXPECT_FLOAT_EQ(texts[1].x, texts[0].x - 1.0f);
        EXPECT_FLOAT_EQ(texts[1].y, texts[0].y - 1.0f);
        // ...and the size in the small font, 10 right and 15 down.
        EXPECT_EQ(texts[2].text, c.size);
        EXPECT_EQ(texts[2].font, 2);
        EXPECT_EQ(texts[3].text, c.size);
        EXPECT_EQ(texts[3].font, 2);
        EXPECT_EQ(texts[3].colour, c.colour);
        EXPECT_FLOAT_EQ(texts[3].x, texts[1].x + 10.0f);
        EXPECT_FLOAT_EQ(texts[3].y, texts[1].y + 15.0f);
    }
}

TEST_F(LabelsTest, NameLabelsByFlagOrByTheAtomsSetting) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    add(o, element::H);
    scene->labelFlags |= 2;
    frame();
    std::vector<std::string> names;
    for (const TextDraw& t : coloured()) {
        EXPECT_EQ(t.font, 1);
        EXPECT_EQ(t.colour, 0xFFFFFFFFu);
        names.push_back(t.text);
    }
    // The names come out parent before child, in the order of the tree.
    EXPECT_EQ(names, (std::vector<std::string>{"C", "O", "H"}));

    // The text sits 6 pixels above and left of the centre of the atom's (widened) rectangle.
    const RECT& r = c->state.screenRect;
    const TextDraw first = coloured().at(0);
    // The shadow sits 6 pixels from the centre and the coloured text one more, hence 7 in all: a
    // centre at 100 puts the coloured text at 93. The half-pixel margin allows for rounding to
    // whole pixels.
    EXPECT_NEAR(first.x + 6.0f + 1.0f, (r.left + r.right) / 2.0f, 0.51f);
    EXPECT_NEAR(first.y + 6.0f + 1.0f, (r.top + r.bottom) / 2.0f, 0.51f);

    scene->labelFlags = 1;
    // A setting of 1 shows the name even though the name bit was cleared, while 2 gives no label
    // of its own and leaves the choice to the flags. Only the oxygen is therefore named.
    o->nameLabel = 1;
    c->nameLabel = 2;  // set to false: follows the flags
    frame();
    ASSERT_EQ(coloured().size(), 1u);
    EXPECT_EQ(coloured()[0].text, "O");
}

TEST_F(LabelsTest, LengthLabelsInNanometres) {
    // Two single bytes and a dot. The dot is not a hexadecimal digit, so it ends the second
    // escape; together with six characters for the number the label is 9 characters long.
    const std::string unit = "\xED\xEC.";
    struct Case {
        int order;
        const char* carbonCarbon;
    };
    // (2.4 + 2.4) × 0.32088 Å × 0.1 nm/Å, shortened for double and triple links.
    const Case cases[] = {{1, "0.1540"}, {2, "0.1340"}, {3, "0.1201"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        clearMolecule();
        AtomNode* c1 = add(nullptr, element::C);
        AtomNode* c2 = add(c1, element::C);
        add(c1, element::H);
        if (c.order > 1) setLinkOrder(scene, c2, c.order, &device);
        ASSERT_EQ(c2->record.linkOrder, c.order);
        scene->labelFlags |= 8;
        frame();
        std::vector<std::string> lengths;
        for (const TextDraw& t : coloured()) {
            EXPECT_EQ(t.font, 1);
            EXPECT_EQ(t.colour, 0xFFFFFFFFu);
            lengths.push_back(t.text);
        }
        // None for the root, which has no link.
        EXPECT_EQ(lengths, (std::vector<std::string>{c.carbonCarbon + unit, "0.1091" + unit}));
        // Between the two atoms' centres.
        const RECT& a = c1->state.screenRect;
        const RECT& b = c2->state.screenRect;
        // The rectangle halves are integer divisions and can each lose half a pixel, which is why
        // the comparison allows a full pixel.
        const float mx = ((a.left + a.right) / 2 + (b.left + b.right) / 2) / 2.0f;
        EXPECT_NEAR(coloured().at(0).x + 7.0f, mx, 1.01f);
        // No frame without the atom's own setting.
        EXPECT_TRUE(userDraws(device).empty());
    }
}

TEST_F(LabelsTest, RingLinksAreShortened) {
    ASSERT_NE(buildRing(scene, nullptr, 6, &device), nullptr);
    scene->labelFlags |= 8;
    frame();
    const std::vector<TextDraw> lengths = coloured();
    ASSERT_FALSE(lengths.empty());
    // 0.15402 × 0.935 is 0.1440. The test holds for each label drawn, so a ring link that missed
    // the shortening would show 0.1540 and fail.
    for (const TextDraw& t : lengths) EXPECT_EQ(t.text, "0.1440\xED\xEC.");  // × 0.935
}

TEST_F(LabelsTest, AtomsOwnLengthSettingFramesTheLabel) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);
    setLinkOrder(scene, c2, 2, &device);
    c1->lengthLabel = 1;  // the root: no link, no label
    c2->lengthLabel = 1;
    frame();
    // One label with its shadow, even though both atoms ask for one.
    ASSERT_EQ(texts.size(), 2u);
    const TextDraw shadow = texts[0];
    EXPECT_EQ(shadow.text, "0.1340\xED\xEC.");
    const int w = 8 * 9;
    const int h = 14;

    const std::vector<UserDraw> draws = userDraws(device);
    ASSERT_EQ(draws.size(), 2u);
    // The box: a strip of two triangles round the text, 4 pixels each side, 1 above and below.
    const UserDraw& box = draws[0];
    EXPECT_EQ(box.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(box.count, 2u);
    // The box is measured from the shadow, not from the coloured text. Coordinates are cut to
    // whole pixels before the margin is added: a shadow at x = 50.5 gives left 50 − 4 = 46 and
    // right 122 + 4 = 126.
    const int left = int(shadow.x) - 4;
    const int right = int(shadow.x + float(w)) + 4;
    const int top = int(shadow.y) - 1;
    const int bottom = int(shadow.y + float(h)) + 1;
    // Strip order: right then left along the top, right then left along the bottom. Another order
    // would make the two triangles cross instead of filling the rectangle.
    const float corners[4][2] = {{float(right), float(top)}, {float(left), float(top)},
                                 {float(right), float(bottom)}, {float(left), float(bottom)}};
    ASSERT_EQ(box.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(box.vertices[i].x, corners[i][0]) << i;
        EXPECT_EQ(box.vertices[i].y, corners[i][1]) << i;
        EXPECT_EQ(box.vertices[i].z, 0.0f);
        EXPECT_EQ(box.vertices[i].rhw, 1.0f);
        EXPECT_EQ(box.vertices[i].colour, 0x9FA98467u);
    }
    // The outline: four white lines, its left and top edges one pixel further out.
    const UserDraw& outline = draws[1];
    EXPECT_EQ(outline.type, D3DPT_LINELIST);
    EXPECT_EQ(outline.count, 4u);
    ASSERT_EQ(outline.vertices.size(), 8u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const ScreenVertex& v : outline.vertices) {
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(minX, float(left - 1));
    EXPECT_EQ(maxX, float(right));
    EXPECT_EQ(minY, float(top - 1));
    EXPECT_EQ(maxY, float(bottom));
    // Every line runs along one edge.
    for (int i = 0; i < 4; ++i) {
        // In a line list the vertices go in pairs, so line i uses vertices 2i and 2i + 1. Sharing
        // x or y shows that no line cuts across the box.
        const ScreenVertex& s = outline.vertices[2 * i];
        const ScreenVertex& e = outline.vertices[2 * i + 1];
        EXPECT_TRUE(s.x == e.x || s.y == e.y) << i;
    }
    // The states still set when the frame ends: no depth test, so the box is not hidden by atoms,
    // no culling, so the winding of the strip does not matter, and no texture to tint the flat
    // colour.
    EXPECT_EQ(device.renderState(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(device.renderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    EXPECT_EQ(device.texture(0), nullptr);
}

// ---- arrows ----------------------------------------------------------------------------

struct Segment {
    float fx, fy, tx, ty;
};
::testing::AssertionResult shaft(const UserDraw& arrow, Segment s, float tolerance = 1e-3f) {
    // The first two vertices of an arrow are its tail and its tip, so swapping them fails the
    // check: direction is tested as well as position.
    const ScreenVertex& from = arrow.vertices.at(0);
    const ScreenVertex& to = arrow.vertices.at(1);
    if (std::abs(from.x - s.fx) <= tolerance && std::abs(from.y - s.fy) <= tolerance &&
        std::abs(to.x - s.tx) <= tolerance && std::abs(to.y - s.ty) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << from.x << ", " << from.y << ") -> (" << to.x << ", " << to.y
                                         << ") vs (" << s.fx << ", " << s.fy << ") -> (" << s.tx << ", " << s.ty << ")";
}

class ArrowsTest : public CloudsTest {
protected:
    // A parent centred at (100, 200) and its atom at (300, 200), with side points 20 above
    // and below the link.
    void layOut(AtomNode* parent, AtomNode* atom) {
        parent->state.screenRect = RECT{90, 190, 110, 210};
        atom->state.screenRect = RECT{290, 190, 310, 210};
        // Four x, y pairs: the upper side point at the atom, the upper one at the parent, then the
        // lower two in the same order. Screen y grows downwards, so 180 lies above the link.
        const float points[8] = {300, 180, 100, 180, 300, 220, 100, 220};
        std::memcpy(atom->state.screenPoints, points, sizeof points);
    }
    void arrows(AtomNode* atom) {
        clearLogs();
        DrawEffectArrows(atom, scene);
    }
};

TEST_F(ArrowsTest, LinkArrowPointsTowardTheHigherPolarity) {
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    layOut(c, o);
    struct Case {
        int oxygenCharge;
        int arrows;
        Segment s;
    };
    // The arrow covers 80 % of the distance between the centres, starting at the atom with the
    // lower value. Over 200 pixels that is 160, so it ends at 260 going right or at 140 going
    // left.
    const Case cases[] = {
        {0, 1, {100, 200, 260, 200}},   // 1.72 against 1.275: toward the oxygen
        {1, 1, {300, 200, 140, 200}},   // a cation's value drops by one: away from it
        {-1, 1, {100, 200, 260, 200}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.oxygenCharge);
        o->record.charge = k.oxygenCharge;
        arrows(o);
        const std::vector<UserDraw> drawn = arrowsIn(device, kLinkArrow);
        ASSERT_EQ(drawn.size(), std::size_t(k.arrows));
        EXPECT_TRUE(shaft(drawn[0], k.s));
    }
    // Equal values: no link arrow.
    AtomNode* other = add(c, element::C);
    layOut(c, other);
    arrows(other);
    EXPECT_TRUE(arrowsIn(device, kLinkArrow).empty());
    // The root and a marker atom draw nothing of their own.
    arrows(c);
    EXPECT_TRUE(userDraws(device).empty());
    AtomNode* marker = add(c, element::Marker);
    layOut(c, marker);
    // Kind 3 would give an ordinary atom four side arrows, so the empty result comes from the atom
    // being a marker and not from a lack of effect.
    marker->record.effectStyle = 3;
    arrows(marker);
    EXPECT_TRUE(userDraws(device).empty());
}

TEST_F(ArrowsTest, SideArrowsFollowTheEffectKind) {
    AtomNode* c1 = add(nullptr, element::C);
    AtomNode* c2 = add(c1, element::C);  // equal polarity: only side arrows
    layOut(c1, c2);
    struct Case {
        int kind;
        std::vector<Segment> arrows;
    };
    // On a side 200 pixels long, kind 3 sends an arrow from each end 40 % of the way inwards,
    // leaving 180 to 220 clear. Kinds 5 and 6 draw one arrow per side from 20 % to 80 %, in
    // opposite directions. Kind 4 draws nothing, like 0.
    const std::vector<Case> cases = {
        {0, {}},
        {3, {{300, 180, 220, 180}, {100, 180, 180, 180}, {300, 220, 220, 220}, {100, 220, 180, 220}}},
        {5, {{260, 180, 140, 180}, {260, 220, 140, 220}}},  // toward the parent
        {6, {{140, 180, 260, 180}, {140, 220, 260, 220}}},  // toward the atom
        {4, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        c2->record.effectStyle = k.kind;
        arrows(c2);
        const std::vector<UserDraw> drawn = arrowsIn(device, kSideArrow);
        ASSERT_EQ(drawn.size(), k.arrows.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_TRUE(shaft(drawn[i], k.arrows[i])) << i;
        EXPECT_TRUE(arrowsIn(device, kLinkArrow).empty());
    }
}

TEST_F(ArrowsTest, HeadsSitBehindTheTipOnScreen) {
    struct Case {
        ArrowPoint from, to;
    };
    // Right, down the screen, up the screen, left.
    const Case cases[] = {{{0, 0}, {100, 0}}, {{50, 0}, {50, 80}}, {{50, 80}, {50, 0}}, {{100, 40}, {0, 40}}};
    for (const Case& c : cases) {
        clearLogs();
        DrawArrow(c.from, c.to, 0xFF123456);
        const std::vector<UserDraw> drawn = userDraws(device);
        ASSERT_EQ(drawn.size(), 1u);
        const UserDraw& a = drawn[0];
        ASSERT_EQ(a.vertices.size(), 6u);
        EXPECT_EQ(a.type, D3DPT_LINELIST);
        EXPECT_TRUE(shaft(a, {c.from.x, c.from.y, c.to.x, c.to.y}));
        const float dx = c.to.x - c.from.x;
        const float dy = c.to.y - c.from.y;
        const float n = std::sqrt(dx * dx + dy * dy);
        // Vertices 0 and 1 are the shaft; 2 to 3 and 4 to 5 are the head strokes. So 3 and 5 are
        // the outer ends, and the vertex just before each must be the tip.
        for (int i : {3, 5}) {
            EXPECT_EQ(a.vertices[std::size_t(i) - 1].x, c.to.x);  // both strokes start at the tip
            const float hx = a.vertices[std::size_t(i)].x - c.to.x;
            const float hy = a.vertices[std::size_t(i)].y - c.to.y;
            EXPECT_NEAR(std::sqrt(hx * hx + hy * hy), 10.0f, 1e-3f);
            // Back along the shaft by 10 cos(3.14 / 15).
            EXPECT_NEAR((hx * dx + hy * dy) / n, -10.0f * std::cos(0.20933333f), 1e-2f);
            EXPECT_EQ(a.vertices[std::size_t(i)].colour, 0xFF123456u);
        }
        // The two strokes lie on either side of the shaft.
        const float side3 = dx * (a.vertices[3].y - c.to.y) - dy * (a.vertices[3].x - c.to.x);
        const float side5 = dx * (a.vertices[5].y - c.to.y) - dy * (a.vertices[5].x - c.to.x);
        // The cross product's sign tells which side of the shaft a stroke end is on; opposite
        // signs give a negative product. This catches a head with both strokes on one side, which
        // the length and projection checks would let through.
        EXPECT_LT(side3 * side5, 0.0f);
    }
}

TEST_F(ArrowsTest, RingClosureDrawsBetweenTheRingStartAndTheLastAtom) {
    AtomNode* start = buildRing(scene, nullptr, 6, &device);
    ASSERT_NE(start, nullptr);
    AtomNode* closure = ringClosure(start);
    ASSERT_NE(closure, nullptr);
    AtomNode* last = closure->parent;
    start->state.screenRect = RECT{0, 0, 20, 20};
    last->state.screenRect = RECT{100, 0, 120, 20};
    // Placed far from the other two, so an arrow wrongly aimed at the closure node's own rectangle
    // would miss the expected segment clearly.
    closure->state.screenRect = RECT{500, 500, 502, 502};
    // Written straight into the record to break the tie between two equal carbons; without it
    // there would be no link arrow. The arrow then runs from the start at x = 10 for 80 % of the
    // 100 pixels to the last atom, ending at 90.
    start->record.charge = 1;  // lower than the last atom's value
    arrows(closure);
    const std::vector<UserDraw> drawn = arrowsIn(device, kLinkArrow);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(shaft(drawn[0], {10, 10, 10 + 0.8f * 100, 10}));
}

TEST_F(CloudDrawTest, EffectPointsAndArrowsInAFrame) {
    // Formaldehyde: the double link's electrons shift to the oxygen (kind 6).
    AtomNode* c = add(nullptr, element::C);
    AtomNode* o = add(c, element::O);
    setLinkOrder(scene, o, 2, &device);
    add(c, element::H);
    add(c, element::H);
    for (int style : {9, 0x21}) {
        SetViewStyle(scene, style);
        frame();
        EXPECT_TRUE(userDraws(device).empty()) << style;
    }
    SetViewStyle(scene, 0x11);
    EXPECT_EQ(o->record.effectStyle, 6);
    frame();
    // The C=O link and both C–H links join atoms of different polarity, so each has one link
    // arrow. Only the C=O link has shifting electrons and so a pair of side arrows.
    EXPECT_EQ(arrowsIn(device, kLinkArrow).size(), 3u);
    const std::vector<UserDraw> side = arrowsIn(device, kSideArrow);
    ASSERT_EQ(side.size(), 2u);

    // The side points are the link's ends moved 3 units either way along the local y axis.
    // P1 and P3 straddle the oxygen's projected centre, P2 and P4 the carbon's.
    const float* p = o->state.screenPoints;
    // Works out an atom's screen position independently of the drawing code: world position, then
    // the scene transform, then the camera.
    const auto projected = [&](const AtomNode* atom) {
        const D3DXMATRIX transform = SceneTransform(scene);
        CalVector w = atom->state.worldPosition;
        w.transform(&transform);
        const D3DVECTOR point{w.x, w.y, w.z};
        ArrowPoint s{};
        engine().camera().project_point(&s.x, &s.y, &point, nullptr);
        return s;
    };
    const ArrowPoint oxygen = projected(o);
    const ArrowPoint carbon = projected(c);
    // The eight numbers are P1 to P4 as x, y pairs, so P1 is p[0], p[1] and P3 is p[4], p[5].
    // Their midpoint should fall on the oxygen because both were moved equally far from it.
    EXPECT_NEAR((p[0] + p[4]) / 2, oxygen.x, 0.5f);
    EXPECT_NEAR((p[1] + p[5]) / 2, oxygen.y, 0.5f);
    EXPECT_NEAR((p[2] + p[6]) / 2, carbon.x, 0.5f);
    EXPECT_NEAR((p[3] + p[7]) / 2, carbon.y, 0.5f);
    // The two sides lie apart on the screen.
    EXPECT_GT(std::hypot(p[0] - p[4], p[1] - p[5]), 1.0f);
    // Kind 6 runs from near the carbon toward the oxygen.
    EXPECT_TRUE(shaft(side[0], {p[0] + 0.8f * (p[2] - p[0]), p[1] + 0.8f * (p[3] - p[1]),
                                p[0] + 0.2f * (p[2] - p[0]), p[1] + 0.2f * (p[3] - p[1])}));
}

}  // namespace
