// The drawing side's own objects: what the scene's resources make on the host, and that
// they give everything back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/AtomNode.h"
#include "render/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "render/CloudMeshes.h"
#include "render/RenderPass.h"
#include "render/DrawingSide.h"
#include "vireo/Vireo.h"

// This executable supplies its own get_irenderer and get_iobjslib. They take precedence over
// the host library's (the executable's definitions come first in symbol lookup), so a test can
// watch what the resources ask of the host; with nothing installed they answer null, as a host
// without a renderer does.
namespace {

irenderer* installedRenderer = nullptr;
iobjectslibrary* installedLibrary = nullptr;

}  // namespace

extern "C" irenderer* get_irenderer() { return installedRenderer; }
extern "C" iobjectslibrary* get_iobjslib() { return installedLibrary; }

namespace {

struct BufferCall {
    UINT vertexCount;
    DWORD fvf;
    int reserved;
    int kind;
};

class FakeRenderer final : public irenderer {
public:
    std::vector<BufferCall> created;
    std::vector<int> released;
    int nextHandle = 40;

    IDirect3DDevice8* get_device() override { return nullptr; }
    bool begin_custom_draw() override { return true; }
    bool end_custom_draw() override { return true; }
    void release_buffer(int handle) override { released.push_back(handle); }
    void set_vertex_format(DWORD, UINT) override {}
    bool get_transform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return false; }
    int create_buffer(UINT vertexCount, DWORD fvf, int reserved, int kind) override {
        created.push_back({vertexCount, fvf, reserved, kind});
        return nextHandle++;
    }
    void unlock_buffer_object(std::intptr_t) override {}
    void unlock_buffer(int) override {}
    std::intptr_t lock_buffer(int, DWORD, void**) override { return 0; }
    void prepare_pass(int, int) override {}
    void draw_buffer(D3DPRIMITIVETYPE, int, int, UINT, int) override {}
    void draw_indexed(D3DPRIMITIVETYPE, int, const WORD*, UINT) override {}
    void draw_user(D3DPRIMITIVETYPE, const void*, UINT, int) override {}
    void save_state(D3DRENDERSTATETYPE) override {}
    void set_state(D3DRENDERSTATETYPE, DWORD) override {}
    void restore_state(D3DRENDERSTATETYPE) override {}
    icamera* get_camera() override { return nullptr; }
};

class FakeFont final : public ifont {
public:
    FakeFont(std::string description, std::vector<std::string>& releases)
        : description_(std::move(description)), releases_(releases) {}
    void release() override {
        releases_.push_back(description_);
        delete this;
    }
    void set_text(const char*) override {}
    int text_width() override { return 0; }
    int text_height() override { return 0; }
    void draw_text(float, float, D3DCOLOR, const char*, int) override {}

private:
    std::string description_;
    std::vector<std::string>& releases_;
};

class FakeLibrary final : public iobjectslibrary {
public:
    std::vector<std::string> fontsMade;
    std::vector<std::string> fontsReleased;

    iobject* create_config_object() override { return nullptr; }
    iobject* create_mesh_object() override { return nullptr; }
    ifont* create_font(const char* face, int height, int flags) override {
        std::string description = std::string(face) + " " + std::to_string(height) + " " + std::to_string(flags);
        fontsMade.push_back(description);
        return new FakeFont(description, fontsReleased);
    }
};

// Installs the fakes for one test and removes them again.
class SceneWithHost : public ::testing::Test {
protected:
    SceneWithHost() {
        installedRenderer = &renderer;
        installedLibrary = &library;
    }
    ~SceneWithHost() override {
        installedRenderer = nullptr;
        installedLibrary = nullptr;
    }
    FakeRenderer renderer;
    FakeLibrary library;
};

}  // namespace

TEST(SceneResources, StartWithoutAHost) {
    DrawingSide resources;
    EXPECT_EQ(resources.overlay, -1);  // no renderer
    EXPECT_EQ(resources.unitCylinder, nullptr);
    EXPECT_EQ(resources.draftCylinder, nullptr);
    for (ifont* font : resources.fonts) EXPECT_EQ(font, nullptr);  // no objects library
    EXPECT_EQ(resources.currentFont, nullptr);
    for (MeshBuffers* mesh : resources.cloudMeshes) EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(resources.atoms.size(), 0u);
    EXPECT_TRUE(resources.drawItems.empty());
}

TEST_F(SceneWithHost, MakesTheOverlayBufferAndFontsAndReleasesThem) {
    {
        DrawingSide scene;
        ASSERT_EQ(renderer.created.size(), 1u);
        EXPECT_EQ(renderer.created[0].vertexCount, 8u);
        EXPECT_EQ(renderer.created[0].fvf, 0x104u);
        EXPECT_EQ(renderer.created[0].reserved, 0);
        EXPECT_EQ(renderer.created[0].kind, 2);
        EXPECT_EQ(scene.overlay, 40);
        EXPECT_EQ(scene.overlayBuffer(), 40);
        const std::vector<std::string> fonts = {"Arial 14 0", "Arial 12 0", "Symbol 22 0"};
        EXPECT_EQ(library.fontsMade, fonts);
        for (ifont* font : scene.fonts) EXPECT_NE(font, nullptr);
        EXPECT_TRUE(renderer.released.empty());
    }
    EXPECT_EQ(renderer.released, std::vector<int>{40});
    EXPECT_EQ(library.fontsReleased.size(), 3u);
}

