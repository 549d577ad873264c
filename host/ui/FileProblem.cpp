#include "ui/FileProblem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>

namespace orvex::ui {
namespace {

std::string bytesText(std::uint64_t n) {
    if (n >= 1024 * 1024) return std::to_string((n + 512 * 1024) / (1024 * 1024)) + " MB";
    if (n >= 1024) return std::to_string((n + 512) / 1024) + " kB";
    return std::to_string(n) + " bytes";
}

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
    struct stat folder {};
    const std::string dir = folderOf(path);
    if (::stat(dir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return std::string("its folder does not exist");
    if (::access(dir.c_str(), W_OK) != 0) return std::string("no permission");
    return std::nullopt;
}

std::optional<std::string> replaceFile(const std::string& path, const void* bytes, std::size_t size) {
    // Lower case, as the reason follows a colon in a sentence.
    auto reason = [](int error) {
        std::string text = std::strerror(error);
        if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".part" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // Exclusive: whatever already has that name is left alone.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return reason(errno);
    }
    if (fd < 0) return std::string("no temporary name is free beside it");
    const auto* at = static_cast<const char*>(bytes);
    std::size_t left = size;
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return reason(error);
    }
    return std::nullopt;
}

std::string fileSentence(const std::string& doing, const std::string& path, const std::string& reason) {
    return "Cannot " + doing + " " + path + ": " + reason + ".";
}

}  // namespace orvex::ui
