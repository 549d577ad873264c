// Writing a whole file so that a failure, a crash or a power loss never costs the file that
// was there before: the target is always the old or the new complete file.
#pragma once
#include <cstddef>
#include <string>

#include "io/FileError.h"

// Marks a new file beside its target: "NAME.orvex-save-PID-N", made by process PID.
inline constexpr char ReplaceMarker[] = ".orvex-save-";

// Writes the bytes to a new file beside the target, created exclusively under a name no
// other save uses, flushes it to the disk, renames it over the target (which keeps its
// permissions) and flushes the folder. A symbolic link at path is followed. Before that,
// new files an earlier save to the same target left behind (its process no longer runs)
// are removed. False, with the problem, for a target that is not a regular file (a folder,
// device, FIFO, dangling link) or that no one may write, and when any step fails; the new
// file is then removed and whatever stood at path is left as it was.
bool replaceFile(const std::string& path, const void* bytes, std::size_t size, FileProblem* problem = nullptr);

// The leftovers of crashed saves to target that are removed (see above); how many were.
std::size_t removeSaveLeftovers(const std::string& target);
