/*
 * Pins the raw memory layout of AtomRecord, whose 60 bytes are also its file form. One test sets
 * the fields and compares the bytes against a literal table, one checks that a fresh record is
 * zero throughout, and one copies a byte pattern in and out again. Reserved bytes take part in
 * each comparison, so a moved field or a widened flag fails here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "model/AtomRecord.h"

namespace {

std::array<std::uint8_t, 60> bytesOf(const AtomRecord& record) {
    std::array<std::uint8_t, 60> bytes{};
    // Copies sizeof record bytes, so the record must not outgrow the 60-byte array.
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

}  // namespace

TEST(AtomRecord, FieldsLandAtTheirFileOffsetsLittleEndian) {
    AtomRecord record;
    record.isProton = 1;
    record.element = 0x04030201;
    record.linkOrder = 2;
    record.minLonePairs = 3;
    record.maxLonePairs = 4;
    record.unpairedElectrons = 5;
    record.lonePairs = 6;
    record.protonBound = 1;
    record.orbitalBlock = 7;
    record.cloudKind = 8;
    record.cloudCross = 9;
    record.charge = -2;
    record.effectStyle = 0x0A0B;
    record.ringSize = 6;
    record.electronegativity = 2.55f;  // 0x40233333

    const std::array<std::uint8_t, 60> expected = {
        1,    0,    0,    0,     // isProton, reserved
        0x01, 0x02, 0x03, 0x04,  // element
        2,    0,    0,    0,     // linkOrder
        3,    0,    0,    0,     // minLonePairs
        4,    0,    0,    0,     // maxLonePairs
        5,    0,    0,    0,     // unpairedElectrons
        6,    0,    0,    0,     // lonePairs
        1,    0,    0,    0,     // protonBound, reserved
        7,    0,    0,    0,     // orbitalBlock
        8,    0,    0,    0,     // cloudKind
        9,    0,    0,    0,     // cloudCross
        0xFE, 0xFF, 0xFF, 0xFF,  // charge
        0x0B, 0x0A, 0,    0,     // effectStyle
        6,    0,    0,    0,     // ringSize
        0x33, 0x33, 0x23, 0x40,  // electronegativity
    };
    EXPECT_EQ(bytesOf(record), expected);
}

TEST(AtomRecord, NewRecordIsAllZeroBytesReservedIncluded) {
    const std::array<std::uint8_t, 60> zeros{};
    EXPECT_EQ(bytesOf(AtomRecord{}), zeros);
}

TEST(AtomRecord, RoundTripsThroughRawBytes) {
    std::array<std::uint8_t, 60> stored{};
    // Gives neighbouring bytes different values: bytes 4 to 7 become 0x1D, 0x24, 0x2B, 0x32, which
    // read little-endian as element 0x322B241D.
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 7 + 1);
    AtomRecord record;
    std::memcpy(&record, stored.data(), sizeof record);
    EXPECT_EQ(record.element, 0x322B241D);
    // Byte 52 is 52 * 7 + 1 = 365, cut to 0x6D; the top byte 0x82 makes the value negative, hence
    // the cast.
    EXPECT_EQ(record.ringSize, static_cast<std::int32_t>(0x827B746Du));
    EXPECT_EQ(bytesOf(record), stored);
}
