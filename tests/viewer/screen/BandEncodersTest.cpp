#include "viewer/screen/BandEncoders.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/PixelCodecs.h"

namespace {

using noxa::Bytes;
using Words = std::vector<uint16_t>;
namespace image = viewer::image;

constexpr uint16_t word15(uint32_t red, uint32_t green, uint32_t blue) {
    return uint16_t((red << 10) | (green << 5) | blue);
}

// Pseudo-random 15-bit words.
Words randomWords(size_t count, uint32_t seed) {
    Words words(count);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& w : words) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        w = uint16_t(x & 0x7FFF);
    }
    return words;
}

// `before` with short streaks of new colours, the last two pixels kept.
Words changedWords(const Words& before, uint32_t seed) {
    Words after = before;
    const Words colours = randomWords(before.size(), seed);
    for (size_t i = 0; i + 2 < after.size(); i += 1 + colours[i] % 23) {
        const size_t streak = std::min<size_t>(1 + colours[i] % 5, after.size() - 2 - i);
        for (size_t k = 0; k < streak; ++k) after[i + k] = colours[i + k];
        i += streak;
    }
    return after;
}

// ---------------------------------------------------------------------------
// Byte tables

TEST(BandEncoders, ChannelCuts) {
    EXPECT_EQ(viewer::value332(word15(31, 31, 31)), 0xFF);
    EXPECT_EQ(viewer::value332(word15(31, 0, 0)), 0xE0);
    EXPECT_EQ(viewer::value332(word15(0, 31, 0)), 0x1C);
    EXPECT_EQ(viewer::value332(word15(0, 0, 31)), 0x03);
    EXPECT_EQ(viewer::value12(word15(31, 0, 0)), 0xF00);
    EXPECT_EQ(viewer::value12(word15(0, 31, 0)), 0x0F0);
    EXPECT_EQ(viewer::value12(word15(0, 0, 31)), 0x00F);
    EXPECT_EQ(viewer::value12(word15(3, 5, 9)), 0x124);
}

TEST(BandEncoders, Delta15WritesFullSkipsThenTheRestThenTheLiteral) {
    Words previous(40001, 0x1234);
    Words current = previous;
    current[40000] = 0x8421;  // bit 15 is cut from the literal
    Bytes out;
    EXPECT_TRUE(viewer::EncodeDelta15(previous, current, out));
    const uint16_t rest = 0x8000 | 7233;
    EXPECT_EQ(out, (Bytes{0xFF, 0xFF, uint8_t(rest), uint8_t(rest >> 8), 0x21, 0x04}));
}

TEST(BandEncoders, Delta15OfAnUnchangedBandIsEmptyButChanged) {
    const Words band(100, 0x0421);
    Bytes out{1, 2, 3};
    EXPECT_TRUE(viewer::EncodeDelta15(band, band, out));
    EXPECT_TRUE(out.empty());
}

TEST(BandEncoders, Delta12RunOfThreeIsAHeaderAndFiveBytes) {
    const Words previous(6, 0);
    Words current = previous;
    current[1] = word15(2, 4, 6);    // 12-bit 0x123
    current[2] = word15(8, 10, 12);  // 0x456
    current[3] = word15(14, 16, 18); // 0x789
    Bytes out;
    EXPECT_TRUE(viewer::EncodeDelta12(previous, current, out));
    EXPECT_EQ(out, (Bytes{0x01, 0x80,  // skip 1
                          0x03, 0x00,  // three pixels
                          0x23, 0x41, 0x56, 0x89, 0x07,
                          0x02, 0x80}));  // skip the last 2
}

TEST(BandEncoders, Delta332RunsAndSkipsAtTheirLimits) {
    // 32767 + 3 equal pixels, then 32767 + 2 changed ones.
    const size_t equal = 32770, changed = 32769;
    const Words previous(equal + changed, 0);
    Words current = previous;
    for (size_t i = equal; i < current.size(); ++i) current[i] = word15(31, 0, 0);
    Bytes out;
    EXPECT_TRUE(viewer::EncodeDelta332(previous, current, out));
    Bytes expected = {0xFF, 0xFF, 0x03, 0x80, 0xFF, 0x7F};
    expected.insert(expected.end(), 32767, 0xE0);
    expected.insert(expected.end(), {0x02, 0x00, 0xE0, 0xE0});
    EXPECT_EQ(out, expected);
}

