// The working state of an atom: everything that is not saved with it.
#pragma once
#include <cstdint>

#include "d3d8/d3d8types.h"
#include "maths/CalQuaternion.h"
#include "maths/CalVector.h"
#include "model/NodeFlags.h"
#include "model/RingRole.h"
#include "win32/Rect.h"

// A plain copyable value.
struct NodeState {
    std::int32_t branchHeight = 0;  // computed on demand
    double size = 0.0;              // sphere radius and unit of link lengths
    // The diffuse colour comes from the element; until then it is black with alpha 1.
    D3DMATERIAL8 material = {
        {0.0f, 0.0f, 0.0f, 1.0f},
        {76.0f / 255.0f, 76.0f / 255.0f, 76.0f / 255.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        100.0f,
    };
    CalVector localOffset;        // link from the parent, in the parent's frame
    CalQuaternion localRotation;  // frame relative to the parent's
    CalQuaternion baseRotation;   // placement's rotation, restored by the optimiser
    CalVector worldPosition;
    CalQuaternion worldRotation;
    RECT screenRect = {0, 0, 0, 0};
    std::int32_t atomFlags = NodeFlag::Initial;
    std::int32_t linkFlags = NodeFlag::Initial;  // for the link to the parent
    float screenPoints[8] = {};                  // four projected (x, y) points
    std::int32_t hoverPart = 0;                  // 0 nothing, 1 the atom, 2 its link
    RingRole ringRole = RingRole::None;
    std::uint8_t fixed = 0;                      // link turned by hand: the optimiser keeps it
    std::int32_t linkQuad[8] = {};               // pick quadrilateral of the link, pixels
    // 0 so that a fresh root, which is never renumbered on creation, already has its index.
    std::int32_t index = 0;
};
