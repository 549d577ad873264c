#include "render/AtomMeshes.h"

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
    std::unique_ptr<AtomMeshSet>& set = sets_[atom->meshKey];
    if (!set) set = std::make_unique<AtomMeshSet>();
    return *set;
}

void AtomMeshes::drop(std::uint64_t key) {
    sets_.erase(key);
}
