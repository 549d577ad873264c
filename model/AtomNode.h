// A node of the molecule tree. Every node is an atom; the link to its parent (order,
// selection) is stored in it as well.
#pragma once
#include <cstdint>
#include <vector>

#include "model/SceneNode.h"
#include "model/ValenceOption.h"

class MoleculeScene;

class AtomNode : public SceneNode {
public:
    AtomNode() = default;
    ~AtomNode() override;

    MoleculeScene* scene = nullptr;
    // What the drawing side files this atom's meshes under: never reused in the process,
    // so meshes of an atom that went can never pass for a new one's.
    const std::uint64_t meshKey = nextMeshKey();
    std::vector<ValenceOption> valenceOptions;  // empty for most elements
    AtomNode* fusedPartner = nullptr;           // node of a ring fused onto this one; not owned
    std::uint8_t visited = 0;                   // scratch mark of the charge change
    // Label overrides: 1 shows the label whatever the scene's label flags say; 0 (unset)
    // and 2 (set to false) follow the flags.
    std::int32_t nameLabel = 0;
    std::int32_t chargeLabel = 0;
    std::int32_t lengthLabel = 0;  // label of the link to the parent
    std::uint8_t flipped = 0;      // ring drawn mirrored
    // A ring Start bonded to a ring atom by a link of its own: it stands for no atom of its
    // parent's ring, the rings are not fused.
    std::uint8_t linkedRing = 0;

private:
    static std::uint64_t nextMeshKey();
};
