// Writes RGBA8 pictures as PNG files.
#pragma once
#include <cstdint>
#include <string>

#include "engine/VireoApi.h"

namespace vireo {

// rows: height rows of width RGBA8 pixels, top row first. False, with the reason in
// *error, when the file cannot be written.
VIREO_API bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows,
                        std::string* error = nullptr);

}  // namespace vireo
