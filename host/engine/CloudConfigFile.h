// Reader of the cloud configurations (".cfg"): a small text file naming the mesh to load.
//
//     # pi lobe, drawn beside the link
//     mesh = cloud.x
//
// One "key = value" a line; blank lines and lines starting with '#' or "//" are skipped, other
// keys are ignored. "mesh" names a ".x" file relative to the configuration's own folder.
#pragma once
#include <string>
#include <string_view>

#include "engine/XMeshFile.h"

namespace vireo {

class CloudConfigFile {
public:
    static constexpr std::uintmax_t MaxFileBytes = 64u << 10;

    // Reads the configuration at `path`, then its mesh. On failure error() says why.
    bool load(const std::string& path);
    // The same from text, resolving the mesh name against `folder`.
    bool parse(std::string_view text, const std::string& folder);

    // The mesh file as resolved, set once the configuration itself has been read.
    const std::string& meshPath() const { return meshPath_; }
    const XMeshFile& mesh() const { return mesh_; }
    const std::string& error() const { return error_; }

private:
    std::string meshPath_;
    XMeshFile mesh_;
    std::string error_;
};

}  // namespace vireo
