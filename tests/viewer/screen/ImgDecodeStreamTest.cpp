// A fixed stream of every kind of block through one decoder, with the frame
// buffer's hash after each part compared with the hash the decoder gave
// before its fast paths existed: decoding straight into the frame, the
// checksum's word-wise form and the reused buffers must not change a single
// byte of the picture.
//
// The JPEG parts depend on libjpeg-turbo's encoder and decoder giving the
// same bytes as the Debian 12 build the hashes were taken with.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ScreenTestSupport.h"
#include "viewer/screen/ImgDecode.h"

namespace {

using noxa::Bytes;
using test::screen::ImageStream;
using test::screen::Palette;
using test::screen::Picture;
namespace image = viewer::image;
namespace fx = test::screen;

constexpr uint32_t kStreamWidth = 320;
constexpr uint32_t kStreamHeight = 200;

uint64_t frameHash(const viewer::FrameBuffer& frame) {
    uint64_t hash = 0xcbf29ce484222325ull;
    frame.read([&](noxa::ByteView pixels) {
        for (const uint8_t byte : pixels) hash = (hash ^ byte) * 0x100000001b3ull;
    });
    return hash;
}

Picture regionOf(const Picture& picture, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Picture block = fx::flatPicture(width, height, 0, 0, 0);
    for (uint32_t row = 0; row < height; ++row) {
        std::memcpy(block.pixels.data() + size_t(row) * width * 4,
                    picture.pixels.data() + ((size_t(y) + row) * picture.width + x) * 4, size_t(width) * 4);
    }
    return block;
}

// The stream in parts; the hash is taken after each part.
std::vector<std::vector<Bytes>> streamParts() {
    std::vector<std::vector<Bytes>> parts;
    ImageStream stream(kStreamWidth, kStreamHeight);
    const Picture desktop = fx::desktopPicture(kStreamWidth, kStreamHeight, 11);

    // Full-colour JPEG tiles over the whole screen, one of them at the
    // screen's right edge and top.
    std::vector<Bytes> tiles;
    for (uint32_t y = 0; y < kStreamHeight; y += 40) {
        for (uint32_t x = 0; x < kStreamWidth; x += 64) {
            tiles.push_back(stream.packet(x, y, 64, 40, image::kFormatJpeg32, true,
                                          fx::encodeJpeg(regionOf(desktop, x, y, 64, 40), 80)));
        }
    }
    parts.push_back(std::move(tiles));

    // JPEG in the reduced palettes, self-contained and as deltas; a JPEG
    // smaller than its block (only its own part is drawn); the full-colour
    // delta format that is ignored as a delta.
    std::vector<Bytes> jpegs;
    jpegs.push_back(stream.packet(16, 8, 48, 32, 9, true, fx::encodeJpeg(regionOf(desktop, 100, 50, 48, 32), 70)));
    jpegs.push_back(stream.packet(70, 20, 32, 24, image::kFormatJpegGray, true,
                                  fx::encodeJpeg(regionOf(desktop, 10, 90, 32, 24), 75, true)));
    jpegs.push_back(stream.packet(120, 60, 40, 40, image::kFormatJpeg332, false,
                                  fx::encodeJpeg(regionOf(desktop, 200, 100, 40, 40), 60)));
    jpegs.push_back(stream.packet(180, 100, 40, 24, image::kFormatJpeg12, true,
                                  fx::encodeJpeg(regionOf(desktop, 0, 0, 40, 24), 90)));
    jpegs.push_back(stream.packet(200, 150, 64, 48, image::kFormatJpeg32, true,
                                  fx::encodeJpeg(regionOf(desktop, 30, 30, 32, 24), 85)));
    jpegs.push_back(stream.packet(8, 150, 48, 40, image::kFormatJpeg32, false,
                                  fx::encodeJpeg(regionOf(desktop, 250, 10, 48, 40), 50)));
    jpegs.push_back(stream.packet(0, 0, 64, 40, image::kFormatJpeg32Full, false,
                                  fx::encodeJpeg(regionOf(desktop, 60, 60, 64, 40), 50)));
    jpegs.push_back(stream.packet(256, 160, 64, 40, image::kFormatJpeg32Full, true,
                                  fx::encodeJpeg(regionOf(desktop, 60, 60, 64, 40), 50)));
    parts.push_back(std::move(jpegs));

    // Lossless updates: run-length deltas, 24-bit runs, raw and planar
    // blocks; then recalls of cached tiles, one into a larger block.
    std::vector<Bytes> updates;
    for (uint32_t i = 0; i < 6; ++i) {
        const uint32_t x = (i * 53) % (kStreamWidth - 64);
        const uint32_t y = (i * 31) % (kStreamHeight - 32);
        const Picture before = regionOf(desktop, x, y, 64, 32);
        updates.push_back(stream.packet(x, y, 64, 32, image::kFormatRLE15, false,
                                        fx::encodeDeltaRLE15(before, fx::changedPicture(before, Palette::Rgb15, 9, i))));
        updates.push_back(stream.packet(x, y, 64, 32, image::kFormatRLE332, false,
                                        fx::encodeDeltaRLE332(before, fx::changedPicture(before, Palette::Rgb332, 7, i))));
        updates.push_back(stream.packet(x / 2, y / 2, 40, 20, image::kFormatRLE24, true,
                                        fx::encodeRLE24(fx::randomPicture(40, 20, Palette::Rgb24, i))));
        updates.push_back(stream.packet(x, y / 3, 24, 16, image::kFormatRaw15, true,
                                        fx::encodeRaw15(fx::randomPicture(24, 16, Palette::Rgb15, i + 20))));
        updates.push_back(stream.packet(x / 3, y, 24, 16, image::kFormatRaw12, true,
                                        fx::encodePlanar12(fx::randomPicture(24, 16, Palette::Rgb12, i + 40))));
    }
    for (uint32_t i = 0; i < 5; ++i) {
        updates.push_back(stream.cachedBlock((i * 64) % kStreamWidth, 40 * (i % 5), 64, 40, 3 + i * 7));
    }
    updates.push_back(stream.cachedBlock(100, 100, 80, 50, 2));
    parts.push_back(std::move(updates));
    return parts;
}

struct Reference {
    bool blockCache;
    // FNV-1a of the frame's bytes after each part of the stream.
    uint64_t hashes[3];
};

class ImgDecodeStream : public ::testing::TestWithParam<Reference> {};

TEST_P(ImgDecodeStream, FrameBufferIsByteIdenticalToTheReference) {
    const auto session = std::make_shared<fx::FakeScreenSession>();
    session->supportsCache = GetParam().blockCache;
    viewer::ImgDecode decoder(session);
    const auto parts = streamParts();
    ASSERT_EQ(parts.size(), std::size(GetParam().hashes));
    for (size_t part = 0; part < parts.size(); ++part) {
        for (const auto& packet : parts[part]) ASSERT_TRUE(decoder.DecodeImagePacket(packet));
        EXPECT_EQ(frameHash(*decoder.ImagePtr()), GetParam().hashes[part]) << "after part " << part;
    }
}

// Without the block cache the recalls draw nothing.
INSTANTIATE_TEST_SUITE_P(ImgDecode, ImgDecodeStream,
                         ::testing::Values(Reference{true, {2527401329576125701ull, 5966233287444516382ull,
                                                            2844915686111863635ull}},
                                           Reference{false, {2527401329576125701ull, 5966233287444516382ull, 12764567168240432436ull}}));

}  // namespace
