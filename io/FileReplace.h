// Writing a whole file so that a failure never costs the file that was there before.
#pragma once
#include <cstddef>
#include <string>

// Writes the bytes to a new file beside the target and renames it over the target, which
// keeps its permissions; a symbolic link at path is followed. False for a target that is
// not a regular file (a folder, device, FIFO, dangling link) or that no one may write, and
// when any step fails; the new file is then removed and whatever stood at path is left
// as it was.
bool replaceFile(const std::string& path, const void* bytes, std::size_t size);
