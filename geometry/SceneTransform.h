// The one matrix that places the molecule in front of the host's camera (centring, drag
// rotation, pan, zoom), the camera fit that sets zoom and pan, and the atoms' screen
// rectangles it fits to.
#pragma once
#include "d3d8/d3dx8math.h"
#include "win32/Rect.h"

class AtomNode;
class MoleculeScene;

// T(centre offset) × current rotation × T(pan.x + drag x, 0, pan.y + drag y) × S(zoom).
// Shows a drag in progress live; the first call after the drag ends folds it into the
// saved state. Also stores the centre offset.
D3DXMATRIX SceneTransform(MoleculeScene* scene);

// Assigns the fit flags; bit 4 asks for a fit at the next frame.
void RequestFit(MoleculeScene* scene, int flags);

// Fits zoom and pan to this frame's screen rectangles when a fit is requested.
void FitCamera(MoleculeScene* scene);

// The union of all atoms' screen rectangles, in pre-order.
RECT MoleculeScreenRect(MoleculeScene* scene);

// The atom's screen rectangle under the scene transform given. A ring-closing node gets a
// 2 × 2 square about the centre of its projected rectangle.
void ScreenRectUnder(AtomNode* atom, MoleculeScene* scene, const D3DXMATRIX& transform);

// Tree-walk callback; context is the MoleculeScene. The same under this frame's transform.
void UpdateScreenRect(AtomNode* atom, void* scene);
