// The resource library: files under one root folder, and the files the host's dialogs chose.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/ResourceStream.h"
#include "engine/VireoApi.h"
#include "vireo/ResourceLibrary.h"

namespace vireo {

class VIREO_API ResourceLibrary : public ireslibrary {
public:
    ResourceLibrary();
    virtual ~ResourceLibrary();

    // A relative name that stays inside the root once symlinks are followed, or a path the
    // dialogs answered with (exactly as answered); anything else is missing.
    istream_res* open_resource(const char* name) override;
    // Frees a stream of this library; other pointers are ignored.
    void close_resource(istream_res* stream) override;

    void setRoot(const std::filesystem::path& root) { root_ = root; }
    const std::filesystem::path& root() const { return root_; }
    void approve(const std::string& path) { approved_.insert(path); }
    bool isApproved(const std::string& path) const { return approved_.count(path) != 0; }
    std::size_t openStreams() const { return streams_.size(); }
    // Closes every stream, forgets the approved paths; the root becomes the current folder.
    void reset();

private:
    std::map<istream_res*, std::unique_ptr<ResourceStream>> streams_;
    std::set<std::string> approved_;
    std::filesystem::path root_{"."};
};

}  // namespace vireo
