// GL buffer objects that mirror user memory the device is asked to draw, so that vertex
// and index data that did not change stay on the GPU between frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/VireoApi.h"
#include "gl/GLApi.h"

namespace vireo {

class VIREO_API BufferCache {
public:
    struct Limits {
        // Smaller blocks are drawn straight from user memory: bookkeeping would cost more
        // than the copy.
        std::size_t minBytes = 1024;
        // Entries unused for more frames than this are dropped.
        unsigned maxIdleFrames = 120;
        // Resident bytes; beyond it the least recently used entries go first.
        std::size_t maxBytes = std::size_t(256) << 20;
    };

    struct Stats {
        std::uint64_t uploads = 0;      // first uploads of a block
        std::uint64_t reuploads = 0;    // a resident block whose bytes changed
        std::uint64_t hits = 0;         // a resident block drawn as it was
        std::uint64_t clientDraws = 0;  // drawn from user memory (small, first seen, or over the cap)
        std::uint64_t evictions = 0;
        std::uint64_t hashedBytes = 0;  // read to tell whether unstamped blocks changed
        std::size_t residentBytes = 0;
        std::size_t entries = 0;        // resident blocks
    };

    BufferCache() : BufferCache(Limits{}) {}
    explicit BufferCache(const Limits& limits) : limits_(limits) {}
    ~BufferCache();
    BufferCache(const BufferCache&) = delete;
    BufferCache& operator=(const BufferCache&) = delete;

    // Binds to target the buffer holding these bytes, uploading them if they are new or
    // changed, and returns it; binds 0 and returns 0 when the caller should draw from the
    // user memory itself. A block is made resident the second time it is seen, so memory
    // that is drawn once costs no hashing. A non-zero stamp (see NewMemoryStamp) stands for
    // the bytes: a block drawn again under its stamp is not read at all.
    GLuint acquire(GLenum target, const void* data, std::size_t bytes, std::uint64_t stamp = 0);

    // Ages the entries; call once per frame.
    void endFrame();
    // Deletes every buffer (the GL context must be current).
    void clear();

    const Stats& stats() const { return stats_; }
    const Limits& limits() const { return limits_; }

private:
    struct Key {
        const void* data;
        std::size_t bytes;
        GLenum target;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Entry {
        GLuint buffer = 0;  // 0: seen once, not resident
        std::uint64_t hash = 0;
        std::uint64_t stamp = 0;  // 0: hash holds the uploaded bytes' fingerprint
        std::uint64_t lastFrame = 0;
    };

    void drop(Entry& entry);
    bool makeRoom(std::size_t bytes);

    Limits limits_;
    Stats stats_;
    std::uint64_t frame_ = 0;
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace vireo
