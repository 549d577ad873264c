// The molecule and everything the plug-in keeps about showing and editing it. One per
// plug-in object.
#pragma once
#include <cstdint>
#include <vector>

#include "d3d8/d3dx8math.h"
#include "maths/CalVector.h"
#include "model/FitFlags.h"
#include "model/LabelBits.h"
#include "model/LengthUnits.h"
#include "model/SceneModes.h"
#include "model/ViewStyles.h"

class SceneGraphics;
class AtomNode;
struct EditSettings;
class EventLog;
class SceneHost;
class PointerTracker;

class MoleculeScene {
public:
    // Holds no device object: what it is drawn with belongs to the drawing side (graphics).
    explicit MoleculeScene(PointerTracker* pointer);
    MoleculeScene(const MoleculeScene&) = delete;
    MoleculeScene& operator=(const MoleculeScene&) = delete;
    virtual ~MoleculeScene();

    ID3DXMatrixStack* transformStack = nullptr;
    AtomNode* pivot = nullptr;  // not owned
    std::int32_t passNumber = 0;
    AtomNode* root = nullptr;     // owned; null when the molecule is empty
    AtomNode* hovered = nullptr;  // not owned
    PointerTracker* pointer = nullptr;  // not owned
    EditSettings* settings = nullptr;   // the pointer tracker's; not owned
    std::uint8_t loading = 0;
    std::uint8_t frozen = 0;
    // Identity until the render pass stores the first one.
    D3DXMATRIX lastSceneTransform;
    std::int32_t editMode = EditMode::Add;
    D3DXMATRIX savedRotation;
    D3DXMATRIX currentRotation;
    std::int32_t viewStyle = ViewStyle::BallsAndSticks;
    std::int32_t manipulationMode = ManipulationMode::Rotate;
    std::int32_t crossClouds = 0;
    double accumulatedScale = 1.0;
    double scaleStep = 1.0;
    double effectiveScale = 1.0;
    CalVector pan{0.0f, 0.0f, 50.0f};
    CalVector panDrag;
    float zoom = 1.0f;
    std::int32_t fitFlags = FitFlag::Initial;
    std::int32_t textColour = 0;  // ARGB
    std::int32_t labelFlags = LabelBit::Initial;
    std::int32_t selectedCount = 0;
    SceneHost* host = nullptr;  // not owned; null for a scene no plug-in object holds
    // Not owned, and it outlives the scene; without it atoms get no cloud copies and the
    // scene is not drawn.
    SceneGraphics* graphics = nullptr;
    CalVector centreOffset;
    EventLog* eventLog = nullptr;  // when set, events are kept there instead of sent; not owned
    // 0: edits leave the camera and the centre of the view where they are; "fit" still fits.
    std::uint8_t autoFit = 1;
    std::uint8_t centreHeld = 0;  // with autoFit 0, the centre is kept once a molecule is shown
    std::int32_t lengthUnit = LengthUnit::Initial;
    std::int32_t chargeLabels = ChargeLabels::Partial;
    // Formal charges by node index, filled before a frame that draws them.
    std::vector<std::int32_t> formalCharges;
    // "dragdraft": while the pointer drags, spheres and links are drawn coarser.
    std::uint8_t dragDrafts = 0;
};
