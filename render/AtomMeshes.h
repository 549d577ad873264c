// What the drawing keeps for each atom, by the atom's mesh key: its sphere handles, its
// copies of the cloud meshes and its wire-line buffers. Made during the frame from what the
// atom holds; freed when the atom goes, except that its spheres and cloud copies wait as
// spares until the end of the next frame that draws a molecule, which gives them to the
// atoms it makes (an undo brings back mostly the atoms that went).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render/MeshBuffers.h"
#include "render/OwedClouds.h"

class AtomNode;
class ID3DXMesh;

struct AtomMeshSet {
    AtomMeshSet() = default;
    AtomMeshSet(const AtomMeshSet&) = delete;
    AtomMeshSet& operator=(const AtomMeshSet&) = delete;
    ~AtomMeshSet();

    // Drops the sphere and its draft together: both are of the one size.
    void dropSpheres();
    // Copies owed go with the copies held.
    void dropClouds();

    ID3DXMesh* sphere = nullptr;       // a handle of a mesh atoms of one size share
    double sphereSize = 0.0;           // the atom's size the sphere was made for
    ID3DXMesh* draftSphere = nullptr;  // the coarser sphere of drag frames, made by the first
    MeshBuffers* ownCloud = nullptr;
    MeshBuffers* parentCloud = nullptr;
    OwedClouds owed;  // cloud copies chosen for the atom and not made yet
    MeshBuffers wireLines{0x144, 0x102};
};

class AtomMeshes {
public:
    AtomMeshes() = default;
    AtomMeshes(const AtomMeshes&) = delete;
    AtomMeshes& operator=(const AtomMeshes&) = delete;
    ~AtomMeshes();

    // Null when nothing has been made for the atom yet.
    AtomMeshSet* find(const AtomNode* atom) const;
    AtomMeshSet& of(const AtomNode* atom);
    // Frees what the atom with this key held (its spheres and cloud copies become spares);
    // nothing when it held nothing.
    void drop(std::uint64_t key);
    std::size_t size() const { return sets_.size(); }

    // A spare cloud copy of that many vertices and indices, now the caller's; null for none.
    MeshBuffers* takeSpareCloud(unsigned capacity, unsigned indexCount);
    // Frees the spares no atom took; the end of every frame of a molecule does.
    void releaseSpares();
    std::size_t spareCount() const { return spareClouds_.size() + spareSpheres_.size(); }

private:
    std::unordered_map<std::uint64_t, std::unique_ptr<AtomMeshSet>> sets_;
    std::vector<MeshBuffers*> spareClouds_;
    // Handles that keep shared sphere meshes alive for the atoms of the same sizes.
    std::vector<ID3DXMesh*> spareSpheres_;
};
