/*
 * Checks the TurboJPEG decode routines of JpegCodecs against a reference decode made directly with
 * TurboJPEG. A table of cases pairs each routine with a lambda that cuts a reference RGB pixel
 * down to the bits that routine keeps, so one loop can build the expected picture for every pixel
 * format. The tests cover row order, closeness to the source at quality 100, logging and block
 * handling on damaged input, reuse of a kept decompressor after a failure, and JPEGs or blocks
 * whose sizes do not match.
 */
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "ScreenTestSupport.h"
#include "support/LogCapture.h"
#include "viewer/screen/JpegCodecs.h"

namespace {

using noxa::Bytes;
using test::screen::Picture;
using viewer::PixelBlock;

// The JPEG decoded the plain way: top-down RGB, accurate DCT.
Bytes plainDecode(const Bytes& jpeg, uint32_t width, uint32_t height) {
    // Tightly packed RGB, three bytes a pixel, so the pitch passed below is width * 3 and row r
    // starts at r * width * 3.
    Bytes rgb(size_t(width) * height * 3);
    tjhandle handle = tjInitDecompress();
    // DrawThePlainDecodeBottomUp compares drawn pixels exactly against this buffer, so the pixel
    // format and DCT flag chosen here set what every routine has to reproduce.
    const int result = tjDecompress2(handle, jpeg.data(), jpeg.size(), rgb.data(), int(width), int(width) * 3,
                                     int(height), TJPF_RGB, TJFLAG_ACCURATEDCT);
    // The handle is released before the result is checked, so it is freed on a failed decode too.
    tjDestroy(handle);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return void and cannot be used in a
    // function that returns Bytes. On failure the caller gets a zero-filled buffer and its own
    // comparison fails.
    EXPECT_EQ(result, 0) << "reference decode";
    return rgb;
}

// A smooth picture with a few flat panels: what a screen looks like, and
// what JPEG keeps well.
Picture smoothPicture(uint32_t width, uint32_t height) {
    Picture picture = test::screen::flatPicture(width, height, 0, 0, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Four bytes a pixel; row y starts at y * width * 4.
            uint8_t* p = picture.pixels.data() + (size_t(y) * width + x) * 4;
            // The panel is the right half below the first third; with width 37 that means x from
            // 19 on.
            const bool panel = x > width / 2 && y > height / 3;
            // x * 255 / width stays below 256 for every x < width (x = 36 of 37 gives 248), so the
            // cast never wraps.
            p[0] = panel ? 200 : uint8_t(x * 255 / width);
            p[1] = panel ? 60 : uint8_t(y * 255 / height);
            // Blue runs 128 to 177, so it never hits the ends of the range.
            p[2] = panel ? 90 : uint8_t(128 + (x + y) % 50);
        }
    }
    return picture;
}

// One routine under test and how to predict its output from the reference decode.
struct JpegCase {
    const char* name;
    // The last argument is an optional kept decompressor; nullptr lets the routine use its own.
    bool (*decode)(noxa::ByteView, PixelBlock, viewer::JpegDecompressor*);
    // When set, the test JPEG is encoded grayscale.
    bool gray;
    // What the routine keeps of a decoded RGB pixel.
    std::function<void(const uint8_t* rgb, uint8_t* out)> keep;
};

