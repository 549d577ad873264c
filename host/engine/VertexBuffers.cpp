/*
 * Stores zero-filled vertex buffers in a map by handle, each sized from its format's stride; a
 * refused create returns kNone and uses up no handle.
 */
#include "engine/VertexBuffers.h"

#include <limits>

#include "engine/VertexFormat.h"

namespace vireo {

VertexBuffers::VertexBuffers() = default;
VertexBuffers::~VertexBuffers() = default;

int VertexBuffers::create(UINT vertexCount, DWORD fvf, int kind) {
    const UINT stride = fvfStride(fvf);
    if (stride == 0 || vertexCount == 0 || vertexCount > kMaxVertices) return kNone;
    // Stops before the increment below could overflow.
    if (next_ == std::numeric_limits<int>::max()) return kNone;
    const int handle = next_++;
    VertexBuffer& buffer = buffers_[handle];
    buffer.fvf = fvf;
    buffer.stride = stride;
    buffer.vertexCount = vertexCount;
    buffer.kind = kind;
    buffer.data.assign(std::size_t(vertexCount) * stride, 0);
    return handle;
}

void VertexBuffers::release(int handle) { buffers_.erase(handle); }

// The pointer stays good while other handles come and go, until this one is released or clear is
// called.
VertexBuffer* VertexBuffers::find(int handle) {
    const auto it = buffers_.find(handle);
    return it != buffers_.end() ? &it->second : nullptr;
}

void VertexBuffers::clear() { buffers_.clear(); }

}  // namespace vireo
