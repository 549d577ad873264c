/*
 * Loads the scene's cloud templates from mesh files and gives an atom with a parent its own copies
 * of one or two of them. Choosing and copying are separate steps: selection only records entry
 * numbers in the atom's owed clouds, colouring may store a ramp beside them, and MakeOwedClouds
 * later fills real buffers and applies that ramp. The templates must be loaded before atoms are
 * selected, because a choice whose own entry is empty is not recorded. Selecting discards earlier
 * copies and their pending colours, so colouring has to follow it.
 */
#include "render/CloudMeshes.h"

#include <algorithm>
#include <cstring>

#include "model/AtomNode.h"
#include "model/MoleculeScene.h"
#include "model/TreeWalk.h"
#include "render/CloudColours.h"
#include "render/SceneResources.h"
#include "render/MeshBuffers.h"
#include "vireo/Vireo.h"
#include "win32/WideText.h"

namespace {

constexpr int kEntries = 9;

// Entries 2 and 5 are the same lobe: 5 is recoloured with a gradient, 2 stays uniform.
constexpr const char* kFiles[kEntries] = {
    "cloudg.x",
    "cloudcc.x",
    "clouds2/cloudD/mesh.cfg",
    "cloudss.x",
    "cloudg2.x",
    "clouds2/cloudD/mesh.cfg",
    "clouds2/cloudS/mesh.cfg",
    "clouds2/cloudP/mesh.cfg",
    "clouds2/cloudP2/mesh.cfg",
};

constexpr std::uint32_t kLoadedColour = 0x7CFF0100;
constexpr DWORD kLoadLockFlags = 16;
// Six floats, the part of a source vertex that matches the start of CloudVertex; the colour
// follows at byte 24.
constexpr int kPositionAndNormal = 24;

// [own block][parent block], blocks 0 s, 1 p, 2 d.
constexpr CloudChoice kCombined[3][3] = {
    {{4, 3, -1}, {2, 0, -1}, {9, 0, -1}},
    {{3, 4, -1}, {1, 1, -1}, {7, 4, -1}},
    {{10, 4, -1}, {6, 0, -1}, {8, 1, -1}},
};
// The tags equal those in kCombined, so a tag tells the pair of blocks but not the table; that is
// why cloudCross is stored beside cloudKind. For own block 0 and parent block 1, kCombined gives
// entry 0 alone and this table entries 6 and 8.
constexpr CloudChoice kCrossed[3][3] = {
    {{4, 6, 6}, {2, 6, 8}, {9, 6, 8}},
    {{3, 7, 6}, {1, 7, 8}, {7, 7, 6}},
    {{10, 7, 6}, {6, 6, 8}, {8, 7, 8}},
};

// The first call only asks for the size, terminator included: three single-byte characters need 4,
// and the length is then cut to 3. A result of 0 is a failure and 1 an empty text; both give an
// empty folder.
CComString narrowFolder(const char16_t* base) {
    CComString folder;
    const int needed = WideCharToMultiByte(CP_ACP, 0, base, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return folder;
    char* buffer = folder.GetBufferSetLength(needed);
    if (WideCharToMultiByte(CP_ACP, 0, base, -1, buffer, needed, nullptr, nullptr) == 0) return CComString();
    folder.GetBufferSetLength(needed - 1);  // drop the terminator from the length
    return folder;
}

// The vertices (position and normal of each, in the loaded colour) and indices of a loaded
// object; null when it has none.
MeshBuffers* meshFromObject(iobject3d* data, IDirect3DDevice8* device) {
    int stride = 0;
    const void* vertices = nullptr;
    const int count = data->get_vertices(&stride, &vertices);
    // A stride below position + normal cannot be read as a cloud vertex.
    if (count <= 0 || vertices == nullptr || stride < kPositionAndNormal) return nullptr;
    const WORD* indices = nullptr;
    // Unusable indices count as none; the vertices are still kept.
    int indexCount = data->get_indices(&indices);
    if (indices == nullptr || indexCount < 0) indexCount = 0;

    irenderer* renderer = get_irenderer();
    auto* mesh = new MeshBuffers(CloudFormatA, CloudFormatB);
    mesh->EnsureCapacity(device, static_cast<unsigned>(count), static_cast<unsigned>(indexCount));
    void* locked = nullptr;
    // A mesh whose buffer cannot be filled would draw garbage: the entry stays empty.
    if (renderer == nullptr || mesh->bufferB == -1 || !renderer->lock_buffer(mesh->bufferB, kLoadLockFlags, &locked) ||
        locked == nullptr) {
        delete mesh;
        return nullptr;
    }
    const auto* source = static_cast<const unsigned char*>(vertices);
    auto* target = static_cast<CloudVertex*>(locked);
    // Source and target advance by different steps: with a stride of 32, vertex 2 is read at byte
    // 64 and written at byte 72. Whatever follows the normal in the source is ignored.
    for (int i = 0; i < count; ++i) {
        std::memcpy(&target[i], source + static_cast<std::size_t>(i) * static_cast<std::size_t>(stride),
                    kPositionAndNormal);
        target[i].diffuse = kLoadedColour;
    }
    renderer->unlock_buffer(mesh->bufferB);
    if (indexCount > 0) std::memcpy(mesh->indices, indices, static_cast<std::size_t>(indexCount) * sizeof(WORD));
    return mesh;
}

MeshBuffers* loadEntry(iobjectslibrary* library, const CComString& path, bool config, IDirect3DDevice8* device) {
    iobject* object = config ? library->create_config_object() : library->create_mesh_object();
    if (object == nullptr) return nullptr;
    if (!object->load(path.c_str())) {
        object->release();
        return nullptr;
    }
    void* extended = nullptr;
    void* plain = nullptr;
    const bool hasExtended = object->query_interface(IID_iobject3dx, &extended) && extended != nullptr;
    const bool hasPlain = object->query_interface(IID_iobject3d, &plain) && plain != nullptr;
    MeshBuffers* mesh = nullptr;
    if (hasPlain) {
        // Each void pointer must be cast back to the type it was queried as before it is converted
        // to iobject3d.
        iobject3d* data = hasExtended ? static_cast<iobject3dx*>(extended) : static_cast<iobject3d*>(plain);
        mesh = meshFromObject(data, device);
    }
    // Only now, since the vertex and index pointers read by meshFromObject came from this object.
    object->release();
    return mesh;
}

// Copies owed count as copies held: both go.
void freeCopies(AtomNode* atom) {
    if (SceneResources* resources = ResourcesOf(atom->scene))
        if (AtomMeshSet* meshes = resources->atoms.find(atom)) meshes->dropClouds();
}

// A spare of the same shape is filled as a new copy would be, without new host buffers.
MeshBuffers* copyOf(AtomMeshes& atoms, const MeshBuffers* source, IDirect3DDevice8* device) {
    MeshBuffers* copy = atoms.takeSpareCloud(source->capacity, source->indexCount);
    if (copy == nullptr) copy = new MeshBuffers(CloudFormatA, CloudFormatB);
    CopyMesh(copy, source, device);
    return copy;
}

void selectVisit(AtomNode* atom, void*) { SelectCloudMeshes(atom); }

void colourVisit(AtomNode* atom, void* scene) {
    if (atom->parent) ColourClouds(static_cast<MoleculeScene*>(scene), atom);
}

}  // namespace

// Blocks outside 0 to 2 would index past the tables, so they get the default choice, which names
// no entries.
CloudChoice ChooseCloudMeshes(int ownBlock, int parentBlock, int crossClouds) {
    if (ownBlock < 0 || ownBlock > 2 || parentBlock < 0 || parentBlock > 2) return CloudChoice{};
    return crossClouds != 0 ? kCrossed[ownBlock][parentBlock] : kCombined[ownBlock][parentBlock];
}

void LoadCloudMeshes(MoleculeScene* scene, const char16_t* base) {
    SceneResources* resources = ResourcesOf(scene);
    if (resources == nullptr || base == nullptr) return;
    iobjectslibrary* library = get_iobjslib();
    if (library == nullptr) return;
    irenderer* renderer = get_irenderer();
    IDirect3DDevice8* device = renderer ? renderer->get_device() : nullptr;
    const CComString folder = narrowFolder(base);
    for (int i = 0; i < kEntries; ++i) {
        const CComString path = folder + kFiles[i];
        const bool config = CComString(kFiles[i]).Find(".cfg") != -1;
        MeshBuffers* mesh = loadEntry(library, path, config, device);
        // The old template goes even when the new load failed, so loading again can empty an
        // entry. Copies held by atoms have their own buffers and stay as they are.
        delete resources->cloudMeshes[i];
        resources->cloudMeshes[i] = mesh;
    }
}

void CopyMesh(MeshBuffers* target, const MeshBuffers* source, IDirect3DDevice8* device) {
    if (target == nullptr || source == nullptr) return;
    target->EnsureCapacity(device, source->capacity, source->indexCount);
    irenderer* renderer = get_irenderer();
    if (renderer == nullptr) return;
    void* from = nullptr;
    void* to = nullptr;
    // The target is locked only once the source is, and if either lock fails nothing is copied:
    // the target has been sized but does not get the source's contents.
    const bool fromLocked = source->bufferB != -1 && renderer->lock_buffer(source->bufferB, 0, &from) && from;
    const bool toLocked = fromLocked && target->bufferB != -1 && renderer->lock_buffer(target->bufferB, 0, &to) && to;
    if (toLocked) {
        const unsigned vertices = std::min(source->capacity, target->capacity);
        std::memcpy(to, from, static_cast<std::size_t>(vertices) * sizeof(CloudVertex));
        const unsigned indices = std::min(source->indexCount, target->indexCount);
        if (indices > 0) std::memcpy(target->indices, source->indices, static_cast<std::size_t>(indices) * sizeof(WORD));
    }
    if (toLocked) renderer->unlock_buffer(target->bufferB);
    if (fromLocked) renderer->unlock_buffer(source->bufferB);
}

void SelectCloudMeshes(AtomNode* atom) {
    if (atom == nullptr || atom->parent == nullptr || atom->scene == nullptr) return;
    const MoleculeScene* scene = atom->scene;
    const int cross = scene->crossClouds;
    const CloudChoice choice = ChooseCloudMeshes(atom->record.orbitalBlock, atom->parent->record.orbitalBlock, cross);
    AtomRecord& record = atom->record;
    // Stale copies go even if the new choice turns out to have no own entry; in that case the
    // recorded kind and setting stay as they were.
    if ((record.cloudKind != 0 && record.cloudKind != choice.tag) || record.cloudCross != cross) freeCopies(atom);

    if (CloudEntry(scene, choice.own) == nullptr) return;
    // Runs also for an unchanged choice. It clears the owed record too, so a parent-side entry
    // from before cannot linger when the test further down finds none.
    freeCopies(atom);
    record.cloudKind = choice.tag;
    record.cloudCross = cross;
    // Only noted: the copies are made when a cloud style first draws the atom. An empty
    // parent-side entry leaves the atom with its own cloud only.
    OwedClouds& owed = ResourcesOf(scene)->atoms.of(atom).owed;
    owed.own = static_cast<std::int8_t>(choice.own);
    if (CloudEntry(scene, choice.parentSide)) owed.parentSide = static_cast<std::int8_t>(choice.parentSide);
}

void MakeOwedClouds(AtomNode* atom, IDirect3DDevice8* device) {
    SceneResources* resources = atom ? ResourcesOf(atom->scene) : nullptr;
    AtomMeshSet* copies = resources ? resources->atoms.find(atom) : nullptr;
    if (copies == nullptr || copies->owed.own < 0) return;
    const OwedClouds owed = copies->owed;
    // Cleared before the copies are made, so an empty entry or a failed copy is not tried again on
    // each draw.
    copies->owed = OwedClouds{};
    const MoleculeScene* scene = atom->scene;
    const MeshBuffers* own = CloudEntry(scene, owed.own);
    if (own == nullptr) return;
    copies->ownCloud = copyOf(resources->atoms, own, device);
    if (const MeshBuffers* parentSide = CloudEntry(scene, owed.parentSide))
        copies->parentCloud = copyOf(resources->atoms, parentSide, device);
    if (owed.coloured) ApplyCloudRamp(atom, owed);
}

// The setting is stored even without a root, for later selections. Two walks are made, and
// colouring comes second because selection throws away the ramps owed to the old copies.
void SetCrossClouds(MoleculeScene* scene, int value) {
    if (scene == nullptr) return;
    scene->crossClouds = value;
    if (scene->root == nullptr) return;
    walkPreOrder(scene->root, selectVisit, nullptr);
    walkPreOrder(scene->root, colourVisit, scene);
}
