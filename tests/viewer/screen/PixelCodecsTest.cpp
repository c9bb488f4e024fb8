/*
 * Checks the screen pixel decoders, the block-to-frame copies, the row store that bypasses the
 * caches and the RGB15 bilinear scaler against hand-made reference values and damaged input. Each
 * decoder writes 4-byte pixels into a PixelBlock over a buffer the caller owns. The reference test
 * first fills every pixel with kBefore, so a pixel the payload leaves alone can be told from one
 * it sets. A separate sweep runs every decoder over cut and random payloads into exactly sized
 * buffers, so the sanitizers catch any stray access.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "fixtures/screen/ScreenBlockEncoder.h"
#include "viewer/screen/PixelCodecs.h"
#include "viewer/screen/VuImgScale.h"

namespace {

using noxa::Bytes;
using viewer::PixelBlock;
using Decoder = std::function<void(noxa::ByteView, PixelBlock)>;

// The colour every block starts with in these tests, so that a kept pixel
// shows.
constexpr std::array<uint8_t, 4> kBefore = {1, 2, 3, 4};

// Expected colour of one decoded pixel. No alpha is given because ReferenceValues expects 255 in
// every pixel a decoder writes.
struct Pixel {
    int red, green, blue;  // -1: the pixel keeps `kBefore`
};
// Marks a pixel the decoder must not write.
constexpr Pixel kKept = {-1, -1, -1};

// Decodes a delta-15 payload in two steps. ExpandDelta15 fills a staging buffer of block.count()
// pixels at 4 bytes each, and DecodeRaw15 then reads it as raw words. The reference case expects
// pixels the delta skips to keep kBefore after both steps.
void decodeRaw15ViaStaging(noxa::ByteView payload, PixelBlock block) {
    Bytes staging(size_t(block.count()) * 4);
    viewer::ExpandDelta15(payload, staging, block.count());
    viewer::DecodeRaw15(staging, block);
}

// One reference decode. width times height must equal the number of expected pixels, which
// ReferenceValues asserts before comparing.
struct ReferenceCase {
    const char* name;
    Decoder decode;
    uint32_t width, height;
    Bytes payload;
    std::vector<Pixel> expected;
};

// For each decoder the cases cover its ordinary words and its edges: short or cut payloads, runs
// and literals that pass the end of the block, and copies with no source row.
std::vector<ReferenceCase> referenceCases() {
    using namespace viewer;
    return {
        {"Raw15 channels, white and the keep word",
         DecodeRaw15,
         5,
         1,
         {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F, 0x80, 0x80},
         {{248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {248, 248, 248}, kKept}},
        {"Raw15 short payload leaves the rest", DecodeRaw15, 2, 1, {0x1F, 0x00, 0x1F}, {{0, 0, 248}, kKept}},
        {"Raw332 white, red, green, blue, 2-2-1",
         DecodeRaw332,
         5,
         1,
         {0xFF, 0xE0, 0x1C, 0x03, 0x49},
         {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {73, 73, 85}}},
        {"Gray4 low nibble first", DecodeGray4, 3, 1, {0xF1}, {{16, 16, 16}, {240, 240, 240}, kKept}},
        {"Planar12 blue, green, red planes", DecodePlanar12, 2, 1, {0x21, 0x43, 0x65}, {{80, 48, 16}, {96, 64, 32}}},
        {"Planar12 odd count keeps the last pixel",
         DecodePlanar12,
         3,
         1,
         {0xFF, 0xFF, 0xFF},
         {{240, 240, 240}, {240, 240, 240}, kKept}},
        {"Delta15 skip then literal",
         DecodeDelta15,
         3,
         1,
         {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x7C},
         {kKept, {248, 248, 248}, {248, 0, 0}}},
        {"Delta15 through the staging words",
         decodeRaw15ViaStaging,
         3,
         1,
         {0x01, 0x80, 0xFF, 0x7F},
         {kKept, {248, 248, 248}, kKept}},
        {"Delta15 literal past the block is dropped", DecodeDelta15, 2, 1, {0x02, 0x80, 0xFF, 0x7F}, {kKept, kKept}},
        // A run of 3 pixels takes 2 + 5 bytes: the next header is read
        // right after them.
        {"Delta12 run of 3 then a run of 1",
         DecodeDelta12,
         4,
         1,
         {0x03, 0x00, 0x21, 0x43, 0x65, 0x87, 0x09, 0x01, 0x00, 0xAB, 0x0C},
         {{48, 32, 16}, {64, 96, 80}, {144, 128, 112}, {192, 160, 176}}},
        // A run of 4 pixels takes 2 + 6 bytes.
        {"Delta12 run of 4 then skip 1 and a run of 1",
         DecodeDelta12,
         6,
         1,
         {0x04, 0x00, 0x21, 0x43, 0x65, 0x21, 0x43, 0x65, 0x01, 0x80, 0x01, 0x00, 0xFF, 0x0F},
         {{48, 32, 16}, {64, 96, 80}, {48, 32, 16}, {64, 96, 80}, kKept, {240, 240, 240}}},
        {"Delta332 drops a run past the end and goes on at the same pixel",
         DecodeDelta332,
         3,
         1,
         {0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0xE0, 0x1C},
         {{255, 0, 0}, {0, 255, 0}, kKept}},
        {"Delta332 skip then run", DecodeDelta332, 3, 1, {0x02, 0x80, 0x01, 0x00, 0x03}, {kKept, kKept, {0, 0, 255}}},
        {"DeltaGray5 three greys of a word",
         DecodeDeltaGray5,
         3,
         1,
         {0x41, 0x7C},
         {{8, 8, 8}, {16, 16, 16}, {248, 248, 248}}},
        {"DeltaGray5 drops a word whose pixels do not all fit",
         DecodeDeltaGray5,
         4,
         1,
         {0x02, 0x80, 0x41, 0x7C},
         {kKept, kKept, kKept, kKept}},
        {"DeltaGray5 word after a skip",
         DecodeDeltaGray5,
         5,
         1,
         {0x02, 0x80, 0x41, 0x7C},
         {kKept, kKept, {8, 8, 8}, {16, 16, 16}, {248, 248, 248}}},
        {"RLE24 literal, row below, repeat",
         DecodeRLE24,
         2,
         3,
         {0x02, 0x00, 1, 2, 3, 4, 5, 6, 0x02, 0x40, 0x02, 0x80},
         {{3, 2, 1}, {6, 5, 4}, {3, 2, 1}, {6, 5, 4}, {6, 5, 4}, {6, 5, 4}}},
        {"RLE24 copies with no source in the block are not performed",
         DecodeRLE24,
         2,
         1,
         {0x01, 0x40, 0x01, 0x80, 0x01, 0x00, 7, 8, 9},
         {{9, 8, 7}, kKept}},
        {"RLE24 run past the block is passed over",
         DecodeRLE24,
         2,
         1,
         {0x03, 0x00, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0x01, 0x00, 7, 8, 9},
         {{9, 8, 7}, kKept}},
        {"RLE24 literal bytes past the payload end the walk", DecodeRLE24, 2, 1, {0x02, 0x00, 7, 8, 9}, {kKept, kKept}},
        {"DeltaRLE24 skip then literal",
         DecodeDeltaRLE24,
         3,
         1,
         {0x02, 0xC0, 0x01, 0x00, 7, 8, 9},
         {kKept, kKept, {9, 8, 7}}},
        {"DeltaRLE24 row copy longer than a row",
         DecodeDeltaRLE24,
         2,
         3,
         {0x02, 0x00, 1, 2, 3, 4, 5, 6, 0x04, 0x40},
         {{3, 2, 1}, {6, 5, 4}, {3, 2, 1}, {6, 5, 4}, {3, 2, 1}, {6, 5, 4}}},
    };
}

// Each case starts from a fresh buffer filled with kBefore, so no case sees another's output. The
// expected colour is RGB with alpha 255, or kBefore for kKept, and a failure prints the four bytes
// actually found.
TEST(PixelCodecs, ReferenceValues) {
    for (const auto& c : referenceCases()) {
        SCOPED_TRACE(c.name);
        Bytes pixels;
        for (uint32_t i = 0; i < c.width * c.height; ++i) pixels.insert(pixels.end(), kBefore.begin(), kBefore.end());
        c.decode(c.payload, PixelBlock{pixels, c.width, c.height});
        // Catches a case whose size and expected list disagree before the loop indexes past
        // either.
        ASSERT_EQ(c.expected.size(), size_t(c.width) * c.height);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const Pixel& e = c.expected[i];
            const std::array<uint8_t, 4> expected =
                e.red < 0 ? kBefore : std::array<uint8_t, 4>{uint8_t(e.red), uint8_t(e.green), uint8_t(e.blue), 255};
            EXPECT_EQ(0, std::memcmp(pixels.data() + 4 * i, expected.data(), 4))
                << "pixel " << i << ": " << int(pixels[4 * i]) << "," << int(pixels[4 * i + 1]) << ","
                << int(pixels[4 * i + 2]) << "," << int(pixels[4 * i + 3]);
        }
    }
}

// In a self-contained block a skip word consumes one byte: here its second
// byte starts the next word, a repeat of 192 pixels.
TEST(PixelCodecs, SelfContainedSkipWordConsumesOneByte) {
    // 193 pixels: one literal pixel, then the repeat of 192 fills pixels 1 to 192.
    Bytes pixels(193 * 4, 0);
    const Bytes payload = {0x01, 0x00, 7, 8, 9, 0x00, 0xC0, 0x80};
    viewer::DecodeRLE24(payload, PixelBlock{pixels, 193, 1});
    EXPECT_EQ(pixels[0], 9);
    // Pixel 192 is the last of the block; matching pixel 0 shows that the repeat reached the end.
    EXPECT_EQ(0, std::memcmp(pixels.data() + 192 * 4, pixels.data(), 4));
}

TEST(PixelCodecs, ChannelExpansionsCoverTheFullRange) {
    // The 3-bit and 2-bit expansions reach 0 and 255 exactly; 5 and 4 bits
    // keep the low bits zero.
    EXPECT_EQ(viewer::expand3(0), 0);
    EXPECT_EQ(viewer::expand3(7), 255);
    EXPECT_EQ(viewer::expand3(4), 146);
    EXPECT_EQ(viewer::expand2(1), 85);
    EXPECT_EQ(viewer::expand2(3), 255);
    // 31 shifted left by three is 248, not 255, which is why white from 5-bit channels reads 248
    // in the reference cases.
    EXPECT_EQ(viewer::expand5(31), 248);
    // Likewise 15 shifted left by four is 240, the white of the 4-bit decoders.
    EXPECT_EQ(viewer::expand4(15), 240);
}

// A block at (x, y) with y counted from the bottom: its row 0 lands on the
// frame's row height - y - 1, and a block with y = 0 covers the bottom rows.
TEST(PixelCodecs, BlockCopiesTurnRowsUpsideDown) {
    const uint32_t frameWidth = 4;
    const uint32_t frameHeight = 3;
    Bytes frame(frameWidth * frameHeight * 4, 0);
    Bytes block(2 * 2 * 4);
    for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(10 + i);
    // Block at x 1, y 0 in a 4 by 3 frame: it covers columns 1 and 2 of frame rows 2 and 1,
    // because y = 0 is the bottom.
    ASSERT_TRUE(viewer::CopyBlockToFrame(PixelBlock{block, 2, 2}, frame, 1, 0, frameWidth, frameHeight));
    const auto at = [&](uint32_t row, uint32_t x) { return frame.data() + (row * frameWidth + x) * 4; };
    EXPECT_EQ(0, std::memcmp(at(2, 1), block.data(), 8)) << "block row 0 on the frame's last row";
    EXPECT_EQ(0, std::memcmp(at(1, 1), block.data() + 8, 8)) << "block row 1 above it";
    EXPECT_EQ(at(0, 1)[0], 0) << "the top row is untouched";

    // Reading the same place back undoes the flip and gives the original block bytes.
    Bytes back(block.size(), 0);
    ASSERT_TRUE(viewer::CopyFrameToBlock(frame, PixelBlock{back, 2, 2}, 1, 0, frameWidth, frameHeight));
    EXPECT_EQ(back, block);
}

// Rows written around the processor's caches go in 16-byte stores with
// plain copies before and after them: every row length, every placement of
// the target and both row orders give the bytes of an ordinary copy, and
// nothing beside the rows is written.
TEST(PixelCodecs, RowsStoredAroundTheCachesAreExactCopies) {
    const uint32_t rows = 5;
    // Row lengths 1, 5, ..., 53 with shifts 0 to 15 put the start of a row at every offset within
    // a 16-byte store, and give rows both shorter and longer than one store.
    for (size_t rowBytes = 1; rowBytes <= 53; rowBytes += 4) {
        for (size_t shift = 0; shift < 16; ++shift) {
            for (const bool upsideDown : {false, true}) {
                // The pitch is 3 bytes longer than a row, so the store must step through the
                // source by pitch, not by row length.
                const size_t pitch = rowBytes + 3;  // the source's rows are apart
                Bytes from(pitch * rows);
                for (size_t i = 0; i < from.size(); ++i) from[i] = uint8_t(i * 7 + 3);
                Bytes expected;
                for (uint32_t r = 0; r < rows; ++r) {
                    const size_t source = (upsideDown ? rows - 1 - r : r) * pitch;
                    expected.insert(expected.end(), from.begin() + source, from.begin() + source + rowBytes);
                }
                // 32 guard bytes of 0xEE: up to 15 at the front and at least 17 at the back reveal
                // any write outside the rows.
                Bytes to(expected.size() + 32, 0xEE);
                // Upside down, the first source row goes to the last target row, and the target
                // step is negative.
                uint8_t* first = to.data() + shift + (upsideDown ? (rows - 1) * rowBytes : 0);
                viewer::StoreRowsAroundCaches(first, upsideDown ? -ptrdiff_t(rowBytes) : ptrdiff_t(rowBytes),
                                              from.data(), ptrdiff_t(pitch), rowBytes, rows);
                const auto where = testing::Message() << rowBytes << " bytes a row, shifted by " << shift
                                                      << (upsideDown ? ", upside down" : "");
                const auto untouched = [](uint8_t b) { return b == 0xEE; };
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), to.begin() + shift)) << where;
                EXPECT_TRUE(std::all_of(to.begin(), to.begin() + shift, untouched)) << where;
                EXPECT_TRUE(std::all_of(to.begin() + shift + expected.size(), to.end(), untouched)) << where;
            }
        }
    }
}

TEST(PixelCodecs, BlockCopiesRefuseBlocksOutsideTheFrame) {
    Bytes frame(4 * 3 * 4, 0);
    Bytes block(2 * 2 * 4, 9);
    struct Case {
        uint32_t x, y, width, height;
    };
    // Each case oversteps the 4 by 3 frame. x 3 plus width 2 exceeds 4, and y 2 plus height 2
    // exceeds 3. The two near-maximum coordinates would wrap if x plus width or y plus height were
    // summed in 32 bits.
    for (const Case c : {Case{3, 0, 2, 2}, Case{0, 2, 2, 2}, Case{0xFFFFFFFF, 0, 2, 2}, Case{0, 0xFFFFFFFE, 2, 2}}) {
        Bytes sized(size_t(c.width) * c.height * 4, 9);
        EXPECT_FALSE(viewer::CopyBlockToFrame(PixelBlock{sized, c.width, c.height}, frame, c.x, c.y, 4, 3));
        EXPECT_FALSE(viewer::CopyFrameToBlock(frame, PixelBlock{sized, c.width, c.height}, c.x, c.y, 4, 3));
    }
    // Refused copies must leave the frame all zero.
    EXPECT_EQ(frame, Bytes(frame.size(), 0));
    // A frame buffer smaller than its stated size, and a block buffer
    // smaller than the block.
    EXPECT_FALSE(viewer::CopyBlockToFrame(PixelBlock{block, 2, 2}, std::span(frame).first(40), 0, 0, 4, 3));
    EXPECT_FALSE(viewer::CopyBlockToFrame(PixelBlock{std::span(block).first(12), 2, 2}, frame, 0, 0, 4, 3));
}

// Hostile payloads of every size into exactly sized block buffers: the
// sanitizers report any read or write outside them. Prefixes of real
// payloads cut runs and pairs at every byte.
TEST(PixelCodecs, DamagedPayloadsStayInsideTheirBuffers) {
    using namespace viewer;
    const std::vector<std::pair<const char*, Decoder>> decoders = {
        {"Raw15", DecodeRaw15},
        {"Delta15", DecodeDelta15},
        {"Planar12", DecodePlanar12},
        {"Delta12", DecodeDelta12},
        {"Raw332", DecodeRaw332},
        {"Delta332", DecodeDelta332},
        {"Gray4", DecodeGray4},
        {"DeltaGray5", DecodeDeltaGray5},
        {"RLE24", DecodeRLE24},
        {"DeltaRLE24", DecodeDeltaRLE24},
        {"ExpandDelta15", decodeRaw15ViaStaging},
    };
    // A 7 by 5 picture and a changed copy give well-formed payloads for each encoder; every prefix
    // of them is decoded below.
    const auto before = test::screen::randomPicture(7, 5, test::screen::Palette::Rgb24, 1);
    const auto after = test::screen::changedPicture(before, test::screen::Palette::Rgb24, 3, 2);
    std::vector<Bytes> payloads = {
        test::screen::encodeRLE24(after),           test::screen::encodeDeltaRLE24(before, after),
        test::screen::encodeDelta12(before, after), test::screen::encodeDelta332(before, after),
        test::screen::encodeDelta15(before, after),
    };
    for (uint32_t seed = 0; seed < 64; ++seed) {
        // Noise lengths run from 0 to 96, set by seed*7 mod 97. The bytes come from a xorshift
        // generator, so each seed always gives the same stream.
        Bytes noise(seed * 7 % 97);
        uint32_t x = seed * 2654435761u + 1;
        for (auto& b : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = uint8_t(x >> 8);
        }
        payloads.push_back(std::move(noise));
    }
    payloads.push_back(Bytes(64, 0xFF));
    payloads.push_back(Bytes(64, 0x7F));
    for (const auto& [name, decode] : decoders) {
        SCOPED_TRACE(name);
        // The sizes include an empty block and single-row blocks, where a run or row copy soon
        // passes the end.
        const std::vector<std::pair<uint32_t, uint32_t>> sizes = {{0, 0}, {1, 1}, {3, 1}, {7, 5}};
        for (const auto& [width, height] : sizes) {
            for (const auto& payload : payloads) {
                for (size_t length = 0; length <= payload.size(); ++length) {
                    // Exactly sized: no slack for an overflow to hide in.
                    Bytes pixels(size_t(width) * height * 4);
                    decode(noxa::ByteView(payload).first(length), PixelBlock{pixels, width, height});
                }
            }
        }
        // A block buffer too small for its block is left alone.
        Bytes small(8, 0);
        decode(payloads.front(), PixelBlock{small, 7, 5});
        EXPECT_EQ(small, Bytes(8, 0));
    }
}

TEST(VuImgScale, EqualSizesCopyTheInput) {
    std::vector<uint16_t> input(6 * 4);
    // The values are spread over 15 bits, and the output starts at 0xFFFF, so any word left
    // unwritten shows.
    for (size_t i = 0; i < input.size(); ++i) input[i] = uint16_t((i * 2731) & 0x7FFF);
    std::vector<uint16_t> output(input.size(), 0xFFFF);
    // Scaling 6 by 4 into a full 6 by 4 rectangle must reproduce the input word for word.
    viewer::VuImgScale::biLinearFilterRGB15(input, output, 6, 4, {0, 0, 6, 4}, 6, 4);
    EXPECT_EQ(output, input);
}

// Upscaling a row of two pixels to four: the right-hand sample at the
// input's edge repeats the last column instead of reading past it.
TEST(VuImgScale, InterpolatesAndStaysInsideTheInput) {
    // Red sits at bit 10 and blue at bit 0: pixel 0 is black, and pixel 1 has both channels at 31.
    const std::vector<uint16_t> input = {0x0000, 31u << 10 | 31};
    std::vector<uint16_t> output(4, 0xFFFF);
    viewer::VuImgScale::biLinearFilterRGB15(input, output, 2, 1, {0, 0, 4, 1}, 4, 1);
    const auto word = [](uint16_t red, uint16_t blue) { return uint16_t(red << 10 | blue); };
    // The second output gets 15 in both channels, between 0 and 31. The last two repeat the
    // input's last column.
    EXPECT_EQ(output, (std::vector<uint16_t>{word(0, 0), word(15, 15), word(31, 31), word(31, 31)}));
}

TEST(VuImgScale, FillsOnlyItsRectangleAndRefusesBadGeometry) {
    const std::vector<uint16_t> input(4, 0x1234);
    std::vector<uint16_t> output(16, 0);
    // A rectangle at x 1, y 2, 2 wide and 1 high, in a 4 by 4 output covers indices 2*4+1 = 9 and
    // 10 only.
    viewer::VuImgScale::biLinearFilterRGB15(input, output, 2, 2, {1, 2, 2, 1}, 4, 4);
    for (size_t i = 0; i < output.size(); ++i) EXPECT_EQ(output[i], (i == 9 || i == 10) ? 0x1234 : 0) << i;

    std::vector<uint16_t> untouched(16, 0);
    // A rectangle past the right edge, one of zero width, and one starting below the last row are
    // each refused.
    for (const viewer::VuImgScale::Rect rect : {viewer::VuImgScale::Rect{3, 0, 2, 1}, {0, 0, 0, 1}, {0, 4, 1, 1}}) {
        viewer::VuImgScale::biLinearFilterRGB15(input, untouched, 2, 2, rect, 4, 4);
    }
    // An input of 3 words for a 2 by 2 picture is refused as well, so the output stays all zero.
    viewer::VuImgScale::biLinearFilterRGB15(std::span(input).first(3), untouched, 2, 2, {0, 0, 4, 4}, 4, 4);
    EXPECT_EQ(untouched, std::vector<uint16_t>(16, 0));
}

}  // namespace
