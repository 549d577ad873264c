// What crashed saves leave beside a target, and the look-alikes a save must never touch:
// shared by the tests of the plug-in's and the host's writers, which name theirs alike.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace leftovers {

namespace fs = std::filesystem;

// Process ids no process can have: above the system's largest.
inline long deadProcess(int i) {
    long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max + 1 + i;
}

inline std::string leftoverName(const std::string& base, long pid, long count) {
    return base + ".orvex-save-" + std::to_string(pid) + "-" + std::to_string(count);
}

// count leftovers of processes that are gone, beside folder/base; returns the names of the
// look-alikes planted with them, which are not a crashed save's own and must stay.
inline std::set<std::string> plant(const fs::path& folder, const std::string& base, int count) {
    for (int i = 0; i < count; ++i) std::ofstream(folder / leftoverName(base, deadProcess(i % 97), i)) << "half a save";
    const long dead = deadProcess(0);
    std::set<std::string> kept = {
        leftoverName(base, ::getppid(), 1),      // its process still runs
        leftoverName(base, ::getpid(), 900001),  // this process's own: a save may be running
        leftoverName("other-" + base, dead, 1),  // another target's
        base + ".orvex-save-" + std::to_string(dead) + "-1x",
        base + ".orvex-save--1",
        base + ".orvex-save-" + std::to_string(dead) + "-",
        base + ".orvex-save-" + std::to_string(dead),
        std::string("x").append(leftoverName(base, dead, 2)),
    };
    // Names of the former scheme: no process id proves them ours.
    for (int i = 0; i < 100; ++i) kept.insert(base + ".tmp" + std::to_string(i));
    for (const std::string& name : kept) std::ofstream(folder / name) << "not a crashed save's";
    // A link and a folder under a leftover's name: never followed, never removed.
    const std::string link = leftoverName(base, dead, 900002), sub = leftoverName(base, dead, 900003);
    std::ofstream(folder / "linked") << "named by a link";
    fs::create_symlink(folder / "linked", folder / link);
    fs::create_directory(folder / sub);
    kept.insert({link, sub, "linked"});
    return kept;
}

inline std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> all;
    for (const auto& entry : fs::directory_iterator(folder)) all.insert(entry.path().filename().string());
    return all;
}

}  // namespace leftovers
