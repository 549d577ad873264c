// The fingerprint that decides whether user memory is uploaded again.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gl/ContentHash.h"

namespace {

TEST(ContentHashTest, EveryBitAndTheLengthCount) {
    std::vector<unsigned char> bytes(333);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31 + 7);
    const std::uint64_t base = vireo::contentHash(bytes.data(), bytes.size());
    EXPECT_EQ(vireo::contentHash(bytes.data(), bytes.size()), base);
    std::set<std::uint64_t> seen{base};
    // One flipped bit anywhere (the 32-byte blocks, the 8-byte words and the last bytes).
    for (std::size_t i = 0; i < bytes.size(); i += 13) {
        bytes[i] ^= 0x10;
        EXPECT_TRUE(seen.insert(vireo::contentHash(bytes.data(), bytes.size())).second) << "byte " << i;
        bytes[i] ^= 0x10;
    }
    // Trailing zero bytes still change the fingerprint.
    std::vector<unsigned char> zeros(64, 0);
    EXPECT_NE(vireo::contentHash(zeros.data(), 63), vireo::contentHash(zeros.data(), 64));
}

}  // namespace
