// Writing a whole file so that a failure never costs the file that was there before.
#pragma once
#include <cstddef>
#include <string>

// Writes the bytes to a new file beside path and renames it over path. False when any
// step fails; the new file is then removed and whatever stood at path is left as it was.
bool replaceFile(const std::string& path, const void* bytes, std::size_t size);
