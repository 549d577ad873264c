/*
 * Mirrors user memory blocks in GL buffers keyed by address, size and target, and decides per draw
 * whether to bind a buffer or leave the draw on user memory. acquire marks the entry with the
 * current frame, which shields it from makeRoom until endFrame advances the counter. residentBytes
 * is what makeRoom measures against the cap, so it has to change together with the buffers.
 */
#include "gl/BufferCache.h"

#include <functional>
#include <vector>

#include "gl/ContentHash.h"

namespace vireo {

std::size_t BufferCache::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.data);
    h ^= std::hash<std::size_t>()(k.bytes) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h ^ (k.target * 0x85EBCA6Bu);
}

BufferCache::~BufferCache() { clear(); }

// Leaves residentBytes to the callers, which hold the key with the size. An entry without a buffer
// does not count as an eviction.
void BufferCache::drop(Entry& entry) {
    if (entry.buffer == 0) return;
    glDeleteBuffers(1, &entry.buffer);
    entry.buffer = 0;
    --stats_.entries;
    ++stats_.evictions;
}

GLuint BufferCache::acquire(GLenum target, const void* data, std::size_t bytes, std::uint64_t stamp) {
    if (data == nullptr || bytes < limits_.minBytes || bytes > limits_.maxBytes) {
        glBindBuffer(target, 0);
        ++stats_.clientDraws;
        return 0;
    }
    Key key{data, bytes, target};
    auto [it, inserted] = entries_.try_emplace(key);
    // This reference survives the erasures in makeRoom: unordered_map keeps other elements in
    // place, and an entry with no buffer is not a candidate there.
    Entry& entry = it->second;
    const bool seenBefore = !inserted;
    entry.lastFrame = frame_;
    if (!seenBefore) {
        glBindBuffer(target, 0);
        ++stats_.clientDraws;
        return 0;
    }
    const std::uint64_t hash = stamp != 0 ? 0 : contentHash(data, bytes);
    if (stamp == 0) stats_.hashedBytes += bytes;
    if (entry.buffer != 0) {
        glBindBuffer(target, entry.buffer);
        // An unstamped call on a stamped entry counts as changed, since no hash was kept to
        // compare with.
        const bool same = stamp != 0 ? stamp == entry.stamp : entry.stamp == 0 && hash == entry.hash;
        if (same) {
            ++stats_.hits;
        } else {
            // A fresh store rather than a sub-range update, so a draw still reading the old
            // contents does not stall the upload.
            glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_DYNAMIC_DRAW);
            entry.hash = hash;
            entry.stamp = stamp;
            ++stats_.reuploads;
        }
        return entry.buffer;
    }
    if (!makeRoom(bytes)) {
        glBindBuffer(target, 0);
        ++stats_.clientDraws;
        return 0;
    }
    glGenBuffers(1, &entry.buffer);
    glBindBuffer(target, entry.buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    entry.hash = hash;
    entry.stamp = stamp;
    stats_.residentBytes += bytes;
    ++stats_.entries;
    ++stats_.uploads;
    return entry.buffer;
}

// Relies on acquire having refused blocks larger than the cap. With a cap of 100, 80 resident and
// 30 wanted, idle blocks go oldest first until at most 70 remain.
bool BufferCache::makeRoom(std::size_t bytes) {
    while (stats_.residentBytes + bytes > limits_.maxBytes) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->second.buffer == 0 || it->second.lastFrame == frame_) continue;
            if (oldest == entries_.end() || it->second.lastFrame < oldest->second.lastFrame) oldest = it;
        }
        // Everything resident is in use this frame: the new block is drawn from user memory.
        if (oldest == entries_.end()) return false;
        stats_.residentBytes -= oldest->first.bytes;
        drop(oldest->second);
        entries_.erase(oldest);
    }
    return true;
}

void BufferCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // With the default limit of 120, a block last used in frame 10 goes when the counter
        // reaches 131.
        if (frame_ - it->second.lastFrame > limits_.maxIdleFrames) {
            if (it->second.buffer != 0) stats_.residentBytes -= it->first.bytes;
            drop(it->second);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void BufferCache::clear() {
    std::vector<GLuint> names;
    for (auto& [key, entry] : entries_)
        if (entry.buffer != 0) names.push_back(entry.buffer);
    if (!names.empty()) glDeleteBuffers(static_cast<GLsizei>(names.size()), names.data());
    entries_.clear();
    stats_.residentBytes = 0;
    stats_.entries = 0;
}

}  // namespace vireo
