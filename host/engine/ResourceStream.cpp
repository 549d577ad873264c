/*
 * Reads from a file that it owns and closes. After end_read, reads return 0, while size still
 * gives the length passed at construction.
 */
#include "engine/ResourceStream.h"

namespace vireo {

ResourceStream::ResourceStream(std::FILE* file, int size) : file_(file), size_(size) {}

ResourceStream::~ResourceStream() { end_read(); }

void ResourceStream::end_read() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

int ResourceStream::read(void* buffer, int bytes) {
    if (file_ == nullptr || buffer == nullptr || bytes <= 0) return 0;
    return int(std::fread(buffer, 1, std::size_t(bytes), file_));
}

bool ResourceStream::read_counted(void* buffer, int bytes, int* bytesRead) {
    const int got = read(buffer, bytes);
    if (bytesRead != nullptr) *bytesRead = got;
    // Asking for 0 bytes succeeds; a short read fails, but its bytes are in the buffer and
    // counted.
    return bytes >= 0 && got == bytes;
}

int ResourceStream::size() { return size_; }

}  // namespace vireo
