// The sphere mesh of an atom.
#pragma once

#include "d3d8/d3d8.h"

class AtomNode;

// Replaces the atom's sphere by a new one of the atom's size (36 slices, 36 stacks). The
// atom keeps no sphere when the device cannot make one (no device, for instance).
void CreateAtomSphere(IDirect3DDevice8* device, AtomNode* atom);
