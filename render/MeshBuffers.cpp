/*
 * Creates, grows and releases a pair of host vertex buffers that share one capacity, together with
 * their zero-filled index array.
 */
#include "render/MeshBuffers.h"

#include "vireo/Vireo.h"

void MeshBuffers::releaseBuffers() {
    if (irenderer* renderer = get_irenderer()) {
        if (bufferA != -1) renderer->release_buffer(bufferA);
        if (bufferB != -1) renderer->release_buffer(bufferB);
    }
    // With -1 stored, a second call, such as free() followed by the destructor, releases nothing
    // twice.
    bufferA = -1;
    bufferB = -1;
}

void MeshBuffers::free() {
    releaseBuffers();
    delete[] indices;
    indices = nullptr;
    indexCount = 0;
    capacity = 0;
}

void MeshBuffers::EnsureCapacity(IDirect3DDevice8*, unsigned vertexCount, unsigned wantedIndices) {
    if (capacity >= vertexCount) return;
    // Growing drops the old vertices, so they must be written again.
    releaseBuffers();
    if (capacity == 0) {
        capacity = vertexCount;
    } else {
        while (capacity < vertexCount) capacity += 200;
    }
    if (indexCount < wantedIndices) {
        delete[] indices;
        indices = new std::uint16_t[wantedIndices]();
        indexCount = wantedIndices;
    }
    if (irenderer* renderer = get_irenderer()) {
        bufferA = renderer->create_buffer(capacity, static_cast<DWORD>(formatA), 0, 1);
        bufferB = renderer->create_buffer(capacity, static_cast<DWORD>(formatB), 0, 1);
    }
}
