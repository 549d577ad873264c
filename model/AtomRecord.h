// The persistent block of one atom. The molecule file copies it byte for byte, so its
// layout is a file format: 60 bytes, little-endian, fixed offsets.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct AtomRecord {
    std::uint8_t isProton = 0;
    std::uint8_t reserved0[3] = {};  // written as 0, ignored on reading
    std::int32_t element = 0;
    std::int32_t linkOrder = 0;      // of the link to the parent; unused for the root
    std::int32_t minLonePairs = 0;
    std::int32_t maxLonePairs = 0;
    std::int32_t unpairedElectrons = 0;
    std::int32_t lonePairs = 0;
    std::uint8_t protonBound = 0;
    std::uint8_t reserved1[3] = {};  // written as 0, ignored on reading
    std::int32_t orbitalBlock = 0;
    std::int32_t cloudKind = 0;
    std::int32_t cloudCross = 0;
    std::int32_t charge = 0;
    std::int32_t effectStyle = 0;
    std::int32_t ringSize = 0;
    float electronegativity = 0.0f;
};

// The block is copied as raw memory, so the host must already be little-endian.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(float) == 4);
static_assert(sizeof(AtomRecord) == 60);
static_assert(std::is_standard_layout_v<AtomRecord>);
static_assert(std::is_trivially_copyable_v<AtomRecord>);
static_assert(offsetof(AtomRecord, isProton) == 0);
static_assert(offsetof(AtomRecord, reserved0) == 1);
static_assert(offsetof(AtomRecord, element) == 4);
static_assert(offsetof(AtomRecord, linkOrder) == 8);
static_assert(offsetof(AtomRecord, minLonePairs) == 12);
static_assert(offsetof(AtomRecord, maxLonePairs) == 16);
static_assert(offsetof(AtomRecord, unpairedElectrons) == 20);
static_assert(offsetof(AtomRecord, lonePairs) == 24);
static_assert(offsetof(AtomRecord, protonBound) == 28);
static_assert(offsetof(AtomRecord, reserved1) == 29);
static_assert(offsetof(AtomRecord, orbitalBlock) == 32);
static_assert(offsetof(AtomRecord, cloudKind) == 36);
static_assert(offsetof(AtomRecord, cloudCross) == 40);
static_assert(offsetof(AtomRecord, charge) == 44);
static_assert(offsetof(AtomRecord, effectStyle) == 48);
static_assert(offsetof(AtomRecord, ringSize) == 52);
static_assert(offsetof(AtomRecord, electronegativity) == 56);
