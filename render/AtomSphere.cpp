#include "render/AtomSphere.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "d3d8/d3dx8.h"
#include "model/AtomNode.h"
#include "render/SceneResources.h"

namespace {

// The device, the radius by its bits, and the slices (stacks as many as the detail gives).
using SphereKey = std::tuple<IDirect3DDevice8*, std::uint32_t, unsigned>;

constexpr unsigned kSlices = 36;
constexpr unsigned kStacks = 36;
// Drag frames: about a seventh of the triangles, still round at the sizes a molecule
// that needs them is drawn at.
constexpr unsigned kDraftSlices = 16;
constexpr unsigned kDraftStacks = 12;

// The meshes in use, one per device, radius and detail. Entries go when their mesh goes.
struct SphereCache {
    std::mutex lock;
    std::map<SphereKey, std::weak_ptr<ID3DXMesh>> meshes;
};

SphereCache& cache() {
    static SphereCache shared;
    return shared;
}

// One atom's hold on a shared mesh: the atom releases its handle as it would its own mesh.
class SphereHandle final : public ID3DXMesh {
public:
    explicit SphereHandle(std::shared_ptr<ID3DXMesh> mesh) : mesh_(std::move(mesh)) {}

    unsigned long Release() override {
        delete this;
        return 0;
    }
    HRESULT DrawSubset(DWORD attribute) override { return mesh_->DrawSubset(attribute); }
    DWORD GetNumVertices() override { return mesh_->GetNumVertices(); }
    DWORD GetNumFaces() override { return mesh_->GetNumFaces(); }

private:
    ~SphereHandle() = default;
    std::shared_ptr<ID3DXMesh> mesh_;
};

std::shared_ptr<ID3DXMesh> sphereOfRadius(IDirect3DDevice8* device, float radius, unsigned slices, unsigned stacks) {
    std::uint32_t bits;
    std::memcpy(&bits, &radius, sizeof bits);
    const SphereKey key{device, bits, slices};
    SphereCache& shared = cache();
    const std::lock_guard<std::mutex> guard(shared.lock);
    if (std::shared_ptr<ID3DXMesh> mesh = shared.meshes[key].lock()) return mesh;

    ID3DXMesh* made = nullptr;
    if (D3DXCreateSphere(device, radius, slices, stacks, &made, nullptr) != D3D_OK || !made) {
        shared.meshes.erase(key);
        return nullptr;
    }
    std::shared_ptr<ID3DXMesh> mesh(made, [key](ID3DXMesh* gone) {
        SphereCache& meshes = cache();
        {
            const std::lock_guard<std::mutex> guard(meshes.lock);
            const auto entry = meshes.meshes.find(key);
            if (entry != meshes.meshes.end() && entry->second.expired()) meshes.meshes.erase(entry);
        }
        gone->Release();
    });
    shared.meshes[key] = mesh;
    return mesh;
}

}  // namespace

void CreateAtomSphere(IDirect3DDevice8* device, AtomNode* atom) {
    SceneResources* resources = atom ? ResourcesOf(atom->scene) : nullptr;
    if (resources == nullptr) return;
    AtomMeshSet& meshes = resources->atoms.of(atom);
    // Released before the cache is consulted: the last handle of a mesh takes the lock.
    // The draft goes too: the size may have changed with the sphere.
    meshes.dropSpheres();
    meshes.sphereSize = atom->state.size;
    if (std::shared_ptr<ID3DXMesh> mesh = sphereOfRadius(device, static_cast<float>(atom->state.size), kSlices, kStacks))
        meshes.sphere = new SphereHandle(std::move(mesh));
}

ID3DXMesh* AtomSphere(IDirect3DDevice8* device, AtomNode* atom) {
    SceneResources* resources = atom ? ResourcesOf(atom->scene) : nullptr;
    if (resources == nullptr) return nullptr;
    const AtomMeshSet* meshes = resources->atoms.find(atom);
    if (meshes == nullptr || meshes->sphere == nullptr || meshes->sphereSize != atom->state.size)
        CreateAtomSphere(device, atom);
    return resources->atoms.of(atom).sphere;
}

ID3DXMesh* DraftSphere(IDirect3DDevice8* device, AtomNode* atom) {
    SceneResources* resources = atom ? ResourcesOf(atom->scene) : nullptr;
    if (resources == nullptr) return nullptr;
    AtomMeshSet& meshes = resources->atoms.of(atom);
    if (meshes.draftSphere == nullptr) {
        if (std::shared_ptr<ID3DXMesh> mesh =
                sphereOfRadius(device, static_cast<float>(atom->state.size), kDraftSlices, kDraftStacks))
            meshes.draftSphere = new SphereHandle(std::move(mesh));
    }
    return meshes.draftSphere;
}

std::size_t sharedSphereCount() {
    SphereCache& shared = cache();
    const std::lock_guard<std::mutex> guard(shared.lock);
    std::size_t count = 0;
    for (const auto& [key, mesh] : shared.meshes)
        if (!mesh.expired()) ++count;
    return count;
}
