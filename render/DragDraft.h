// Drag frames: while the pointer drags a molecule whose host asked for them ("dragdraft 1"),
// spheres and links are drawn with coarser meshes, so that turning a large molecule keeps up
// with the pointer. The first frame after the release is the full picture again.
#pragma once
#include "d3d8/d3d8.h"

class MoleculeScene;
struct MeshBuffers;

bool DrawsDraft(const MoleculeScene* scene);

// The scene's coarser link cylinder, made on first use; null when it cannot be made.
const MeshBuffers* DraftCylinder(MoleculeScene* scene, IDirect3DDevice8* device);
