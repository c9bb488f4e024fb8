/*
 * Round-trips data through VuZLib and checks the result against zlib's own uncompress. The output
 * is a zlib stream whose header reflects the level. Every failure gives no value at all rather
 * than partial bytes: empty input, a bad level, a too small or oversize buffer, or a truncated or
 * damaged stream.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "noxautils/zlib/VuZLib.h"

using noxa::Bytes;
using noxa::VuZLib;

TEST(VuZLib, CompressesInTheZlibFormatWithTheLevelInItsHeader) {
    const Bytes ten = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    struct Case {
        int level;
        uint8_t flags;
    };
    // The second header byte differs per level; these are the bytes expected for levels 9, 6 and
    // 1.
    for (const Case c : {Case{9, 0xDA}, Case{6, 0x9C}, Case{1, 0x01}}) {
        const auto packed = VuZLib::gzipData(ten, c.level);
        ASSERT_TRUE(packed.has_value());
        ASSERT_GE(packed->size(), 2u);
        EXPECT_EQ((*packed)[0], 0x78);
        EXPECT_EQ((*packed)[1], c.flags) << "level " << c.level;
        Bytes restored(ten.size());
        uLongf length = restored.size();
        ASSERT_EQ(uncompress(restored.data(), &length, packed->data(), packed->size()), Z_OK);
        EXPECT_EQ(restored, ten);
        EXPECT_EQ(VuZLib::gunzipData(*packed, ten.size()), ten);
    }
}

TEST(VuZLib, FailuresGiveNothingRatherThanPartOfTheOutput) {
    EXPECT_FALSE(VuZLib::gzipData({}, 9).has_value());
    EXPECT_FALSE(VuZLib::gunzipData({}, 10).has_value());
    EXPECT_FALSE(VuZLib::gzipData(Bytes{1, 2, 3}, 42).has_value()) << "invalid level";

    const Bytes text(1000, 'a');
    const auto packed = VuZLib::gzipData(text, 9);
    ASSERT_TRUE(packed.has_value());
    // Too small a buffer, a truncated stream, a damaged stream, a size above the cap.
    EXPECT_FALSE(VuZLib::gunzipData(*packed, 999).has_value());
    EXPECT_FALSE(VuZLib::gunzipData(noxa::ByteView(*packed).first(packed->size() - 3), 1000).has_value());
    Bytes damaged = *packed;
    damaged[damaged.size() / 2] ^= 0xFF;
    EXPECT_FALSE(VuZLib::gunzipData(damaged, 1000).has_value());
    // Even an intact stream is refused when the requested size is above kMaxUncompressedSize.
    EXPECT_FALSE(VuZLib::gunzipData(*packed, VuZLib::kMaxUncompressedSize + 1).has_value());
    // A buffer larger than needed is cut to the data.
    EXPECT_EQ(VuZLib::gunzipData(*packed, 5000), text);
}