TEST_F(SceneWithHost, OwnsTheCylinderAndTheCloudMeshes) {
    {
        DrawingSide resources;
        MoleculeScene scene(nullptr);
        scene.graphics = &resources;
        scene.root = new AtomNode;
        scene.root->scene = &scene;
        resources.unitCylinder = new MeshBuffers(0x1C4, 0x112);
        resources.unitCylinder->EnsureCapacity(nullptr, 74, 0);  // buffers 41 and 42
        resources.cloudMeshes[3] = new MeshBuffers(0x1C4, 0x152);
        resources.cloudMeshes[3]->EnsureCapacity(nullptr, 20, 60);  // buffers 43 and 44
        resources.cloudMeshes[8] = new MeshBuffers(0x1C4, 0x152);
    }
    // The leak checker sees the atoms and index arrays go; the handles go back to the host.
    std::vector<int> released = renderer.released;
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{40, 41, 42, 43, 44}));
}

static std::vector<int> sorted(std::vector<int> handles) {
    std::sort(handles.begin(), handles.end());
    return handles;
}

TEST(SceneResources, AnAtomsMeshesStartEmpty) {
    const AtomMeshSet meshes;
    EXPECT_EQ(meshes.sphere, nullptr);
    EXPECT_EQ(meshes.draftSphere, nullptr);
    EXPECT_EQ(meshes.ownCloud, nullptr);
    EXPECT_EQ(meshes.parentCloud, nullptr);
    EXPECT_EQ(meshes.wireLines.bufferA, -1);
    EXPECT_EQ(meshes.wireLines.bufferB, -1);
    EXPECT_EQ(meshes.wireLines.formatA, 0x144);
    EXPECT_EQ(meshes.wireLines.formatB, 0x102);
}

// Whichever way an atom goes (its own deletion, its parent's, the scene's end), its wire-line
// buffers go back to the host then, and its cloud copies at the end of the next frame of a
// molecule, which may give them to the atoms it makes.
TEST_F(SceneWithHost, AnAtomsMeshesGoWithTheAtom) {
    DrawingSide resources;  // buffer 40
    {
        MoleculeScene scene(nullptr);
        scene.graphics = &resources;
        scene.root = new AtomNode;
        scene.root->scene = &scene;
        auto* child = new AtomNode;
        child->scene = &scene;
        child->parent = scene.root;
        scene.root->children.push_back(child);
        auto* other = new AtomNode;
        other->scene = &scene;
        for (AtomNode* atom : {scene.root, child, other}) {
            AtomMeshSet& meshes = resources.atoms.of(atom);
            meshes.wireLines.EnsureCapacity(nullptr, 12, 4);
            meshes.ownCloud = new MeshBuffers(0x1C4, 0x152);
            meshes.ownCloud->EnsureCapacity(nullptr, 10, 30);
        }
        // root: 41 to 44, child: 45 to 48, other: 49 to 52
        EXPECT_EQ(resources.atoms.size(), 3u);
        resources.drawItems.push_back(DrawItem{{}, {}, other});
        delete other;
        EXPECT_TRUE(resources.drawItems.empty()) << "no item names an atom that went";
        EXPECT_EQ(sorted(renderer.released), (std::vector<int>{49, 50}));
        EXPECT_EQ(resources.atoms.size(), 2u);
        EXPECT_EQ(resources.atoms.spareCount(), 1u);
        RenderScene(&scene, nullptr);  // a frame of the molecule (nothing drawn here) takes no spare
        EXPECT_EQ(sorted(renderer.released), (std::vector<int>{49, 50, 51, 52}));
        EXPECT_EQ(resources.atoms.spareCount(), 0u);
    }
    EXPECT_EQ(resources.atoms.size(), 0u);
    EXPECT_EQ(resources.atoms.spareCount(), 2u);
    resources.atoms.releaseSpares();
    EXPECT_EQ(sorted(renderer.released), (std::vector<int>{41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52}));
}

// A copy the frame makes where an atom that went left one of the same shape asks the host
// for no new buffers: it is that one, filled anew.
TEST_F(SceneWithHost, ACopyOfAnAtomThatWentIsFilledForTheNextOne) {
    DrawingSide resources;  // buffer 40
    MoleculeScene scene(nullptr);
    scene.graphics = &resources;
    resources.cloudMeshes[0] = new MeshBuffers(0x1C4, 0x152);
    resources.cloudMeshes[0]->EnsureCapacity(nullptr, 20, 60);  // buffers 41 and 42
    resources.cloudMeshes[1] = new MeshBuffers(0x1C4, 0x152);
    resources.cloudMeshes[1]->EnsureCapacity(nullptr, 20, 90);  // buffers 43 and 44
    auto owing = [&](int entry) {
        auto* atom = new AtomNode;
        atom->scene = &scene;
        resources.atoms.of(atom).owed.own = static_cast<std::int8_t>(entry);
        return atom;
    };
    AtomNode* gone = owing(0);
    MakeOwedClouds(gone, nullptr);
    const MeshBuffers* copy = resources.atoms.find(gone)->ownCloud;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(renderer.created.size(), 7u);  // and 45, 46
    delete gone;

    AtomNode* other = owing(1);  // as many vertices, other indices: a copy of its own
    MakeOwedClouds(other, nullptr);
    EXPECT_EQ(renderer.created.size(), 9u);
    AtomNode* next = owing(0);
    MakeOwedClouds(next, nullptr);
    EXPECT_EQ(resources.atoms.find(next)->ownCloud, copy);
    EXPECT_EQ(resources.atoms.find(next)->ownCloud->capacity, 20u);
    EXPECT_EQ(renderer.created.size(), 9u) << "no new buffers for the same shape";
    EXPECT_EQ(resources.atoms.spareCount(), 0u);
    delete other;
    delete next;
}
