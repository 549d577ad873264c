#include "engine/ResourceLibrary.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace vireo {

namespace fs = std::filesystem;

namespace {

bool isInside(const fs::path& path, const fs::path& root) {
    // Compare whole components: "/r/ab" is not inside "/r/a".
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // the trailing empty component of "dir/"
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

ResourceLibrary::ResourceLibrary() = default;
ResourceLibrary::~ResourceLibrary() = default;

istream_res* ResourceLibrary::open_resource(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    std::error_code error;
    fs::path path;
    if (isApproved(name)) {
        path = name;
    } else {
        const fs::path given(name);
        if (given.is_absolute() || given.has_root_name() || given.has_root_directory()) return nullptr;
        const fs::path root = fs::weakly_canonical(fs::absolute(root_, error), error);
        if (error) return nullptr;
        path = fs::weakly_canonical(root / given, error);
        if (error || !isInside(path, root)) return nullptr;
    }
    if (!fs::is_regular_file(path, error)) return nullptr;
    const std::uintmax_t length = fs::file_size(path, error);
    if (error || length > std::uintmax_t(INT_MAX)) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    auto stream = std::make_unique<ResourceStream>(file, int(length));
    istream_res* handle = stream.get();
    streams_.emplace(handle, std::move(stream));
    return handle;
}

void ResourceLibrary::close_resource(istream_res* stream) { streams_.erase(stream); }

void ResourceLibrary::reset() {
    streams_.clear();
    approved_.clear();
    root_ = ".";
}

}  // namespace vireo
