#include "io/FileReplace.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "win32/FileCalls.h"

namespace fs = std::filesystem;

namespace {

// Exclusive creation never takes a name another save holds; the count (beside the process
// id) moves on past a name a process of the same id left, so names never run out.
constexpr int NameAttempts = 1000;
std::atomic<unsigned long long> nextName{0};

constexpr fs::perms AnyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool allDigits(const std::string& text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "BASE.orvex-save-": a long BASE is cut so that the new file's name, with the process id
// and the count, still fits in a name of 255 bytes wherever the target's fits.
std::string leftoverHead(const std::string& base) {
    constexpr std::size_t MaxName = 255, Room = MaxName - (sizeof ReplaceMarker - 1) - 10 - 1 - 20;
    return base.substr(0, Room) + ReplaceMarker;
}

// The process id in a name "BASE.orvex-save-PID-N" of this target; 0 for any other name.
DWORD leftoverProcess(const std::string& name, const std::string& base) {
    const std::string head = leftoverHead(base);
    if (name.size() <= head.size() || name.compare(0, head.size(), head) != 0) return 0;
    const std::string rest = name.substr(head.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string::npos) return 0;
    const std::string pid = rest.substr(0, dash);
    if (!allDigits(pid) || !allDigits(rest.substr(dash + 1)) || pid.size() > 10) return 0;
    const unsigned long long value = std::stoull(pid);
    return value == 0 || value > 0x7fffffff ? 0 : static_cast<DWORD>(value);
}

bool processRuns(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return false;
    CloseHandle(process);
    return true;
}

HANDLE createBeside(const std::string& target, std::string& tempPath) {
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string head =
        target.substr(0, start) + leftoverHead(target.substr(start)) + std::to_string(GetCurrentProcessId()) + "-";
    for (int i = 0; i < NameAttempts; ++i) {
        tempPath = head + std::to_string(nextName++);
        HANDLE file = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, at, chunk, &written, nullptr) || written != chunk) return false;
        at += chunk;
        size -= chunk;
    }
    return true;
}

// Where a save to path writes: path itself, or the file a symbolic link at path names.
bool resolveReplaceTarget(const std::string& path, std::string& target, bool& exists, fs::perms& permissions,
                          FileProblem& problem) {
    problem = FileProblem::NotFound;
    if (path.empty()) return false;
    std::error_code error;
    fs::path resolved(path);
    const fs::file_status own = fs::symlink_status(resolved, error);
    if (error && own.type() != fs::file_type::not_found) {
        problem = error == std::errc::permission_denied ? FileProblem::NoPermission : FileProblem::Unwritable;
        return false;
    }
    if (own.type() == fs::file_type::symlink) {
        // The file the link names is written, never the link; a dangling link names nothing.
        resolved = fs::canonical(resolved, error);
        if (error) {
            problem = FileProblem::LinkNamesNothing;
            return false;
        }
    }
    const fs::file_status status = fs::status(resolved, error);
    exists = status.type() != fs::file_type::not_found;
    if (exists && (error || status.type() != fs::file_type::regular)) {
        problem = error ? FileProblem::Unwritable : FileProblem::NotRegularFile;
        return false;
    }
    // Permission bits, not access(): run as root every file is writable, so a file nobody
    // may write is what "read-only" means here.
    if (exists && (status.permissions() & AnyWrite) == fs::perms::none) {
        problem = FileProblem::NoPermission;
        return false;
    }
    permissions = status.permissions();
    target = resolved.string();
    return true;
}

}  // namespace

std::size_t removeSaveLeftovers(const std::string& target) {
    const fs::path path(target);
    const std::string base = path.filename().string();
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const DWORD self = GetCurrentProcessId();
    std::size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const DWORD pid = leftoverProcess(it->path().filename().string(), base);
        // Only a regular file of a process that is gone: never a link, never one of a save
        // still running (this process's own included).
        if (pid == 0 || pid == self || !it->is_regular_file(error) || it->is_symlink(error) || processRuns(pid))
            continue;
        if (DeleteFileA(it->path().c_str())) ++removed;
    }
    return removed;
}

bool replaceFile(const std::string& path, const void* bytes, std::size_t size, FileProblem* problem) {
    FileProblem scratch = FileProblem::Unwritable;
    if (problem == nullptr) problem = &scratch;
    std::string target;
    bool exists = false;
    fs::perms permissions = fs::perms::none;
    if (!resolveReplaceTarget(path, target, exists, permissions, *problem)) return false;
    removeSaveLeftovers(target);
    std::string tempPath;
    HANDLE file = createBeside(target, tempPath);
    if (file == INVALID_HANDLE_VALUE) {
        *problem = writeProblem(GetLastError());
        return false;
    }
    bool ok = writeAll(file, bytes, size);
    DWORD failure = ok ? 0 : GetLastError();
    if (ok && exists) {
        std::error_code error;
        fs::permissions(tempPath, permissions & fs::perms::mask, fs::perm_options::replace, error);
        ok = !error;
        failure = ERROR_ACCESS_DENIED;
    }
    // On the disk before the rename: a power loss after it finds the whole new file.
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        failure = GetLastError();
    }
    if (!CloseHandle(file) && ok) {
        ok = false;
        failure = GetLastError();
    }
    if (ok && MoveFileExA(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (ok) failure = GetLastError();
    DeleteFileA(tempPath.c_str());
    *problem = writeProblem(failure);
    return false;
}
