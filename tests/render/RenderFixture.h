// A molecule scene drawn on the host engine's recording device, with its camera and the
// default viewport. Molecules grow through addAtom, as a user builds them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "edit/AddAtom.h"
#include "engine/Engine.h"
#include "model/AtomNode.h"
#include "render/MeshBuffers.h"
#include "model/MoleculeScene.h"
#include "model/PointerTracker.h"
#include "render/RenderPass.h"
#include "render/DrawingSide.h"
#include "render/UnitCylinder.h"

namespace element {
inline constexpr int H = 0;
inline constexpr int C = 5;
inline constexpr int N = 6;
inline constexpr int O = 7;
inline constexpr int Marker = 41;
}  // namespace element

// The recording device, also noting the scene's pass number at every material change and
// able to refuse reading D3DRS_AMBIENT.
class ProbeDevice : public vireo::RecordingDevice {
public:
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        if (scene) passAtMaterial.push_back(scene->passNumber);
        return RecordingDevice::SetMaterial(material);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        const HRESULT result = RecordingDevice::GetRenderState(state, value);
        if (failAmbientRead && state == D3DRS_AMBIENT) return D3DERR_INVALIDCALL;
        return result;
    }

    MoleculeScene* scene = nullptr;
    std::vector<int> passAtMaterial;
    bool failAmbientRead = false;
};

// A scene on the recording device Device (the probe device, or one that notes more), the
// engine's current device for the test.
template <class Device>
class SceneOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        engine().reset();
        engine().setDevice(&device);
        resources = new DrawingSide;
        scene = new MoleculeScene(&tracker);
        scene->graphics = resources;
        resources->unitCylinder = CreateUnitCylinder(&device);
        device.scene = scene;
    }

    void TearDown() override {
        device.scene = nullptr;
        delete scene;
        delete resources;
        engine().reset();
    }

    // What the drawing keeps for the atom; null before a frame has made anything for it.
    AtomMeshSet* meshesOf(const AtomNode* atom) const { return resources->atoms.find(atom); }

    static vireo::Engine& engine() { return vireo::Engine::instance(); }

    AtomNode* add(AtomNode* parent, int code) {
        AtomNode* atom = addAtom(scene, parent, code, false);
        EXPECT_NE(atom, nullptr);
        return atom;
    }

    Device device;
    PointerTracker tracker;
    SceneResources* resources = nullptr;
    MoleculeScene* scene = nullptr;
};

class RenderTest : public SceneOnDevice<ProbeDevice> {
protected:
    // One frame as the host frames it (the renderer sets the view), with only the render
    // pass's own calls recorded.
    void frame() {
        engine().renderer().begin_custom_draw();
        device.clearCalls();
        device.passAtMaterial.clear();
        RenderScene(scene, &device);
        engine().renderer().end_custom_draw();
    }

    void clear() {
        device.clearCalls();
        device.passAtMaterial.clear();
    }
};

inline std::vector<std::string> callNames(const vireo::RecordingDevice& device) {
    std::vector<std::string> names;
    for (const vireo::DeviceCall& call : device.calls()) names.push_back(call.name);
    return names;
}

inline D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

inline ::testing::AssertionResult matrixNear(const D3DMATRIX& a, const D3DMATRIX& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::abs(a.m[r][c] - b.m[r][c]) <= tolerance))
                return ::testing::AssertionFailure() << "element " << r + 1 << c + 1 << ": " << a.m[r][c]
                                                     << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

// The farthest vertex of a sphere draw from its centre (positions are the first three floats).
inline float radiusOf(const vireo::DeviceCall& call) {
    const std::size_t stride = static_cast<std::size_t>(call.args.at(5));
    float radius = 0.0f;
    for (std::size_t at = 0; at + 12 <= call.vertices.size(); at += stride) {
        float p[3];
        std::memcpy(p, call.vertices.data() + at, sizeof p);
        radius = std::max(radius, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    return radius;
}

// The 16 floats a SetTransform call logged after its state.
inline D3DMATRIX loggedMatrix(const vireo::DeviceCall& call) {
    D3DMATRIX m{};
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(call.args.at(1 + i));
    return m;
}
