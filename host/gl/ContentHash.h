// A fast 64-bit fingerprint of a block of bytes, used to tell whether user memory changed
// since it was uploaded.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/VireoApi.h"

namespace vireo {

VIREO_API std::uint64_t contentHash(const void* data, std::size_t bytes);

}  // namespace vireo
