/*
 * Replaces a file by writing the new bytes to a temporary file in the same folder and renaming it
 * over the target, so the old content stays until the new is complete. A save first follows a
 * symbolic link to its real file, then removes temporaries left by processes that have ended, then
 * writes, flushes and renames, and last flushes the folder. The temporary's name carries the
 * process id, which is how a later save tells an abandoned file from one still being written.
 */
#include "gl/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vireo {

namespace {

constexpr char Marker[] = ".orvex-save-";
constexpr int NameAttempts = 1000;
// Shared by all threads of the process, so two saves at once take different numbers.
std::atomic<unsigned long long> nextName{0};

std::string reasonOf(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "no space left on the device";
        case EACCES:
        case EPERM: return "no permission";
        case ENOENT: return "not found: the folder does not exist";
        case EFBIG: return "too large for the file size limit of this process";
        case EROFS: return "no permission: the file system is read-only";
        default: return std::strerror(error);
    }
}

// The file a write to path lands in: path, or what a symbolic link there names.
bool resolveTarget(const std::string& path, std::string& target, struct stat& existing, bool& exists,
                   std::string& why) {
    // A path that does not exist yet is a success with exists false, and existing is then left
    // unfilled.
    target = path;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) {
        exists = false;
        if (errno == ENOENT) return true;
        why = reasonOf(errno);
        return false;
    }
    // Renaming over a link would replace the link itself, so the target becomes the file behind
    // it. A link that leads nowhere is refused.
    if (S_ISLNK(own.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved) {
            why = "not found: the link names nothing";
            return false;
        }
        target = resolved.get();
        if (::stat(target.c_str(), &own) != 0) {
            why = reasonOf(errno);
            return false;
        }
    }
    if (!S_ISREG(own.st_mode)) {
        why = "not a regular file";
        return false;
    }
    existing = own;
    exists = true;
    return true;
}

std::string folderOf(const std::string& path) {
    // "a.txt" gives ".", "/a.txt" gives "/", and "/d/a.txt" gives "/d".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// "BASE.orvex-save-", a long BASE cut as the plug-in cuts it: the new file's name fits in
// 255 bytes wherever the target's does.
std::string leftoverHead(const std::string& base) {
    // Room is 255 - 12 - 10 - 1 - 20 = 212 bytes of BASE, leaving space for the marker, a 10-digit
    // process id, the dash and a 20-digit counter.
    constexpr std::size_t MaxName = 255, Room = MaxName - (sizeof Marker - 1) - 10 - 1 - 20;
    return base.substr(0, Room) + Marker;
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id in "BASE.orvex-save-PID-N"; 0 for any other name.
pid_t leftoverProcess(const char* name, const std::string& base) {
    const std::string head = leftoverHead(base);
    if (std::strncmp(name, head.c_str(), head.size()) != 0) return 0;
    const char* at = name + head.size();
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(at, &end, 10);
    // strtol would skip blanks and take a sign, so the first character must be a digit. "123-7"
    // after the head gives 123, while "+123-7", "123" and "123-" give 0.
    if (errno != 0 || end == at || *end != '-' || !(*at >= '0' && *at <= '9') || pid <= 0 || pid > 0x7fffffff) return 0;
    const char* count = end + 1;
    if (*count == '\0') return 0;
    for (const char* c = count; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    return static_cast<pid_t>(pid);
}

bool writeAll(int fd, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, and the caller turns errno into the message.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::size_t removeSaveLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    // Files of this process are skipped, since another thread may be writing one now.
    const pid_t self = ::getpid();
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = leftoverProcess(entry->d_name, base);
        if (pid == 0 || pid == self) continue;
        // Only a regular file of this user, of a process that is gone: never a link.
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        // Signal 0 sends nothing and just asks whether the process exists; EPERM means it does,
        // under another user.
        if (::kill(pid, 0) == 0 || errno == EPERM) continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool replaceFile(const std::string& path, const void* bytes, std::size_t size, std::string* why) {
    std::string scratch;
    if (why == nullptr) why = &scratch;
    std::string target;
    struct stat existing {};
    bool exists = false;
    if (path.empty()) {
        *why = "no path";
        return false;
    }
    if (!resolveTarget(path, target, existing, exists, *why)) return false;
    removeSaveLeftovers(target);
    // The temporary sits beside the target because rename cannot cross file systems.
    const std::string head = target.substr(0, target.size() - baseOf(target).size()) + leftoverHead(baseOf(target)) +
                             std::to_string(::getpid()) + "-";
    std::string tempPath;
    int fd = -1;
    for (int i = 0; i < NameAttempts && fd < 0; ++i) {
        tempPath = head + std::to_string(nextName++);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // A name already taken moves on to the next number; any other error would repeat, so it
        // ends the search.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *why = reasonOf(errno);
        return false;
    }
    // The mode is set explicitly because the umask cuts the one given to open; a new file keeps
    // the cut mode. The flush comes before the rename, so that after a crash the target's name
    // does not stand for unwritten data.
    bool ok = writeAll(fd, bytes, size) && (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    // Saved now, since the close and unlink below may overwrite errno.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        *why = reasonOf(error);
        return false;
    }
    // The new name on the disk too; some file systems flush no folder.
    const int dirFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The rename is already done here, so a failure returns false with the new content in place.
    // EINVAL is let through as the answer of a file system that cannot flush a folder.
    if (dirFd < 0 || (::fsync(dirFd) != 0 && errno != EINVAL)) {
        *why = reasonOf(errno);
        ok = false;
    }
    if (dirFd >= 0) ::close(dirFd);
    return ok;
}

}  // namespace vireo
