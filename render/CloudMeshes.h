// The nine cloud meshes of the scene and each atom's copies of the one or two that suit
// the orbital blocks of its link.
#pragma once
#include <cstdint>

#include "d3d8/d3d8.h"
#include "render/CloudVertex.h"

class AtomNode;
class MoleculeScene;
struct MeshBuffers;

// The entry numbers of the scene's cloud meshes an atom's copies are made from, -1 for
// none, and the kind they are noted as.
struct CloudChoice {
    int tag = 0;
    int own = -1;
    int parentSide = -1;
};

// Loads the nine scene meshes from the folder base (16-bit text, ending with a separator)
// into the scene's resources. An entry whose file is missing or holds no vertices stays
// empty; nothing is reported.
void LoadCloudMeshes(MoleculeScene* scene, const char16_t* base);

// Notes the atom's copies for its pair of orbital blocks and the scene's cross-clouds
// setting, and drops those it holds or is owed for another choice. Nothing for an atom
// without a parent or without a scene.
void SelectCloudMeshes(AtomNode* atom);

// Makes the copies SelectCloudMeshes noted for the atom, in the colours given to them since.
// Nothing when none are owed.
void MakeOwedClouds(AtomNode* atom, IDirect3DDevice8* device);

// Gives target the capacity, vertices and indices of source.
void CopyMesh(MeshBuffers* target, const MeshBuffers* source, IDirect3DDevice8* device);

// "crossclouds" (1) and "nocrossclouds" (0): remakes and recolours every atom's copies.
void SetCrossClouds(MoleculeScene* scene, int value);

CloudChoice ChooseCloudMeshes(int ownBlock, int parentBlock, int crossClouds);
