/*
 * Checks a path with stat and access and gives the first obstacle as a short phrase, or nothing
 * when there is none. fileSentence can then set that phrase into a full sentence. The answer
 * describes the moment of the check, so the later open can still fail and needs its own error
 * handling.
 */
#include "ui/FileProblem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvex::ui {
namespace {

// Rounds to the nearest unit by adding half of it before dividing: 1536 bytes give (1536 + 512) /
// 1024 = 2 kB.
std::string bytesText(std::uint64_t n) {
    if (n >= 1024 * 1024) return std::to_string((n + 512 * 1024) / (1024 * 1024)) + " MB";
    if (n >= 1024) return std::to_string((n + 512) / 1024) + " kB";
    return std::to_string(n) + " bytes";
}

// "/a/b.mol" gives "/a", "/b.mol" gives "/" and a bare "b.mol" gives ".", so the result is never
// empty and can go straight to stat.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::optional<std::string> readProblem(const std::string& path, std::uint64_t maxBytes) {
    struct stat info {};
    // stat, not open: opening a FIFO for reading waits for a writer.
    if (::stat(path.c_str(), &info) != 0) return errno == EACCES ? "no permission" : "not found";
    if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
    if (::access(path.c_str(), R_OK) != 0) return std::string("no permission");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // A file of exactly maxBytes passes.
    if (size > maxBytes) return "too large (" + bytesText(size) + "; at most " + bytesText(maxBytes) + ")";
    return std::nullopt;
}

std::optional<std::string> writeProblem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
        // The bits decide, so a file nobody may write is refused to root as well.
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
            return std::string("no permission");
        return std::nullopt;
    }
    // stat found nothing at the path, so what counts now is whether its folder can take a new
    // entry.
    struct stat folder {};
    const std::string dir = folderOf(path);
    if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::string("its folder does not exist");
    if (::access(dir.c_str(), W_OK) != 0) return std::string("no permission");
    return std::nullopt;
}

std::string fileSentence(const std::string& doing, const std::string& path, const std::string& reason) {
    return "Cannot " + doing + " " + path + ": " + reason + ".";
}

}  // namespace orvex::ui
