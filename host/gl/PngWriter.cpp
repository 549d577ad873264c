/*
 * Saves a picture as a PNG so that the target name shows either the old file or the complete new
 * one. writePng finds the real target through resolveTarget, writes a temporary file next to it,
 * gives that the old file's permissions and renames it into place. Each step after the file is
 * open runs on a shared ok flag, and the first failure supplies the reason, after which the
 * temporary file is removed.
 */
#include "gl/PngWriter.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vireo {

namespace {

// How many temporary names are tried when earlier ones are taken.
constexpr int NameAttempts = 100;

// The file a write to path lands in: path, or what a symbolic link there names. Only a
// regular file is ever replaced; a missing one is created.
bool resolveTarget(const std::string& path, std::string& target, struct stat& existing, bool& exists,
                   std::string& error) {
    target = path;
    struct stat own {};
    // lstat looks at the link itself, so a link can be told from a plain file. A name that does
    // not exist is fine and leaves exists false, with existing not filled in.
    if (::lstat(path.c_str(), &own) != 0) {
        exists = false;
        if (errno == ENOENT) return true;
        error = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(own.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (!resolved) {
            error = "the link names nothing";
            return false;
        }
        // The rename must hit the file behind the link; renaming over path would replace the link
        // itself.
        target = resolved.get();
        if (::stat(target.c_str(), &own) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (!S_ISREG(own.st_mode)) {
        error = "not a regular file";
        return false;
    }
    existing = own;
    exists = true;
    return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rows, std::string* error) {
    std::string scratch;
    if (error == nullptr) error = &scratch;
    if (width <= 0 || height <= 0 || rows == nullptr) {
        *error = "nothing to write: the picture is empty";
        return false;
    }
    std::string target;
    struct stat existing {};
    bool exists = false;
    std::string why;
    if (path.empty() || !resolveTarget(path, target, existing, exists, why)) {
        *error = "cannot write " + path + ": " + (path.empty() ? std::string("no path") : why);
        return false;
    }
    // A new file beside the target, renamed over it once whole: a failed write leaves the
    // picture that was there.
    std::string tempPath;
    int fd = -1;
    for (int i = 0; i < NameAttempts && fd < 0; ++i) {
        tempPath = target + ".tmp" + std::to_string(i);
        // O_EXCL refuses a name that exists, so another writer's temporary file is left alone: if
        // "a.png.tmp0" is taken, "a.png.tmp1" is next. Any other error would only repeat, so it
        // ends the loop.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        *error = "cannot write " + path + ": " + std::strerror(errno);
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
    // The stride counts bytes here, 12 for a row of 3 pixels; a positive one means that the top
    // row comes first.
    bool ok = png_image_write_to_stdio(&image, file, 0, rows, width * 4, nullptr) != 0;
    if (!ok) why = image.message;
    png_image_free(&image);
    // Buffered bytes may fail to reach the disk only now, for example when it is full. Testing ok
    // last keeps an earlier reason from being overwritten.
    if (std::fflush(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    // Needs the descriptor, so it comes before fclose. A new file keeps the mode from open, 0666
    // less the umask.
    if (exists && ok && ::fchmod(fd, existing.st_mode & 07777) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    // fclose stands first in the condition so that it runs after a failure too; it also closes fd.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    // Being in the same folder, both names are on one file system, where rename replaces the
    // target in a single step.
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        *error = "cannot write " + path + ": " + why;
    }
    return ok;
}

}  // namespace vireo
