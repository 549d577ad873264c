// PNG files written and read back with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gl/PngWriter.h"

namespace {

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

TEST(PngWriterTest, WrittenPixelsReadBackUnchanged) {
    const int w = 37, h = 11;  // odd sizes: no row padding may creep in
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    std::mt19937 random(7);
    for (auto& b : rows) b = static_cast<std::uint8_t>(random());
    rows[0] = 0xAB;  // top-left red, to catch a flipped file
    const std::string path = tempPath("roundtrip.png");
    std::string error;
    ASSERT_TRUE(vireo::writePng(path, w, h, rows.data(), &error)) << error;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, png_uint_32(w));
    EXPECT_EQ(image.height, png_uint_32(h));
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(back, rows);
    std::filesystem::remove(path);
}

TEST(PngWriterTest, FailuresAreReportedAsFalse) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    EXPECT_FALSE(vireo::writePng("/nonexistent-dir/x.png", 1, 1, pixel, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    EXPECT_FALSE(vireo::writePng(tempPath("empty.png"), 0, 1, pixel, &error));
    EXPECT_FALSE(vireo::writePng(tempPath("null.png"), 1, 1, nullptr, &error));
}

}  // namespace
