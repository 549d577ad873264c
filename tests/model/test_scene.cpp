/*
 * Checks what a scene holds when new, what it asks of its host and what it gives back when
 * destroyed. Two file-level pointers stand behind the host lookups. Plain tests leave them null,
 * so the scene must come up with null fonts and overlay buffer -1. Tests on the fixture point them
 * at fakes that log buffer and font calls. Those tests build the scene in an inner block, so that
 * its destructor runs while the fakes are still installed, and compare the logs after the block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModelFixtures.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "model/MeshBuffers.h"
#include "vireo/Vireo.h"

// This executable supplies its own get_irenderer and get_iobjslib. They take precedence over
// the host library's (the executable's definitions come first in symbol lookup), so a test can
// watch what the scene asks of the host; with nothing installed they answer null, as a host
// without a renderer does.
namespace {

// Neither pointer owns its object. The fixture's members do, so both must be null again before
// those members die.
irenderer* installedRenderer = nullptr;
iobjectslibrary* installedLibrary = nullptr;

}  // namespace

extern "C" irenderer* get_irenderer() { return installedRenderer; }
extern "C" iobjectslibrary* get_iobjslib() { return installedLibrary; }

namespace {

// The arguments of one create_buffer call. The fake fills this by position, so the fields must
// stay in the order of the parameters.
struct BufferCall {
    UINT vertexCount;
    DWORD fvf;
    int reserved;
    int kind;
};

// Logs the creation and release of buffers and stubs out the rest. lock_buffer returns 0 and
// leaves the caller's pointer unset, so code that writes into a locked buffer cannot be tested
// with this fake.
class FakeRenderer final : public irenderer {
public:
    std::vector<BufferCall> created;
    std::vector<int> released;
    // Handles count up from 40, clear of the -1 that marks a missing buffer. The tests name
    // handles by number, so an extra buffer made earlier would shift the later ones.
    int nextHandle = 40;

    IDirect3DDevice8* get_device() override { return nullptr; }
    bool begin_custom_draw() override { return true; }
    bool end_custom_draw() override { return true; }
    // Repeated handles are kept, so a buffer released twice shows up as an extra entry.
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

// Lives on the heap and ends itself in release(). It writes to the library's list by reference, so
// the library must outlive its fonts.
class FakeFont final : public ifont {
public:
    FakeFont(std::string description, std::vector<std::string>& releases)
        : description_(std::move(description)), releases_(releases) {}
    void release() override {
        // The log entry has to come before the delete, because both the text and the list
        // reference are members of this object.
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
        // For example, face Arial, height 14 and flags 0 give "Arial 14 0", the form the font test
        // compares with.
        std::string description = std::string(face) + " " + std::to_string(height) + " " + std::to_string(flags);
        fontsMade.push_back(description);
        return new FakeFont(description, fontsReleased);
    }
};

// Installs the fakes for one test and removes them again.
class SceneWithHost : public ::testing::Test {
protected:
    // Both members are already built when this body runs, and the destructor body clears the
    // pointers before they go. Each test gets a new fixture, so handles start at 40 again.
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

// Compares exactly, without a tolerance. That suits matrices that were set to identity or restored
// from a copy, not ones reached by arithmetic.
bool isIdentity(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

TEST(MoleculeScene, StartsEmptyWithItsInitialSettings) {
    // Declared before the scene, so that the tracker and the settings the scene points into
    // outlive it.
    PointerTracker tracker;
    MoleculeScene scene(nullptr, &tracker);
    EXPECT_NE(scene.transformStack, nullptr);
    EXPECT_EQ(scene.pivot, nullptr);
    EXPECT_EQ(scene.overlayBuffer, -1);  // no renderer
    EXPECT_EQ(scene.passNumber, 0);
    EXPECT_TRUE(scene.drawItems.empty());
    EXPECT_EQ(scene.root, nullptr);
    EXPECT_EQ(scene.hovered, nullptr);
    EXPECT_EQ(scene.pointer, &tracker);
    EXPECT_EQ(scene.settings, &tracker.settings);
    EXPECT_EQ(scene.loading, 0);
    EXPECT_EQ(scene.frozen, 0);
    EXPECT_TRUE(isIdentity(scene.lastSceneTransform));
    EXPECT_EQ(scene.unitCylinder, nullptr);
    EXPECT_EQ(scene.editMode, 1);
    EXPECT_TRUE(isIdentity(scene.savedRotation));
    EXPECT_TRUE(isIdentity(scene.currentRotation));
    EXPECT_EQ(scene.viewStyle, 2);
    EXPECT_EQ(scene.manipulationMode, 1);
    EXPECT_EQ(scene.crossClouds, 0);
    EXPECT_DOUBLE_EQ(scene.accumulatedScale, 1.0);
    EXPECT_DOUBLE_EQ(scene.scaleStep, 1.0);
    EXPECT_DOUBLE_EQ(scene.effectiveScale, 1.0);
    EXPECT_FLOAT_EQ(scene.pan.x, 0.0f);
    EXPECT_FLOAT_EQ(scene.pan.y, 0.0f);
    EXPECT_FLOAT_EQ(scene.pan.z, 50.0f);
    EXPECT_FLOAT_EQ(scene.panDrag.z, 0.0f);
    EXPECT_FLOAT_EQ(scene.zoom, 1.0f);
    EXPECT_EQ(scene.fitFlags, 1);
    for (ifont* font : scene.fonts) EXPECT_EQ(font, nullptr);  // no objects library
    EXPECT_EQ(scene.currentFont, nullptr);
    EXPECT_EQ(scene.textColour, 0);
    EXPECT_EQ(scene.labelFlags, 1);
    EXPECT_EQ(scene.selectedCount, 0);
    for (MeshBuffers* mesh : scene.cloudMeshes) EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(scene.host, nullptr);
    EXPECT_FLOAT_EQ(scene.centreOffset.z, 0.0f);
}

TEST(MoleculeScene, TransformStackStartsAtIdentityAndIsUsable) {
    MoleculeScene scene(nullptr, nullptr);
    ID3DXMatrixStack* stack = scene.transformStack;
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(isIdentity(*stack->GetTop()));
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 1.0f, 2.0f, 3.0f);
    // Push duplicates the top, so the translation changes just the copy and Pop brings the
    // untouched identity back. With translation in the fourth row, _42 holds the y shift, 2.
    stack->Push();
    stack->MultMatrixLocal(&shift);
    EXPECT_FLOAT_EQ(stack->GetTop()->_42, 2.0f);
    stack->Pop();
    EXPECT_TRUE(isIdentity(*stack->GetTop()));
}

TEST_F(SceneWithHost, MakesTheOverlayBufferAndFontsAndReleasesThem) {
    {
        MoleculeScene scene(nullptr, nullptr);
        ASSERT_EQ(renderer.created.size(), 1u);
        EXPECT_EQ(renderer.created[0].vertexCount, 8u);
        EXPECT_EQ(renderer.created[0].fvf, 0x104u);
        EXPECT_EQ(renderer.created[0].reserved, 0);
        EXPECT_EQ(renderer.created[0].kind, 2);
        EXPECT_EQ(scene.overlayBuffer, 40);
        const std::vector<std::string> fonts = {"Arial 14 0", "Arial 12 0", "Symbol 22 0"};
        EXPECT_EQ(library.fontsMade, fonts);
        for (ifont* font : scene.fonts) EXPECT_NE(font, nullptr);
        EXPECT_TRUE(renderer.released.empty());
    }
    // With braces and an int, this is a list holding the one handle 40, not forty zeros.
    EXPECT_EQ(renderer.released, std::vector<int>{40});
    EXPECT_EQ(library.fontsReleased.size(), 3u);
}

TEST_F(SceneWithHost, OwnsTheTreeTheCylinderAndTheCloudMeshes) {
    {
        MoleculeScene scene(nullptr, nullptr);
        scene.root = makeAtom(5);
        makeAtom(0, makeAtom(5, scene.root));
        scene.unitCylinder = new MeshBuffers(0x1C4, 0x112);
        scene.unitCylinder->EnsureCapacity(nullptr, 74, 0);  // buffers 41 and 42
        scene.cloudMeshes[3] = new MeshBuffers(0x1C4, 0x152);
        scene.cloudMeshes[3]->EnsureCapacity(nullptr, 20, 60);  // buffers 43 and 44
        // Never given any capacity, so it holds no buffers and must add nothing to the released
        // handles.
        scene.cloudMeshes[8] = new MeshBuffers(0x1C4, 0x152);
    }
    // The leak checker sees the atoms and index arrays go; the handles go back to the host.
    std::vector<int> released = renderer.released;
    // Sorting leaves the order of release open but keeps duplicates. The comparison therefore
    // still demands that the overlay's 40 and the four mesh handles come back exactly once.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{40, 41, 42, 43, 44}));
}
