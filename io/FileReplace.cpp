#include "io/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Exclusive creation ("x") never reuses a name another writer holds; the count bounds the
// search when a folder is full of leftovers.
constexpr int NameAttempts = 100;

constexpr fs::perms AnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

std::FILE* createBeside(const fs::path& path, std::string& tempPath) {
    for (int i = 0; i < NameAttempts; ++i) {
        tempPath = path.string() + ".tmp" + std::to_string(i);
        errno = 0;
        if (std::FILE* file = std::fopen(tempPath.c_str(), "wbx")) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

// Where a save to path writes: path itself, or the file a symbolic link at path names.
// False when that is not a regular file or no one may write it.
bool resolveReplaceTarget(const std::string& path, std::string& target, bool& exists, fs::perms& permissions) {
    if (path.empty()) return false;
    std::error_code error;
    fs::path resolved(path);
    const fs::file_status own = fs::symlink_status(resolved, error);
    if (error && own.type() != fs::file_type::not_found) return false;
    if (own.type() == fs::file_type::symlink) {
        // The file the link names is written, never the link; a dangling link names nothing.
        resolved = fs::canonical(resolved, error);
        if (error) return false;
    }
    const fs::file_status status = fs::status(resolved, error);
    exists = status.type() != fs::file_type::not_found;
    if (exists && (error || status.type() != fs::file_type::regular)) return false;
    // Permission bits, not access(): run as root every file is writable, so a file nobody
    // may write is what "read-only" means here.
    if (exists && (status.permissions() & AnyWrite) == fs::perms::none) return false;
    permissions = status.permissions();
    target = resolved.string();
    return true;
}

}  // namespace

bool replaceFile(const std::string& path, const void* bytes, std::size_t size) {
    std::string target;
    bool exists = false;
    fs::perms permissions = fs::perms::none;
    if (!resolveReplaceTarget(path, target, exists, permissions)) return false;
    std::string tempPath;
    std::FILE* file = createBeside(target, tempPath);
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written && exists) {
        std::error_code error;
        fs::permissions(tempPath, permissions & fs::perms::mask, fs::perm_options::replace, error);
        written = !error;
    }
    if (written && std::rename(tempPath.c_str(), target.c_str()) == 0) return true;
    std::remove(tempPath.c_str());
    return false;
}
