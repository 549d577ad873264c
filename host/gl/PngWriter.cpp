#include "gl/PngWriter.h"

#include <png.h>

#include <cstring>

namespace vireo {

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows, std::string* error) {
    std::string scratch;
    if (error == nullptr) error = &scratch;
    if (width <= 0 || height <= 0 || rows == nullptr) {
        *error = "nothing to write: the picture is empty";
        return false;
    }
    // libpng's simplified interface reports errors in the image record instead of jumping
    // out of C++ frames.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rows, width * 4, nullptr) != 0;
    if (!ok) *error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return ok;
}

}  // namespace vireo