// Built once on first use and shared by every test that loops over the cases.
const std::vector<JpegCase>& jpegCases() {
    static const std::vector<JpegCase> cases = {
        {"RGB32", viewer::DecodeFullTurboJPEG_RGB32, false,
         [](const uint8_t* in, uint8_t* out) { out[0] = in[0], out[1] = in[1], out[2] = in[2]; }},
        {"RGB15", viewer::DecodeFullTurboJPEG_RGB15, false,
         [](const uint8_t* in, uint8_t* out) { out[0] = in[0] & 0xF8, out[1] = in[1] & 0xF8, out[2] = in[2] & 0xF8; }},
        {"Gray", viewer::DecodeFullTurboJPEG_Gray, true,
         [](const uint8_t* in, uint8_t* out) { out[0] = in[0] & 0xF8, out[1] = in[1] & 0xF8, out[2] = in[2] & 0xF8; }},
        {"332", viewer::DecodeFullTurboJPEG_332, false,
         [](const uint8_t* in, uint8_t* out) {
             static const uint8_t three[8] = {0, 36, 73, 109, 146, 182, 219, 255};
             // Blue keeps its top two bits spread over the range by 85: 200 >> 6 = 3 gives 255,
             // 100 >> 6 = 1 gives 85. Red and green go through the table by their top three bits.
             out[0] = three[in[0] >> 5], out[1] = three[in[1] >> 5], out[2] = uint8_t((in[2] >> 6) * 85);
         }},
        {"RGB12", viewer::DecodeFullTurboJPEG_RGB12, false,
         [](const uint8_t* in, uint8_t* out) { out[0] = in[0] & 0xF0, out[1] = in[1] & 0xF0, out[2] = in[2] & 0xF0; }},
    };
    return cases;
}

// Each routine draws exactly the plain decode of the JPEG, cut to its
// channel bits, with the JPEG's first row in the block's top row.
TEST(JpegCodecs, DrawThePlainDecodeBottomUp) {
    // Neither size is a multiple of 8, so the right and bottom edges fall in partly filled JPEG
    // blocks.
    const uint32_t width = 37;
    const uint32_t height = 23;
    for (const auto& c : jpegCases()) {
        SCOPED_TRACE(c.name);
        const Picture source = smoothPicture(width, height);
        const Bytes jpeg = test::screen::encodeJpeg(source, 90, c.gray);
        const Bytes rgb = plainDecode(jpeg, width, height);
        Picture expected = test::screen::flatPicture(width, height, 0, 0, 0);
        for (uint32_t row = 0; row < height; ++row) {
            for (uint32_t x = 0; x < width; ++x) {
                // The JPEG's row 0 lands in block row height - 1 - row; with height 23 reference
                // row 0 goes to row 22 and row 22 to row 0.
                c.keep(rgb.data() + (size_t(row) * width + x) * 3,
                       expected.pixels.data() + (size_t(height - 1 - row) * width + x) * 4);
            }
        }
        // Filled with 1, 2, 3 rather than the expected black, so any pixel the routine leaves
        // unwritten shows up as a difference.
        Picture drawn = test::screen::flatPicture(width, height, 1, 2, 3);
        ASSERT_TRUE(c.decode(jpeg, drawn.block(), nullptr));
        EXPECT_TRUE(test::screen::samePicture(expected, drawn));
    }
}

// At quality 100 the full-colour decode stays within the accurate DCT's
// rounding of its source.
TEST(JpegCodecs, FullColourStaysCloseToTheSource) {
    const Picture source = smoothPicture(64, 48);
    Picture drawn = test::screen::flatPicture(64, 48, 0, 0, 0);
    // Called without a decompressor argument, so the routine makes its own.
    ASSERT_TRUE(viewer::DecodeFullTurboJPEG_RGB32(test::screen::encodeJpeg(source, 100), drawn.block()));
    int worst = 0;
    for (size_t i = 0; i < source.pixels.size(); ++i) {
        // Every fourth byte is alpha, which the routine must set fully opaque.
        if (i % 4 == 3) {
            ASSERT_EQ(drawn.pixels[i], 255);
            continue;
        }
        worst = std::max(worst, std::abs(int(source.pixels[i]) - int(drawn.pixels[i])));
    }
    // At most 3 levels away from the source on any colour channel.
    EXPECT_LE(worst, 3);
}

