// A pair of host vertex buffers in two formats with a 16-bit index array: the unit
// cylinder, an atom's wire lines and the cloud meshes.
#pragma once
#include <cstdint>

#include "d3d8/d3d8.h"

struct MeshBuffers {
    int bufferA = -1;
    int bufferB = -1;
    unsigned capacity = 0;
    int formatA = 0;
    int formatB = 0;
    std::uint16_t* indices = nullptr;
    unsigned indexCount = 0;

    MeshBuffers() = default;
    MeshBuffers(int a, int b) : formatA(a), formatB(b) {}
    MeshBuffers(const MeshBuffers&) = delete;
    MeshBuffers& operator=(const MeshBuffers&) = delete;
    ~MeshBuffers() { free(); }

    // Releases both host buffers and the index array.
    void free();
    void EnsureCapacity(IDirect3DDevice8* device, unsigned vertexCount, unsigned indexCount);

private:
    void releaseBuffers();
};
