// Vertex buffers kept in host memory, addressed by int handles.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "d3d8/d3d8types.h"
#include "engine/VireoApi.h"

namespace vireo {

struct VIREO_API VertexBuffer {
    DWORD fvf = 0;
    UINT stride = 0;
    UINT vertexCount = 0;
    int kind = 0;
    int locks = 0;
    std::vector<std::uint8_t> data;
    // The stamp of data on stampDevice; 0 once the buffer is locked for writing.
    std::uint64_t stamp = 0;
    const void* stampDevice = nullptr;
};

class VIREO_API VertexBuffers {
public:
    static constexpr int kNone = -1;
    // Larger requests are refused: the plug-in's meshes are far smaller.
    static constexpr UINT kMaxVertices = 1u << 20;

    VertexBuffers();
    ~VertexBuffers();

    // Handles count up from 1 and are never reused, so a stale handle finds nothing.
    int create(UINT vertexCount, DWORD fvf, int kind);
    void release(int handle);
    // Null for a handle that names no buffer.
    VertexBuffer* find(int handle);
    std::size_t count() const { return buffers_.size(); }
    void clear();

private:
    std::map<int, VertexBuffer> buffers_;
    int next_ = 1;
};

}  // namespace vireo