TEST(JpegCodecs, DamagedJpegIsLoggedAndConvertedRoutinesKeepTheBlock) {
    const Bytes jpeg = test::screen::encodeJpeg(smoothPicture(16, 16), 80);
    // An empty payload, 100 bytes of one value, and the first 20 bytes of a valid JPEG with the
    // rest cut off.
    const std::vector<Bytes> damaged = {Bytes{}, Bytes(100, 0x5A), Bytes(jpeg.begin(), jpeg.begin() + 20)};
    for (const auto& c : jpegCases()) {
        SCOPED_TRACE(c.name);
        for (const Bytes& payload : damaged) {
            // A fresh capture for each payload, so each check sees only that call's log lines.
            LogCapture log;
            Picture block = test::screen::flatPicture(16, 16, 1, 2, 3);
            EXPECT_FALSE(c.decode(payload, block.block(), nullptr));
            // The log names the routine, e.g. "DecodeFullTurboJPEG_332" for the 332 case.
            EXPECT_TRUE(log.contains(std::string("DecodeFullTurboJPEG_") + c.name)) << payload.size();
            EXPECT_TRUE(log.contains("Unable to decompress jpeg data"));
            // Only the converting routines are held to leaving the block as it was.
            if (std::string(c.name) != "RGB32") {
                EXPECT_TRUE(test::screen::samePicture(test::screen::flatPicture(16, 16, 1, 2, 3), block));
            }
        }
    }
}

// One decompressor serves block after block, also after a failed one.
TEST(JpegCodecs, AKeptDecompressorDecodesAfterAFailure) {
    const Picture source = smoothPicture(16, 16);
    const Bytes jpeg = test::screen::encodeJpeg(source, 90);
    viewer::JpegDecompressor decompressor;
    // hasSize reads the JPEG header only: the 16x16 JPEG fails a 16x8 check, and 50 bytes that are
    // not a JPEG fail too.
    EXPECT_TRUE(decompressor.hasSize(jpeg, 16, 16));
    EXPECT_FALSE(decompressor.hasSize(jpeg, 16, 8));
    EXPECT_FALSE(decompressor.hasSize(Bytes(50, 1), 16, 16));
    Picture once = test::screen::flatPicture(16, 16, 0, 0, 0);
    // The result of a decode without a kept decompressor is the reference for the reused one
    // below.
    ASSERT_TRUE(viewer::DecodeFullTurboJPEG_RGB32(jpeg, once.block()));
    LogCapture log;
    Picture drawn = test::screen::flatPicture(16, 16, 0, 0, 0);
    // Cut at 200 bytes the JPEG fails, leaving the kept decompressor after an error.
    EXPECT_FALSE(
        viewer::DecodeFullTurboJPEG_RGB32(Bytes(jpeg.begin(), jpeg.begin() + 200), drawn.block(), &decompressor));
    // The same decompressor then decodes the whole JPEG, and the result must equal the fresh
    // decode.
    ASSERT_TRUE(viewer::DecodeFullTurboJPEG_RGB32(jpeg, drawn.block(), &decompressor));
    EXPECT_TRUE(test::screen::samePicture(once, drawn));
}

// A JPEG of another size than the block, and an empty block (TurboJPEG would
// take a size of 0 as the JPEG's own): nothing is written outside the
// block buffer.
TEST(JpegCodecs, SizesOtherThanTheBlockStayInside) {
    const Bytes small = test::screen::encodeJpeg(smoothPicture(8, 8), 80);
    const Bytes large = test::screen::encodeJpeg(smoothPicture(64, 64), 80);
    for (const auto& c : jpegCases()) {
        SCOPED_TRACE(c.name);
        for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{{16, 16}, {4, 4}, {3, 7}}) {
            for (const Bytes* jpeg : {&small, &large}) {
                // Exactly width * height * 4 bytes, so any write past the block lands outside the
                // buffer. The results are not checked; each case has to finish without writing out
                // of bounds.
                Bytes pixels(size_t(width) * height * 4);
                c.decode(*jpeg, PixelBlock{pixels, width, height}, nullptr);
            }
        }
        // A 0 by 0 block is refused rather than handed to TurboJPEG.
        EXPECT_FALSE(c.decode(small, PixelBlock{{}, 0, 0}, nullptr));
        Bytes tooSmall(16);
        // 16 bytes cannot hold an 8 by 8 block, which needs 256, so the call is refused.
        EXPECT_FALSE(c.decode(small, PixelBlock{tooSmall, 8, 8}, nullptr));
    }
}

}  // namespace
