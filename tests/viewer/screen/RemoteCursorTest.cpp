#include <gtest/gtest.h>

#include "noxautils/ByteOrder.h"
#include "viewer/screen/RemoteCursor.h"

namespace {

using noxa::Bytes;
using viewer::RemoteCursor;

// A cursor packet at (x, y) carrying a width × height bitmap, every pixel
// of `pixel` except pixel 0, which is the transparent colour 0x123456.
Bytes cursorPacket(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel = 0xFFA0B0C0) {
    const uint32_t pixels = uint32_t(width) * uint32_t(height) * 4;
    const uint32_t length = uint32_t(RemoteCursor::kBitmapHeadersSize) + pixels;
    Bytes packet(RemoteCursor::kHeaderSize + length, 0);
    noxa::storeLE32(packet.data(), uint32_t(x));
    noxa::storeLE32(packet.data() + 4, uint32_t(y));
    noxa::storeLE32(packet.data() + 12, length);
    noxa::storeLE32(packet.data() + 16, 3);
    noxa::storeLE32(packet.data() + 20, 4);
    noxa::storeLE32(packet.data() + 24, 0xAB123456);  // only the low 24 bits count
    packet[32] = 'B';
    packet[33] = 'M';
    noxa::storeLE32(packet.data() + RemoteCursor::kWidthOffset, uint32_t(width));
    noxa::storeLE32(packet.data() + RemoteCursor::kHeightOffset, uint32_t(height));
    for (uint32_t i = 0; i < pixels; i += 4) noxa::storeLE32(packet.data() + RemoteCursor::kPixelsOffset + i, pixel);
    if (pixels) noxa::storeLE32(packet.data() + RemoteCursor::kPixelsOffset, 0x00123456);
    return packet;
}

TEST(RemoteCursor, ReadsPositionHotspotAndMasksTheTransparentColour) {
    const auto cursor = viewer::parseRemoteCursor(cursorPacket(-5, 700, 2, 2));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->x, -5);
    EXPECT_EQ(cursor->y, 700);
    ASSERT_TRUE(cursor->image);
    EXPECT_EQ(cursor->image->width, 2);
    EXPECT_EQ(cursor->image->height, 2);
    EXPECT_EQ(cursor->image->hotspotX, 3);
    EXPECT_EQ(cursor->image->hotspotY, 4);
    const Bytes expected = {0x56, 0x34, 0x12, 0,   0xC0, 0xB0, 0xA0, 255, 0xC0, 0xB0, 0xA0, 255,
                            0xC0, 0xB0, 0xA0, 255};
    EXPECT_EQ(cursor->image->pixels, expected);
}

TEST(RemoteCursor, PositionOnlyWhenNoBitmapOrTheLengthDoesNotMatch) {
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
    noxa::storeLE32(tooWide.data() + RemoteCursor::kWidthOffset, 5);
    Bytes huge = good;
    noxa::storeLE32(huge.data() + RemoteCursor::kWidthOffset, 0x40000000);
    noxa::storeLE32(huge.data() + RemoteCursor::kHeightOffset, 0x40000000);
    Bytes negative = good;
    noxa::storeLE32(negative.data() + RemoteCursor::kHeightOffset, uint32_t(-4));
    // A bitmap shorter than its own headers, length matching the packet.
    Bytes shortBitmap(RemoteCursor::kHeaderSize + 20, 0);
    noxa::storeLE32(shortBitmap.data() + 12, 20);
    const Damage damages[] = {
        {"more pixels than follow", tooWide},
        {"size overflowing 32 bits", huge},
        {"negative height", negative},
        {"bitmap shorter than its headers", shortBitmap},
    };
    for (const Damage& d : damages) EXPECT_FALSE(viewer::parseRemoteCursor(d.packet)) << d.name;
}

}  // namespace
