/*
 * Tests parseRemoteCursor on packets built by the cursorPacket fixture and on damaged copies of
 * them. A packet of at least kHeaderSize bytes gives a position. The image is added only when the
 * bitmap fits the bytes that follow; a length that does not match keeps the position alone, and
 * impossible dimensions refuse the packet outright.
 */
#include <gtest/gtest.h>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "noxautils/ByteOrder.h"
#include "viewer/screen/RemoteCursor.h"

namespace {

using noxa::Bytes;
using viewer::RemoteCursor;

using test::screen::cursorPacket;

TEST(RemoteCursor, ReadsPositionHotspotAndMasksTheTransparentColour) {
    // x of -5 shows that the position is read as signed.
    const auto cursor = viewer::parseRemoteCursor(cursorPacket(-5, 700, 2, 2));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->x, -5);
    EXPECT_EQ(cursor->y, 700);
    ASSERT_TRUE(cursor->image);
    EXPECT_EQ(cursor->image->width, 2);
    EXPECT_EQ(cursor->image->height, 2);
    EXPECT_EQ(cursor->image->hotspotX, 3);
    EXPECT_EQ(cursor->image->hotspotY, 4);
    // The pixel in the transparent colour keeps its colour bytes but gets alpha 0; every other
    // pixel gets alpha 255.
    const Bytes expected = {0x56, 0x34, 0x12, 0,   0xC0, 0xB0, 0xA0, 255, 0xC0, 0xB0, 0xA0, 255,
                            0xC0, 0xB0, 0xA0, 255};
    EXPECT_EQ(cursor->image->pixels, expected);
}

TEST(RemoteCursor, PositionOnlyWhenNoBitmapOrTheLengthDoesNotMatch) {
    // A 32-byte header with only x set and no bitmap gives a position without an image.
    Bytes positionOnly(32, 0);
    noxa::storeLE32(positionOnly.data(), 10);
    auto cursor = viewer::parseRemoteCursor(positionOnly);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->x, 10);
    EXPECT_FALSE(cursor->image);

    Bytes longer = cursorPacket(1, 2, 2, 2);
    longer.push_back(0);
    cursor = viewer::parseRemoteCursor(longer);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->y, 2);
    EXPECT_FALSE(cursor->image);
}

TEST(RemoteCursor, DamagedPacketsAreRefused) {
    const Bytes good = cursorPacket(1, 2, 4, 4);
    // Every cut: refused below the header, else position only (the length
    // no longer matches).
    for (size_t size = 0; size < good.size(); ++size) {
        const auto cursor = viewer::parseRemoteCursor(noxa::ByteView(good).first(size));
        if (size < RemoteCursor::kHeaderSize) {
            EXPECT_FALSE(cursor) << size;
        } else {
            ASSERT_TRUE(cursor) << size;
            EXPECT_FALSE(cursor->image) << size;
        }
    }

    struct Damage {
        const char* name;
        Bytes packet;
    };
    Bytes tooWide = good;
    // Width 5 for a 4-wide bitmap asks for more pixels than follow.
    noxa::storeLE32(tooWide.data() + RemoteCursor::kWidthOffset, 5);
    Bytes huge = good;
    // 0x40000000 times 0x40000000 is 2 to the 60th, so a pixel count computed in 32 bits would
    // wrap.
    noxa::storeLE32(huge.data() + RemoteCursor::kWidthOffset, 0x40000000);
    noxa::storeLE32(huge.data() + RemoteCursor::kHeightOffset, 0x40000000);
    Bytes negative = good;
    // uint32_t(-4) stores the bit pattern of -4, which is read back as a negative height.
    noxa::storeLE32(negative.data() + RemoteCursor::kHeightOffset, uint32_t(-4));
    Bytes noWidth = good;
    noxa::storeLE32(noWidth.data() + RemoteCursor::kWidthOffset, 0);
    Bytes noHeight = good;
    noxa::storeLE32(noHeight.data() + RemoteCursor::kHeightOffset, 0);
    // A bitmap shorter than its own headers, length matching the packet.
    Bytes shortBitmap(RemoteCursor::kHeaderSize + 20, 0);
    noxa::storeLE32(shortBitmap.data() + 12, 20);
    const Damage damages[] = {
        {"more pixels than follow", tooWide},
        {"size overflowing 32 bits", huge},
        {"negative height", negative},
        {"zero width", noWidth},
        {"zero height", noHeight},
        {"bitmap shorter than its headers", shortBitmap},
    };
    // Each damage must give no result at all, not even a position-only cursor.
    for (const Damage& d : damages) EXPECT_FALSE(viewer::parseRemoteCursor(d.packet)) << d.name;
}

}  // namespace
