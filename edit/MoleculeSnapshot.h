// The whole molecule as plain values, taken from the tree itself, so that putting it back
// gives exactly the atoms, links and geometry it was taken from without placing or
// optimising anything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3d8/d3d8types.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "model/AtomRecord.h"
#include "model/RingRole.h"
#include "model/ValenceOption.h"
#include "win32/Rect.h"

class MoleculeScene;

class MoleculeSnapshot {
public:
    // One child slot of the tree in pre-order; an empty slot keeps its place too.
    struct Node {
        AtomRecord record;
        D3DMATERIAL8 material;  // its emissive colour is the highlight: neither compared nor brought back
        double size;
        CalVector localOffset;
        CalVector worldPosition;
        CalQuaternion localRotation;
        CalQuaternion baseRotation;
        CalQuaternion worldRotation;
        RECT screenRect;  // so the atom's screen place is known before the next frame
        std::int32_t branchHeight;
        std::int32_t childSlots;
        std::int32_t fusedPartner;  // position of the partner in the snapshot, -1 for none
        std::int32_t nameLabel;
        std::int32_t chargeLabel;
        std::int32_t lengthLabel;
        RingRole ringRole;
        std::uint8_t valenceOptions;  // how many of the snapshot's options are this node's
        std::uint8_t fixed;
        std::uint8_t flipped;
        std::uint8_t linkedRing;
        std::uint8_t present;  // 0 for an empty child slot
    };

    static MoleculeSnapshot take(const MoleculeScene& scene);

    // Replaces the scene's molecule and its framing by the snapshot's. Selection and hover
    // start afresh; the atoms are owed their cloud copies for the scene's cross-clouds
    // setting, and the next frame makes their meshes; a view style changed since the
    // snapshot was taken is applied to what comes back.
    void restore(MoleculeScene& scene) const;

    // The same molecule: every saved and every geometric field alike. Highlights, screen
    // places, the framing, the hand-turn marks and values computed on demand do not count.
    bool sameMolecule(const MoleculeSnapshot& other) const;

    std::size_t bytes() const;

private:
    std::vector<Node> nodes_;
    std::vector<ValenceOption> valenceOptions_;
    std::int32_t viewStyle_ = 0;  // the style the link lengths were fitted for
    // The framing: an edit refits the camera, so the molecule that comes back is framed as
    // it was. The view's turn is the user's and stays.
    float zoom_ = 1.0f;
    CalVector pan_;
    std::int32_t fitFlags_ = 0;
};