TEST(BandEncoders, DeltaOfTheLowestBlueBitChangesOnlyFormatsOneAndFour) {
    const Words previous = {word15(10, 20, 6), word15(1, 2, 3), word15(4, 5, 6)};
    Words current = previous;
    current[0] ^= 1;
    for (const uint8_t format : {1, 2, 3, 4}) {
        SCOPED_TRACE(int(format));
        const auto band = viewer::encodeBand(format, false, previous, current);
        EXPECT_EQ(band.changed, format == 1 || format == 4);
    }
}

TEST(BandEncoders, CompleteBandsOfOddLengthStayInsideTheBand) {
    // The band is the first three words of a longer buffer: nothing after it
    // may reach the payload.
    const Words buffer = {word15(31, 0, 2), word15(0, 31, 4), word15(2, 4, 31), 0x7FFF, 0x7FFF};
    const std::span<const uint16_t> band(buffer.data(), 3);
    EXPECT_EQ(viewer::EncodeRaw332(band), (Bytes{0xE0, 0x1C, 0x07}));
    EXPECT_EQ(viewer::EncodeRaw15(band), (Bytes{0x02, 0x7C, 0xE4, 0x03, 0x9F, 0x08}));
    // Blue, green and red planes of one byte: the agent reads planes of
    // N / 2 bytes, so the odd last pixel has no place.
    EXPECT_EQ(viewer::EncodePlanar12(band), (Bytes{0x21, 0xF0, 0x0F}));
    // One byte of grey nibbles, no whole bit-plane byte, zero-filled to 3.
    EXPECT_EQ(viewer::EncodePlanarGray5(band), (Bytes{0x21, 0x00, 0x00}));
    EXPECT_EQ(viewer::EncodePlanarGray5(band.first(1)), (Bytes{0x00}));
}

TEST(BandEncoders, PlanarGray5HasANibblePlaneAndABitPlane) {
    Words band(16);
    for (size_t i = 0; i < band.size(); ++i) band[i] = uint16_t(i);  // blue = i
    const Bytes payload = viewer::EncodePlanarGray5(band);
    ASSERT_EQ(payload.size(), 16u);
    const Bytes expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,  // (i >> 1) twice a byte
                            0xAA, 0xAA,                                      // bit 0 of each pixel
                            0, 0, 0, 0, 0, 0};
    EXPECT_EQ(payload, expected);
}

TEST(BandEncoders, DeltaGray5PacksThreeAndZeroFillsPastTheBandsEnd) {
    const Words previous = {1, 2, 3, 4, 5, 6, 7};
    const Words buffer = {1, 2, 3, 4, 5, 9, 8, 31, 31};  // two words past the band
    const std::span<const uint16_t> current(buffer.data(), 7);
    Bytes out;
    EXPECT_TRUE(viewer::EncodeDeltaGray5(previous, current, out));
    // Skip 5, then pixels 5 and 6 and a zero in the third place.
    EXPECT_EQ(out, (Bytes{0x05, 0x80, uint8_t(9 | (8 << 5)), uint8_t((8 << 5) >> 8)}));
    EXPECT_FALSE(viewer::EncodeDeltaGray5(previous, previous, out));
    EXPECT_TRUE(out.empty());
}

