// The frame: screen rectangles, hover, camera fit, the draw items far to near, one pass
// (or four for the cloud styles), then labels and effect arrows.
#pragma once
#include <vector>

#include "d3d8/d3dx8.h"
#include "render/DrawItem.h"

class AtomNode;
class MoleculeScene;

// Draws nothing and touches no state without a camera, a root or the scene's resources.
void RenderScene(MoleculeScene* scene, IDirect3DDevice8* device);

// Appends one item per atom of the subtree, children before their parent. On entry the
// stack top is the parent's world matrix (the scene transform for the root).
void CollectDrawItems(AtomNode* atom, ID3DXMatrixStack* stack, std::vector<DrawItem>& items);

// Far to near from the point the view matrix gives; equal distances keep their order.
void SortDrawItems(IDirect3DDevice8* device, std::vector<DrawItem>& items);

// Moves the highlight to what lies under the pointer (unless frozen), then runs the
// requested camera fit.
void UpdateHover(MoleculeScene* scene, IDirect3DDevice8* device);
