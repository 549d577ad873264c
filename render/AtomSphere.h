// The sphere mesh of an atom.
#pragma once

#include <cstddef>

#include "d3d8/d3d8.h"

class AtomNode;
class ID3DXMesh;

// Replaces the atom's sphere by one of the atom's size (36 slices, 36 stacks), kept with
// the atom's meshes in the scene's resources. The atom keeps no sphere when the device
// cannot make one (no device, for instance) or its scene has no resources.
// Atoms of one size on one device share one mesh: each atom holds a handle of its own,
// and the mesh goes with the last handle.
void CreateAtomSphere(IDirect3DDevice8* device, AtomNode* atom);

// The atom's sphere, made first when it has none or one of another size; null when none
// can be made.
ID3DXMesh* AtomSphere(IDirect3DDevice8* device, AtomNode* atom);

// The coarser sphere of the atom's size that drag frames draw (16 slices, 12 stacks), made
// on first use and kept until the atom's sphere is replaced; null without a device.
ID3DXMesh* DraftSphere(IDirect3DDevice8* device, AtomNode* atom);

// How many distinct sphere meshes the atoms hold now.
std::size_t sharedSphereCount();