TEST(BandEncoders, FormatsTheCaptureDoesNotProduceGoOutEmpty) {
    const Words band = randomWords(64, 3);
    for (const uint8_t format : {0, 5, 7, 17, 255}) {
        for (const bool complete : {true, false}) {
            const auto encoded = viewer::encodeBand(format, complete, band, band);
            EXPECT_TRUE(encoded.changed);
            EXPECT_TRUE(encoded.payload.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Round trips through the decoders the agent's side shares with ours

using Rgb = std::array<uint8_t, 3>;

// What a decoder shows for a captured word in each format and kind.
Rgb shown(uint8_t format, bool complete, uint16_t w) {
    using viewer::expand2, viewer::expand3, viewer::expand4, viewer::expand5;
    switch (format) {
    case 1:
        return {expand5(w >> 10 & 31), expand5(w >> 5 & 31), expand5(w & 31)};
    case 2:
        return {expand4(w >> 11 & 15), expand4(w >> 6 & 15), expand4(w >> 1 & 15)};
    case 3: {
        const uint8_t v = viewer::value332(w);
        return {expand3(v >> 5), expand3(v >> 2 & 7), expand2(v & 3)};
    }
    default: {
        const uint8_t grey = complete ? expand4(w >> 1 & 15) : expand5(w & 31);
        return {grey, grey, grey};
    }
    }
}

struct Block {
    Block(uint32_t width, uint32_t height) : width(width), height(height), pixels(size_t(width) * height * 4, 0) {}
    viewer::PixelBlock view() { return {pixels, width, height}; }
    void paint(uint8_t format, bool complete, const Words& words) {
        for (size_t i = 0; i < words.size(); ++i) {
            const Rgb rgb = shown(format, complete, words[i]);
            std::copy(rgb.begin(), rgb.end(), pixels.begin() + long(4 * i));
            pixels[4 * i + 3] = 255;
        }
    }
    uint32_t width, height;
    Bytes pixels;
};

void decodeComplete(uint8_t format, noxa::ByteView payload, viewer::PixelBlock block) {
    switch (format) {
    case 1:
        viewer::DecodeRaw15(payload, block);
        break;
    case 2:
        viewer::DecodePlanar12(payload, block);
        break;
    case 3:
        viewer::DecodeRaw332(payload, block);
        break;
    default:
        viewer::DecodeGray4(payload, block);
        break;
    }
}

void decodeDelta(uint8_t format, noxa::ByteView payload, viewer::PixelBlock block) {
    switch (format) {
    case 1:
        viewer::DecodeDelta15(payload, block);
        break;
    case 2:
        viewer::DecodeDelta12(payload, block);
        break;
    case 3:
        viewer::DecodeDelta332(payload, block);
        break;
    default:
        viewer::DecodeDeltaGray5(payload, block);
        break;
    }
}

TEST(BandEncoders, EveryFormatDecodesToTheCapturedBand) {
    // An odd width, so that pixel pairs and threes run across rows; with an
    // odd band height the band has an odd number of pixels too.
    constexpr uint32_t kWidth = 47;
    for (const uint32_t kHeight : {6u, 5u}) {
    for (const uint8_t format : {1, 2, 3, 4}) {
        SCOPED_TRACE("format " + std::to_string(format) + ", height " + std::to_string(kHeight));
        const Words previous = randomWords(kWidth * kHeight, 1);
        const Words current = changedWords(previous, 2);
        Block expected(kWidth, kHeight);

        Block complete(kWidth, kHeight);
        decodeComplete(format, viewer::encodeBand(format, true, {}, current).payload, complete.view());
        expected.paint(format, true, current);
        // Pixel pairs: the odd last pixel of a band is not sent, the agent
        // keeps what it had there.
        if (format == 2 && (kWidth * kHeight) % 2 != 0) {
            std::fill(expected.pixels.end() - 4, expected.pixels.end(), 0);
        }
        // Grey nibbles come in pairs as well, and the bit plane in eights:
        // an odd band's last pixel is not exact there either.
        if (format != 4 || (kWidth * kHeight) % 2 == 0) {
            EXPECT_EQ(complete.pixels, expected.pixels);
        }

        // A delta over what the agent shows of the previous capture.
        Block delta(kWidth, kHeight);
        delta.paint(format, false, previous);
        const auto band = viewer::encodeBand(format, false, previous, current);
        EXPECT_TRUE(band.changed);
        decodeDelta(format, band.payload, delta.view());
        Block expectedDelta(kWidth, kHeight);
        expectedDelta.paint(format, false, current);
        EXPECT_EQ(delta.pixels, expectedDelta.pixels);
    }
    }
}

}  // namespace
