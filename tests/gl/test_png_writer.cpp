// PNG files written and read back with libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "PrivateDevice.h"
#include "support/SaveLeftovers.h"
#include "support/KillLoop.h"
#include "support/SmallDisk.h"
#include "gl/PngWriter.h"

namespace {

// The process id in front keeps test processes that run side by side from using the same file.
std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name)).string();
}

TEST(PngWriterTest, WrittenPixelsReadBackUnchanged) {
    const int w = 37, h = 11;  // odd sizes: no row padding may creep in
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (auto& b : rows) b = static_cast<std::uint8_t>(random());
    rows[0] = 0xAB;  // top-left red, to catch a flipped file
    const std::string path = tempPath("roundtrip.png");
    std::string error;
    ASSERT_TRUE(vireo::writePng(path, w, h, rows.data(), &error)) << error;

    png_image image;
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, png_uint_32(w));
    EXPECT_EQ(image.height, png_uint_32(h));
    // The format is chosen after the header is read and before the buffer is sized, because
    // PNG_IMAGE_SIZE works from width, height and format: 37 × 11 × 4 = 1628 bytes here.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows from the top down, the layout of the rows that
    // were written, so the two vectors compare directly.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(back, rows);
    std::filesystem::remove(path);
}

TEST(PngWriterTest, FailuresAreReportedAsFalse) {
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
    std::string error;
    EXPECT_FALSE(vireo::writePng("/nonexistent-dir/x.png", 1, 1, pixel, &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
    // A width of zero and a null pixel pointer are refused by the return value, like the folder
    // that does not exist.
    EXPECT_FALSE(vireo::writePng(tempPath("empty.png"), 0, 1, pixel, &error));
    EXPECT_FALSE(vireo::writePng(tempPath("null.png"), 1, 1, nullptr, &error));
}

// A picture that cannot be written costs nothing that was there, and only a regular file
// (or one a link names) is ever replaced.
class PngTargets : public ::testing::Test {
protected:
    PngTargets() {
        // mkdtemp writes the final name over the X's, so the pattern has to be an array that can
        // be changed.
        char pattern[] = "/tmp/orvex-png-XXXXXX";
        if (mkdtemp(pattern)) folder = pattern;
    }
    ~PngTargets() override {
        // The overload with an error code does not throw for a failed removal, which a destructor
        // must not let out.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // Counts names directly in the folder, hidden ones included, so a forgotten temporary file
    // shows up whatever it is called.
    std::size_t entries(const std::filesystem::path& dir) const {
        return std::size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
    }
    std::filesystem::path folder;
    const std::uint8_t pixel[4] = {1, 2, 3, 4};
};

TEST_F(PngTargets, NothingButARegularFileIsReplaced) {
    namespace fs = std::filesystem;
    fs::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    // A FIFO with no reader would block an ordinary open: this test would then hang.
    for (const char* name : {"folder", "fifo", "dangling"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(vireo::writePng((folder / name).string(), 1, 1, pixel, &error));
        EXPECT_NE(error.find("cannot write " + (folder / name).string()), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_EQ(fs::status(folder / "fifo").type(), fs::file_type::fifo);
    // The link's target must not come into being: a write that followed the dangling link would
    // have created it.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    // Just the three planted entries, so the refused writes left no temporary file either.
    EXPECT_EQ(entries(folder), 3u);

    const DeviceRun run = withPrivateDevice(folder, [&](const fs::path& node) {
        // The write must fail and the node must still be a character device, alone in its folder.
        // lstat looks at the entry itself, so a link put in its place would not pass.
        struct stat info {};
        return !vireo::writePng(node.string(), 1, 1, pixel, nullptr) && ::lstat(node.c_str(), &info) == 0 &&
               S_ISCHR(info.st_mode) && entries(node.parent_path()) == 1;
    });
    if (run == DeviceRun::Unavailable) GTEST_SKIP() << "no private mount namespace for a device node here";
    EXPECT_EQ(run, DeviceRun::Passed);
}

TEST_F(PngTargets, AFailedWriteKeepsTheOldPictureAndALinkIsWrittenThrough) {
    namespace fs = std::filesystem;
    const fs::path picture = folder / "picture.png";
    ASSERT_TRUE(vireo::writePng(picture.string(), 1, 1, pixel, nullptr));
    // An unusual mode, so that the check at the end can tell a kept mode from one given to a new
    // file by default.
    fs::permissions(picture, fs::perms(0640));
    const auto old = fs::file_size(picture);

    // The disk fills up: a large picture cannot be written whole.
    std::vector<std::uint8_t> noise(std::size_t(256) * 256 * 4);
    std::mt19937 random(3);
    // Random bytes hardly compress: the 262,144 bytes of pixels give a PNG far above the 4096-byte
    // limit set below.
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that writePng can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; an ordinary process could not raise the hard one again.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = vireo::writePng(picture.string(), 256, 256, noise.data(), &error);
    // Limit and signal handling are put back before anything is checked, since they hold for the
    // whole test process and a failed assertion would leave early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(picture), old);
    EXPECT_EQ(entries(folder), 1u) << "a temporary file was left";

    fs::create_symlink(picture, folder / "link.png");
    ASSERT_TRUE(vireo::writePng((folder / "link.png").string(), 256, 256, noise.data(), &error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    // The picture behind the link has grown from one pixel to 256 × 256, so the link was followed
    // and not replaced.
    EXPECT_GT(fs::file_size(picture), old);
    EXPECT_EQ(fs::status(picture).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(folder), 2u);
}

// Reads the raw bytes without newline translation. A file that cannot be opened gives an empty
// string, not an error.
std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(PngTargets, LeftoversOfCrashedWritesAreRemovedAndNothingElse) {
    // plant returns the names that must survive, so the expected set is that one plus each picture
    // written here.
    std::set<std::string> kept = leftovers::plant(folder, "picture.png", 1000);
    std::string error;
    ASSERT_TRUE(vireo::writePng((folder / "picture.png").string(), 1, 1, pixel, &error)) << error;
    kept.insert("picture.png");
    EXPECT_EQ(leftovers::names(folder), kept);
    // A name as long as a name may be still takes a picture.
    const std::string longest(255, 'p');
    ASSERT_TRUE(vireo::writePng((folder / longest).string(), 1, 1, pixel, &error)) << error;
    kept.insert(longest);
    EXPECT_EQ(leftovers::names(folder), kept);
    // The name alone would not show that the file had been emptied or overwritten, so its content
    // is checked as well.
    EXPECT_EQ(bytesOf(folder / "linked"), "named by a link");
}

// A process writing one of two pictures over and over is killed at a random moment; the
// picture is then one of the two, whole. ORVEX_KILL_ROUNDS sets how many kills (20).
TEST_F(PngTargets, AKilledWriteLeavesTheOldOrTheNewPicture) {
    namespace fs = std::filesystem;
    const int sizes[2] = {300, 400};
    std::vector<std::uint8_t> noise(std::size_t(400) * 400 * 4);
    std::mt19937 random(29);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    std::string pictures[2];
    // Each picture is written once undisturbed to get its exact bytes. The comparison in the loop
    // relies on writePng giving the same bytes for the same pixels every time.
    for (int i = 0; i < 2; ++i) {
        const fs::path one = folder / ("one" + std::to_string(i) + ".png");
        ASSERT_TRUE(vireo::writePng(one.string(), sizes[i], sizes[i], noise.data(), nullptr));
        pictures[i] = bytesOf(one);
        fs::remove(one);
    }
    ASSERT_NE(pictures[0], pictures[1]);
    const fs::path target = folder / "picture.png";
    ASSERT_TRUE(vireo::writePng(target.string(), sizes[0], sizes[0], noise.data(), nullptr));
    const int count = killloop::rounds(20);
    for (int round = 0; round < count; ++round) {
        // Between 0.5 and 40 ms, so that kills fall at different stages of a write.
        const useconds_t delay = std::uniform_int_distribution<useconds_t>(500, 40000)(random);
        ASSERT_TRUE(killloop::killDuring(
            [&] {
                // The loop has no end of its own; only the kill stops it. Sizes alternate, so a
                // write usually replaces the other picture, and a mixture of both would match
                // neither.
                for (unsigned i = 0;; ++i) vireo::writePng(target.string(), sizes[i % 2], sizes[i % 2], noise.data(), nullptr);
            },
            [&] { usleep(delay); }));
        const std::string now = bytesOf(target);
        ASSERT_TRUE(now == pictures[0] || now == pictures[1]) << "round " << round << ": " << now.size() << " bytes";
    }
    ASSERT_TRUE(vireo::writePng(target.string(), 1, 1, pixel, nullptr));
    EXPECT_EQ(entries(folder), 1u) << "the next write takes away what the killed ones left";
}

TEST_F(PngTargets, AFullDiskIsNamedAndCostsNoPicture) {
    const smalldisk::Run run = smalldisk::withSmallDisk(folder / "disk", 64 * 1024, [&](const std::filesystem::path& disk) {
        // The body answers with a single bool, so the message is printed on the way to explain a
        // failure.
        const std::filesystem::path picture = disk / "picture.png";
        if (!vireo::writePng(picture.string(), 1, 1, pixel, nullptr)) return false;
        const std::string old = bytesOf(picture);
        if (!smalldisk::fill(disk)) return false;
        std::vector<std::uint8_t> noise(std::size_t(64) * 64 * 4, 0);
        std::mt19937 random(5);
        for (auto& b : noise) b = static_cast<std::uint8_t>(random());
        std::string error;
        const bool written = vireo::writePng(picture.string(), 64, 64, noise.data(), &error);
        std::fprintf(stderr, "%s\n", error.c_str());
        // The whole message is compared, not a part of it. The old picture must be unchanged, and
        // the folder may hold only it and the filler, with no partial file taking up space.
        return !written && error == "cannot write " + picture.string() + ": no space left on the device" &&
               bytesOf(picture) == old && leftovers::names(disk) == std::set<std::string>{"filler", "picture.png"};
    });
    // Not being allowed to mount counts as a skip, not as a failure of the writer.
    if (run == smalldisk::Run::Unavailable) GTEST_SKIP() << "no mount namespace for a small file system here";
    EXPECT_EQ(run, smalldisk::Run::Passed);
}

}  // namespace
