/*
 * Owns the meshes made for the atoms and moves them between owners: a set holds them while its
 * atom lives, drop turns them into spares, and takeSpareCloud passes a cloud to its caller. Each
 * raw pointer must have one owner at a time, or it would be freed twice.
 */
#include "render/AtomMeshes.h"

#include <functional>

#include "d3d8/d3dx8.h"
#include "model/AtomNode.h"

AtomMeshSet::~AtomMeshSet() {
    dropSpheres();
    dropClouds();
}

void AtomMeshSet::dropSpheres() {
    if (sphere) sphere->Release();
    sphere = nullptr;
    if (draftSphere) draftSphere->Release();
    draftSphere = nullptr;
}

void AtomMeshSet::dropClouds() {
    // Both fields may name the same cloud, which must then be deleted once.
    if (parentCloud != ownCloud) delete parentCloud;
    delete ownCloud;
    ownCloud = nullptr;
    parentCloud = nullptr;
    owed = OwedClouds{};
}

AtomMeshSet* AtomMeshes::find(const AtomNode* atom) const {
    if (atom == nullptr) return nullptr;
    const auto it = sets_.find(atom->meshKey);
    return it == sets_.end() ? nullptr : it->second.get();
}

AtomMeshSet& AtomMeshes::of(const AtomNode* atom) {
    // The lookup adds an empty entry for a new key, which the next line fills.
    std::unique_ptr<AtomMeshSet>& set = sets_[atom->meshKey];
    if (!set) set = std::make_unique<AtomMeshSet>();
    return *set;
}

AtomMeshes::~AtomMeshes() {
    sets_.clear();
    releaseSpares();
}

void AtomMeshes::drop(std::uint64_t key) {
    const auto it = sets_.find(key);
    if (it == sets_.end()) return;
    AtomMeshSet& gone = *it->second;
    // The references make the loop variable the set's own field, so the nulling reaches the set.
    for (ID3DXMesh*& sphere : {std::ref(gone.sphere), std::ref(gone.draftSphere)}) {
        if (sphere) spareSpheres_.push_back(sphere);
        sphere = nullptr;
    }
    if (gone.ownCloud) spareClouds_.push_back(gone.ownCloud);
    if (gone.parentCloud && gone.parentCloud != gone.ownCloud) spareClouds_.push_back(gone.parentCloud);
    // The erase below runs the set's destructor, which would otherwise delete clouds the spare
    // list now owns.
    gone.ownCloud = nullptr;
    gone.parentCloud = nullptr;
    sets_.erase(it);
}

MeshBuffers* AtomMeshes::takeSpareCloud(unsigned capacity, unsigned indexCount) {
    for (auto it = spareClouds_.begin(); it != spareClouds_.end(); ++it) {
        if ((*it)->capacity != capacity || (*it)->indexCount != indexCount) continue;
        // The last spare fills the gap, so nothing is shifted. This disturbs the order of the
        // list, which no lookup relies on.
        MeshBuffers* taken = *it;
        *it = spareClouds_.back();
        spareClouds_.pop_back();
        return taken;
    }
    return nullptr;
}

void AtomMeshes::releaseSpares() {
    for (MeshBuffers* cloud : spareClouds_) delete cloud;
    spareClouds_.clear();
    for (ID3DXMesh* sphere : spareSpheres_) sphere->Release();
    spareSpheres_.clear();
}
