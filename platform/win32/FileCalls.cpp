/*
 * Maps a handful of Windows file and process calls onto POSIX ones. A file handle is the
 * descriptor plus one, while null, INVALID_HANDLE_VALUE and the process marker -2 stay outside
 * that range, so no table of open files is needed. The file calls hand a failing errno to fail,
 * which stores the Windows code that GetLastError returns.
 */
#include "win32/FileCalls.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// One value per thread, so a failure in one thread can't overwrite the code another is about to
// read. A successful call doesn't clear it, so it means something only right after a failure.
thread_local DWORD lastError = 0;

// Returns FALSE so that a caller can record the error and leave in one statement. An errno without
// a case of its own becomes ERROR_GEN_FAILURE.
BOOL fail(int error) {
    switch (error) {
        case ENOENT: lastError = ERROR_PATH_NOT_FOUND; break;
        case EACCES:
        case EPERM: lastError = ERROR_ACCESS_DENIED; break;
        case EROFS: lastError = ERROR_WRITE_PROTECT; break;
        case EEXIST: lastError = ERROR_FILE_EXISTS; break;
        case ENOSPC:
        case EDQUOT: lastError = ERROR_DISK_FULL; break;
        case EFBIG: lastError = ERROR_FILE_TOO_LARGE; break;
        case ENAMETOOLONG: lastError = ERROR_FILENAME_EXCED_RANGE; break;
        case EINVAL:
        case EBADF: lastError = ERROR_INVALID_PARAMETER; break;
        default: lastError = ERROR_GEN_FAILURE; break;
    }
    return FALSE;
}

int descriptor(HANDLE file) { return static_cast<int>(reinterpret_cast<std::intptr_t>(file)) - 1; }

// The folder a move lands in, flushed so that the new name survives a power loss.
bool flushFolderOf(const char* path) {
    const std::string name(path);
    const std::size_t slash = name.rfind('/');
    // "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".", the working folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems flush no folder
    // close may change errno, and MoveFileExA reads it after this function returns, so the value
    // from fsync is kept across the close.
    const int error = errno;
    ::close(fd);
    errno = error;
    return flushed;
}

}  // namespace

HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    if (name == nullptr || access != GENERIC_WRITE || disposition != CREATE_NEW) {
        fail(EINVAL);
        return INVALID_HANDLE_VALUE;
    }
    // O_EXCL makes an existing name fail with EEXIST, so a file already there is never opened or
    // cut short.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail(errno);
        return INVALID_HANDLE_VALUE;
    }
    // Descriptor 0 must not read as a null handle.
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 1);
}

BOOL WriteFile(HANDLE file, const void* bytes, DWORD size, DWORD* written, void*) {
    if (written) *written = 0;
    const auto* at = static_cast<const char*>(bytes);
    DWORD done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop goes on from the first unwritten
        // byte. An interrupted call is repeated and isn't counted as a failure.
        const ssize_t n = ::write(descriptor(file), at + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (written) *written = done;
            return fail(errno);
        }
        // Zero bytes without an error would keep the loop running forever; it ends as a full disk
        // instead.
        if (n == 0) {
            if (written) *written = done;
            return fail(ENOSPC);
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) { return ::fsync(descriptor(file)) == 0 ? TRUE : fail(errno); }

BOOL CloseHandle(HANDLE object) {
    if (object == nullptr || object == INVALID_HANDLE_VALUE) return fail(EBADF);
    if (reinterpret_cast<std::intptr_t>(object) < 0) return TRUE;  // a process: nothing is held
    return ::close(descriptor(object)) == 0 ? TRUE : fail(errno);
}

BOOL DeleteFileA(const char* name) { return ::unlink(name) == 0 ? TRUE : fail(errno); }

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0) return fail(EINVAL);
    if (::rename(from, to) != 0) return fail(errno);
    // The rename has already happened here, so FALSE from this line means the new name may not be
    // on the disk yet, not that the target is unchanged.
    if ((flags & MOVEFILE_WRITE_THROUGH) && !flushFolderOf(to)) return fail(errno);
    return TRUE;
}

DWORD GetLastError() { return lastError; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    if (processId == 0 || processId > 0x7fffffff) return nullptr;
    // Signal 0 delivers nothing and only tests whether the process exists. EPERM means that it
    // exists but belongs to someone else.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM) return nullptr;
    // A pseudo-handle: negative, so CloseHandle knows it holds no descriptor.
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}
