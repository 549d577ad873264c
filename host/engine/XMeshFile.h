// Reader of meshes in the DirectX text format (".x"), for the objects library.
//
// Reads every Mesh of the file, at the top level or inside Frames (whose FrameTransformMatrix
// is applied), merged into one triangle list. Templates, unknown objects (MeshMaterialList,
// MeshTextureCoords, ...), references and comments ("//", "#") are skipped; commas and
// semicolons only separate values. Faces with more than three corners become fans; faces with
// fewer are dropped. Normals come from MeshNormals through its own face list (a vertex that
// meets different normals is duplicated); without MeshNormals they are the area-weighted smooth
// normals of the faces, taking cross(b - a, c - a) as the outer side like the cloud meshes.
//
// Anything malformed (truncated data, a non-number, an index out of range, more than 65535
// vertices, a MeshNormals face list that does not match the faces) is refused with a message.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vireo {

class XMeshFile {
public:
    static constexpr int VertexStride = 24;       // position then normal, 3 floats each
    static constexpr int MaxVertices = 65535;     // 16-bit indices
    static constexpr std::uintmax_t MaxFileBytes = 64u << 20;

    // On failure the mesh is empty and error() says why.
    bool load(const std::string& path);
    bool parse(std::string_view text);

    int vertexCount() const { return static_cast<int>(vertices_.size() / 6); }
    int indexCount() const { return static_cast<int>(indices_.size()); }
    // vertexCount() * 6 floats: x, y, z, nx, ny, nz; normals have unit length.
    const std::vector<float>& vertices() const { return vertices_; }
    // Triangle list.
    const std::vector<std::uint16_t>& indices() const { return indices_; }
    const std::string& error() const { return error_; }

private:
    std::vector<float> vertices_;
    std::vector<std::uint16_t> indices_;
    std::string error_;
};

}  // namespace vireo
