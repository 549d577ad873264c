// A character device node for tests, made where it harms nothing: in a child process with a
// mount namespace of its own, on a tmpfs mounted over a folder of the test's own temporary
// folder. The node and the mount vanish with the child.
#pragma once
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

enum class DeviceRun { Passed, Failed, Unavailable };

// Runs check(node) in the child, where node is a character device with the numbers of the
// zero device (reads give zeros without end, writes are swallowed).
inline DeviceRun withPrivateDevice(const std::filesystem::path& folder,
                                   const std::function<bool(const std::filesystem::path&)>& check) {
    constexpr int Unavailable = 77;
    const std::filesystem::path mountPoint = folder / "dev";
    std::error_code error;
    std::filesystem::create_directory(mountPoint, error);
    const pid_t child = fork();
    if (child < 0) return DeviceRun::Unavailable;
    if (child == 0) {
        const std::filesystem::path node = mountPoint / "zero";
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mountPoint.c_str(), "tmpfs", 0, nullptr) != 0 ||
            mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            _exit(Unavailable);
        _exit(check(node) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return DeviceRun::Failed;
    if (WEXITSTATUS(status) == Unavailable) return DeviceRun::Unavailable;
    return WEXITSTATUS(status) == 0 ? DeviceRun::Passed : DeviceRun::Failed;
}
