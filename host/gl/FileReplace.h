// The host's writes of whole files (pictures): never half a file at the target, even when
// the process is killed or the power fails, and no leftovers that pile up.
#pragma once
#include <cstddef>
#include <string>

#include "engine/VireoApi.h"

namespace vireo {

// Writes the bytes to a new file beside the target, "TARGET.orvex-save-PID-N", created
// exclusively (never through a link), flushes it to the disk, renames it over the target
// (which keeps its permissions) and flushes the folder. Only a regular file, or the one a
// link at path names, is ever replaced; a missing one is created. New files that saves of
// processes no longer running left beside the target are removed first (the plug-in's
// saves name theirs the same way). False, with the reason in words in *why, when anything
// fails; the target is then as it was.
VIREO_API bool replaceFile(const std::string& path, const void* bytes, std::size_t size, std::string* why);

// Removes what crashed saves left beside target (see above); how many files.
std::size_t removeSaveLeftovers(const std::string& target);

}  // namespace vireo
