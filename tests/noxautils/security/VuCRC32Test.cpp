#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "noxautils/security/VuCRC32.h"
#include "support/Hex.h"

using noxa::VuCRC32;

TEST(VuCRC32, MatchesTheFormatsReferenceValues) {
    const struct {
        noxa::Bytes input;
        uint32_t expected;
    } cases[] = {
        {{}, 0x53F2F62Du},
        {{'a', 'b', 'c'}, 0x6953736Bu},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x070C2BC2u},
        {{0x80}, 0xED2CAE6Eu},
        {{0xFF}, 0x2D96C2C3u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VuCRC32::CRC32(c.input), c.expected) << test::toHex(c.input);
    }
}

TEST(VuCRC32, UsesTheIeeeTableButIsNotCrc32) {
    EXPECT_EQ(VuCRC32::kTable[0], 0u);
    EXPECT_EQ(VuCRC32::kTable[1], 0x77073096u);
    EXPECT_EQ(VuCRC32::kTable[255], 0x2D02EF8Du);

    const noxa::Bytes high = {0x80, 0x90, 0xFF, 0x01};
    EXPECT_NE(VuCRC32::CRC32(high), crc32(0, high.data(), high.size()));
}

namespace {

// The checksum one byte at a time, as the agent computes it.
uint32_t bytewise(const noxa::Bytes& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : data) {
        const uint32_t extended = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
        c = ((c << 8) | extended) ^ VuCRC32::kTable[c >> 24];
    }
    for (int i = 0; i < 4; ++i) c = (c << 8) ^ VuCRC32::kTable[c >> 24];
    return c;
}

}  // namespace

// The word-at-a-time form must agree with the byte-wise one for every mix
// of bytes below and above 0x80 and every length.
TEST(VuCRC32, AgreesWithTheBytewiseFormOnEveryMixOfHighAndLowBytes) {
    std::mt19937 random(7);
    for (size_t length = 0; length < 64; ++length) {
        for (int round = 0; round < 40; ++round) {
            noxa::Bytes data(length);
            // Rounds lean to low, high or mixed bytes, so that long runs of
            // each occur as well as every pattern of four.
            for (auto& byte : data) {
                const uint8_t value = static_cast<uint8_t>(random());
                byte = round % 3 == 0 ? value & 0x7F : round % 3 == 1 ? value | 0x80 : value;
            }
            ASSERT_EQ(VuCRC32::CRC32(data), bytewise(data)) << test::toHex(data);
        }
    }
}
