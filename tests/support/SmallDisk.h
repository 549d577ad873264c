// A file system that fills up, for tests: a tmpfs of a few pages mounted over a folder in a
// child process with a mount namespace of its own (and, without root, a user namespace as
// well), so nothing outside the child sees it. The mount vanishes with the child.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace smalldisk {

enum class Run { Passed, Failed, Unavailable };

inline bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A namespace where this process may mount: as root a mount namespace is enough; otherwise
// a user namespace maps this user to its root.
inline bool privateMounts() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Fills the file system under folder: a file "filler" takes every byte that is left.
inline bool fill(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Byte by byte for what a page leaves.
    while (::write(fd, block, 1) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// Runs check(folder) in a child where folder is a fresh tmpfs of the given size; the check
// fills it when it is ready (fill above). Unavailable where no namespace can be made.
inline Run withSmallDisk(const std::filesystem::path& folder, std::size_t bytes,
                         const std::function<bool(const std::filesystem::path&)>& check) {
    constexpr int Unavailable = 77;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return Run::Unavailable;
    if (child == 0) {
        const std::string options = "size=" + std::to_string(bytes);
        if (!privateMounts() || ::mount("none", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(Unavailable);
        const bool passed = check(folder);
        std::fflush(nullptr);
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return Run::Failed;
    if (WEXITSTATUS(status) == Unavailable) return Run::Unavailable;
    return WEXITSTATUS(status) == 0 ? Run::Passed : Run::Failed;
}

}  // namespace smalldisk
