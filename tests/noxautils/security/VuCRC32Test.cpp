#include <gtest/gtest.h>

#include <zlib.h>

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
