#include "engine/ResourceLibrary.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Opened before it is looked at, so what is checked is what is read: O_NONBLOCK keeps a
    // FIFO from stalling the open, and only a regular file, read up to its size, is served.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > off_t(INT_MAX)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return nullptr;
    }
    const int length = int(info.st_size);
    auto stream = std::make_unique<ResourceStream>(file, length);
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
