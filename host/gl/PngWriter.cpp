/*
 * Encodes RGBA8 rows to PNG wholly in memory, then hands the bytes to replaceFile, which is not
 * called if encoding fails. Either step's reason ends up in the one message the caller gets.
 */
#include "gl/PngWriter.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "gl/FileReplace.h"

namespace vireo {

namespace {

// libpng's simplified interface reports errors in the image record instead of jumping out
// of C++ frames.
bool encode(int width, int height, const std::uint8_t* rows, std::vector<std::uint8_t>& bytes, std::string& why) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // This pass only measures the PNG. The stride counts components, so a width of 100 gives 400;
    // being positive, it means top row first.
    bool ok = png_image_write_get_memory_size(image, size, 0, rows, width * 4, nullptr) != 0;
    if (ok) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rows, width * 4, nullptr) != 0;
        // The write sets size to the bytes it produced, so the buffer ends exactly there.
        bytes.resize(size);
    }
    if (!ok) why = image.message;
    png_image_free(&image);
    return ok;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows, std::string* error) {
    std::string scratch;
    // Lets the code below set a message even when the caller wants none.
    if (error == nullptr) error = &scratch;
    if (width <= 0 || height <= 0 || rows == nullptr) {
        *error = "nothing to write: the picture is empty";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!encode(width, height, rows, bytes, why) || !replaceFile(path, bytes.data(), bytes.size(), &why)) {
        *error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace vireo
