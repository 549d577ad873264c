// The two functions the library exports.
#pragma once
#include <cstdint>

#include "vireo/PluginInterfaces.h"

extern "C" {
// Returns 1 with result written, or 0 when the id is taken, the class unknown or a pointer null.
__attribute__((visibility("default"))) std::uint8_t CreateInstance(const char* className, std::uint32_t id,
                                                                   iplugininstance** result);
// An unregistered id is ignored.
__attribute__((visibility("default"))) void DestroyInstance(std::uint32_t id);
}
