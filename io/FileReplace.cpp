#include "io/FileReplace.h"

#include <cerrno>
#include <cstdio>

namespace {

// Exclusive creation ("x") never reuses a name another writer holds; the count bounds the
// search when a folder is full of leftovers.
constexpr int NameAttempts = 100;

std::FILE* createBeside(const std::string& path, std::string& tempPath) {
    for (int i = 0; i < NameAttempts; ++i) {
        tempPath = path + ".tmp" + std::to_string(i);
        errno = 0;
        if (std::FILE* file = std::fopen(tempPath.c_str(), "wbx")) return file;
        if (errno != EEXIST) break;
    }
    return nullptr;
}

}  // namespace

bool replaceFile(const std::string& path, const void* bytes, std::size_t size) {
    if (path.empty()) return false;
    std::string tempPath;
    std::FILE* file = createBeside(path, tempPath);
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (written && std::rename(tempPath.c_str(), path.c_str()) == 0) return true;
    std::remove(tempPath.c_str());
    return false;
}
