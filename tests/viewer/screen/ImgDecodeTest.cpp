#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "ScreenTestSupport.h"
#include "noxautils/ByteOrder.h"
#include "support/LogCapture.h"
#include "viewer/screen/ImgDecode.h"
#include "viewer/screen/JpegCodecs.h"

namespace {

using noxa::Bytes;
using test::screen::ImageStream;
using test::screen::Palette;
using test::screen::Picture;
using test::screen::samePicture;
using viewer::ImgDecode;
namespace image = viewer::image;
namespace fx = test::screen;

constexpr uint32_t kWidth = 48;
constexpr uint32_t kHeight = 30;

// One decoder with its session, fed by one stream.
struct Decoding {
    explicit Decoding(uint32_t width = kWidth, uint32_t height = kHeight) : stream(width, height) {}

    bool feed(const Bytes& packet) { return decoder.DecodeImagePacket(packet); }
    Picture frame() const { return fx::wholeFrame(*decoder.ImagePtr()); }
    Picture region(uint32_t x, uint32_t y, uint32_t width, uint32_t height) const {
        return fx::frameRegion(*decoder.ImagePtr(), x, y, width, height);
    }
    // A self-contained full-image block of one 3-3-2 colour.
    bool fill(uint8_t colour332) {
        return feed(stream.packet(0, 0, kWidth, kHeight, image::kFormatRaw332, true,
                                  Bytes(size_t(kWidth) * kHeight, colour332)));
    }

    std::shared_ptr<fx::FakeScreenSession> session = std::make_shared<fx::FakeScreenSession>();
    ImgDecode decoder{session};
    ImageStream stream;
};

// `picture` with the block at (x, y) replaced by `block`.
Picture withBlock(Picture picture, const Picture& block, uint32_t x, uint32_t y) {
    for (uint32_t row = 0; row < block.height; ++row) {
        std::memcpy(picture.pixels.data() + ((size_t(y) + row) * picture.width + x) * 4,
                    block.pixels.data() + size_t(row) * block.width * 4, size_t(block.width) * 4);
    }
    return picture;
}

// ---------------------------------------------------------------------------
// Every lossless format, self-contained and as a delta, through the whole
// decode path into the frame buffer, pixel for pixel.

struct FormatCase {
    const char* name;
    uint8_t format;
    Palette palette;
    std::function<Bytes(const Picture&)> encode;
    std::function<Bytes(const Picture&, const Picture&)> encodeDelta;
};

class LosslessFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LosslessFormat, DrawsExactly) {
    const FormatCase& c = GetParam();
    Decoding d;
    const Picture first = fx::randomPicture(kWidth, kHeight, c.palette, 11);
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, kWidth, kHeight, c.format, true, c.encode(first))));
    ASSERT_TRUE(samePicture(first, d.region(0, 0, kWidth, kHeight))) << "self-contained";

    // A delta block inside the image: its pixels change, the rest stays.
    const uint32_t x = 8, y = 10, width = 24, height = 15;
    const Picture under = d.region(x, y, width, height);
    const Picture changed = fx::changedPicture(under, c.palette, 4, 12);
    ASSERT_TRUE(d.feed(d.stream.packet(x, y, width, height, c.format, false, c.encodeDelta(under, changed))));
    EXPECT_TRUE(samePicture(withBlock(first, changed, x, y), d.region(0, 0, kWidth, kHeight))) << "delta";
}

INSTANTIATE_TEST_SUITE_P(
    ImgDecode, LosslessFormat,
    ::testing::Values(FormatCase{"Raw15", image::kFormatRaw15, Palette::Rgb15, fx::encodeRaw15, fx::encodeDelta15},
                      FormatCase{"Raw12", image::kFormatRaw12, Palette::Rgb12, fx::encodePlanar12, fx::encodeDelta12},
                      FormatCase{"Raw332", image::kFormatRaw332, Palette::Rgb332, fx::encodeRaw332, fx::encodeDelta332},
                      FormatCase{"Gray", image::kFormatGray, Palette::Gray4, fx::encodeGray4, fx::encodeDeltaGray5},
                      FormatCase{"RLE15", image::kFormatRLE15, Palette::Rgb15, fx::encodeRLE15, fx::encodeDeltaRLE15},
                      FormatCase{"RLE332", image::kFormatRLE332, Palette::Rgb332, fx::encodeRLE332,
                                 fx::encodeDeltaRLE332},
                      FormatCase{"RLE24", image::kFormatRLE24, Palette::Rgb24, fx::encodeRLE24, fx::encodeDeltaRLE24}),
    [](const auto& info) { return std::string(info.param.name); });

// The JPEG formats: a flat colour in the middle of every channel cut, so
// the decode's rounding cannot move it to a neighbouring value.
struct JpegFormatCase {
    uint8_t format;
    bool gray;
    // As drawn from (204, 76, 108); none for full colour, which shows the
    // decode's own rounding.
    std::optional<std::array<uint8_t, 3>> drawn;
};

// The first pixel of a plain decode of `jpeg`.
std::array<uint8_t, 3> plainColour(const Bytes& jpeg) {
    Picture one = fx::flatPicture(24, 15, 0, 0, 0);
    EXPECT_TRUE(viewer::DecodeFullTurboJPEG_RGB32(jpeg, one.block()));
    return {one.pixels[0], one.pixels[1], one.pixels[2]};
}

class JpegFormat : public ::testing::TestWithParam<JpegFormatCase> {};

TEST_P(JpegFormat, DrawsTheBlockAsSelfContainedAndAsDelta) {
    const JpegFormatCase& c = GetParam();
    Decoding d;
    ASSERT_TRUE(d.fill(0));
    const Bytes jpeg = fx::encodeJpeg(fx::flatPicture(24, 15, 204, 76, 108), 100, c.gray);
    const auto colour = c.drawn ? *c.drawn : plainColour(jpeg);
    const Picture drawn = fx::flatPicture(24, 15, colour[0], colour[1], colour[2]);
    const Picture black = fx::flatPicture(kWidth, kHeight, 0, 0, 0);

    ASSERT_TRUE(d.feed(d.stream.packet(8, 10, 24, 15, c.format, true, jpeg)));
    EXPECT_TRUE(samePicture(withBlock(black, drawn, 8, 10), d.frame()));
    ASSERT_TRUE(d.fill(0));
    ASSERT_TRUE(d.feed(d.stream.packet(8, 10, 24, 15, c.format, false, jpeg)));
    // Full-colour JPEG blocks are self-contained only: a delta one is
    // accepted and ignored.
    EXPECT_TRUE(samePicture(c.format == image::kFormatJpeg32Full ? black : withBlock(black, drawn, 8, 10), d.frame()));
}

INSTANTIATE_TEST_SUITE_P(ImgDecode, JpegFormat,
                         ::testing::Values(JpegFormatCase{7, false, {{200, 72, 104}}},
                                           JpegFormatCase{12, false, {{200, 72, 104}}},
                                           JpegFormatCase{13, true, {{200, 200, 200}}},
                                           JpegFormatCase{14, false, {{219, 73, 85}}},
                                           JpegFormatCase{15, false, {{192, 64, 96}}}, JpegFormatCase{17, false, {}},
                                           JpegFormatCase{18, false, {}}),
                         [](const auto& info) { return "Format" + std::to_string(info.param.format); });

// ---------------------------------------------------------------------------
// Damaged packets: each is refused with its log line and leaves the frame
// as it was; the sequence number moves on only for a packet whose header
// and number were sound.

struct DamageCase {
    const char* name;
    std::function<Bytes(ImageStream&)> make;
    const char* logLine;
    bool advancesSequence;
};

Bytes validBlock(ImageStream& stream) { return stream.packet(4, 4, 8, 2, image::kFormatRaw332, true, Bytes(16, 0xE0)); }

Bytes withHeader(ImageStream& stream, const std::function<void(image::Header&)>& change) {
    auto header = stream.header(4, 4, 8, 2, image::kFormatRaw332, true);
    change(header);
    return stream.packet(header, Bytes(16, 0xE0));
}

const std::vector<DamageCase>& damageCases() {
    static const std::vector<DamageCase> cases = {
        {"TooShort",
         [](ImageStream& s) {
             auto p = validBlock(s);
             p.resize(59);
             return p;
         },
         "Too small!!", false},
        {"HeaderChecksum",
         [](ImageStream& s) {
             auto p = validBlock(s);
             p[image::kBlockXOffset] ^= 1;
             return p;
         },
         "Invalid image header CRC...", false},
        {"SequenceTooHigh",
         [](ImageStream& s) {
             s.setNextSequenceNumber(3);
             return validBlock(s);
         },
         "Invalid sequence number... Received 3 expected 2", false},
        {"SequenceRepeated",
         [](ImageStream& s) {
             s.setNextSequenceNumber(1);
             return validBlock(s);
         },
         "Invalid sequence number... Received 1 expected 2", false},
        {"PayloadLongerThanDeclared",
         [](ImageStream& s) {
             auto p = validBlock(s);
             p.push_back(0);
             return p;
         },
         "Size doesn't match...", true},
        {"PayloadShorterThanDeclared",
         [](ImageStream& s) {
             auto p = validBlock(s);
             p.pop_back();
             return p;
         },
         "Size doesn't match...", true},
        {"PayloadChecksum",
         [](ImageStream& s) {
             auto p = validBlock(s);
             p.back() ^= 0x40;
             return p;
         },
         "Image CRC check failed...", true},
        {"ImageTooWide", [](ImageStream& s) { return withHeader(s, [](auto& h) { h.imageWidth = 16385; }); },
         "Size too large", true},
        {"ScreenTooHigh", [](ImageStream& s) { return withHeader(s, [](auto& h) { h.screenHeight = 16385; }); },
         "Size too large", true},
        {"HugeSizes",
         [](ImageStream& s) {
             return withHeader(s, [](auto& h) { h.screenWidth = h.imageWidth = h.imageHeight = 0xFFFFFFFF; });
         },
         "Size too large", true},
        {"BlockPastTheRightEdge", [](ImageStream& s) { return withHeader(s, [](auto& h) { h.blockX = kWidth - 7; }); },
         "Block outside the image", true},
        {"BlockPastTheTop", [](ImageStream& s) { return withHeader(s, [](auto& h) { h.blockY = kHeight - 1; }); },
         "Block outside the image", true},
        {"BlockPositionOverflows", [](ImageStream& s) { return withHeader(s, [](auto& h) { h.blockX = 0xFFFFFFFF; }); },
         "Block outside the image", true},
        {"HugeBlock",
         [](ImageStream& s) { return withHeader(s, [](auto& h) { h.blockWidth = h.blockHeight = 0x80000000; }); },
         "Block outside the image", true},
    };
    return cases;
}

class DamagedPacket : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPacket, IsRefusedAndChangesNothing) {
    const DamageCase& c = GetParam();
    Decoding d;
    ASSERT_TRUE(d.fill(0x1C));
    const Picture before = d.frame();
    const uint8_t formatBefore = d.decoder.ImgFormat();
    const int stampsBefore = d.session->imageTimes;

    ImageStream damagedStream = d.stream;
    LogCapture log;
    EXPECT_FALSE(d.feed(c.make(damagedStream)));
    EXPECT_TRUE(log.contains(c.logLine)) << (log.lines().empty() ? "" : log.lines().back());
    EXPECT_TRUE(samePicture(before, d.frame()));
    EXPECT_EQ(d.decoder.ImgWidth(), kWidth);
    EXPECT_EQ(d.decoder.ImgFormat(), formatBefore);
    EXPECT_EQ(d.session->imageTimes, stampsBefore);
    EXPECT_EQ(d.decoder.LastSeqNumber(), c.advancesSequence ? 2u : 1u);

    // The next sound block with the expected number draws.
    d.stream.setNextSequenceNumber(uint32_t(d.decoder.LastSeqNumber()) + 1);
    ASSERT_TRUE(d.feed(validBlock(d.stream)));
    EXPECT_TRUE(samePicture(fx::flatPicture(8, 2, 255, 0, 0), d.region(4, 4, 8, 2)));
}

INSTANTIATE_TEST_SUITE_P(ImgDecode, DamagedPacket, ::testing::ValuesIn(damageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged payloads pass the packet checks (their checksums are right) and
// draw only inside their block: runs past the end, counts past the buffers,
// more words than the block has.
TEST(ImgDecode, DamagedPayloadsDrawOnlyInsideTheirBlock) {
    std::vector<std::pair<uint8_t, Bytes>> payloads;
    Bytes maxCounts16, maxCounts8;
    for (int i = 0; i < 300; ++i) {
        for (uint8_t b : {0x34, 0x12, 0x34, 0x12, 0xFF, 0xFF}) maxCounts16.push_back(b);
        for (uint8_t b : {0x55, 0x55, 0xFF}) maxCounts8.push_back(b);
    }
    const uint8_t allFormats[] = {1, 2, 3, 4, 5, 6, 16};
    for (uint8_t format : allFormats) {
        payloads.push_back({format, maxCounts16});
        payloads.push_back({format, maxCounts8});
        payloads.push_back({format, Bytes(5000, 0xFF)});
        payloads.push_back({format, Bytes(5000, 0x7F)});
        payloads.push_back({format, Bytes(3, 0x3F)});
    }
    for (const auto& [format, payload] : payloads) {
        for (bool selfContained : {true, false}) {
            SCOPED_TRACE(std::to_string(format) + (selfContained ? " self-contained" : " delta"));
            Decoding d;
            ASSERT_TRUE(d.fill(0x1C));
            ASSERT_TRUE(d.feed(d.stream.packet(8, 10, 24, 15, format, selfContained, payload)));
            // Outside the block the frame is as it was.
            Picture frame = d.frame();
            const Picture green = fx::flatPicture(kWidth, kHeight, 0, 255, 0);
            EXPECT_TRUE(samePicture(green, withBlock(frame, fx::flatPicture(24, 15, 0, 255, 0), 8, 10)));
        }
    }
}

// A format-1 payload with more words than the block: the block takes its
// first words, the rest is cut.
TEST(ImgDecode, OversizedRaw15PayloadIsCut) {
    Decoding d;
    const Picture block = fx::randomPicture(6, 4, Palette::Rgb15, 3);
    Bytes payload = fx::encodeRaw15(block);
    payload.resize(payload.size() * 3, 0xFF);
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 6, 4, image::kFormatRaw15, true, payload)));
    EXPECT_TRUE(samePicture(block, d.region(0, 0, 6, 4)));
}

// ---------------------------------------------------------------------------
// The packet and state rules.

TEST(ImgDecode, EmptyPayloadAdvancesTheSequenceAndDrawsNothing) {
    Decoding d;
    const Bytes packet = d.stream.packet(0, 0, kWidth, kHeight, image::kFormatRaw332, true, {});
    ASSERT_EQ(packet.size(), image::kHeaderSize);
    EXPECT_TRUE(d.feed(packet));
    EXPECT_EQ(d.decoder.LastSeqNumber(), 1u);
    EXPECT_EQ(d.decoder.ImagePtr(), nullptr);
    EXPECT_EQ(d.session->imageTimes, 0);
}

TEST(ImgDecode, AWrongSequenceNumberRefusesEveryBlockUntilTheExpectedOne) {
    Decoding d;
    ASSERT_TRUE(d.fill(0));
    d.stream.setNextSequenceNumber(3);
    EXPECT_FALSE(d.fill(0xE0));
    EXPECT_FALSE(d.fill(0xE0));  // 4
    d.stream.setNextSequenceNumber(2);
    EXPECT_TRUE(d.fill(0xE0));
    EXPECT_EQ(d.decoder.LastSeqNumber(), 2u);
}

TEST(ImgDecode, ExtraFlagsAreKept) {
    Decoding d;
    auto header = d.stream.header(0, 0, 1, 1, image::kFormatRaw332, true);
    header.extraFlags = {-7, 1};
    ASSERT_TRUE(d.feed(d.stream.packet(header, Bytes{0})));
    EXPECT_EQ(d.decoder.ExtraFlags().MouseShape, -7);
    EXPECT_EQ(d.decoder.ExtraFlags().RemoteClipBoardChanged, 1);
}

// A block with Y = 0 covers the frame's bottom rows: its first payload row
// is the frame's last row.
TEST(ImgDecode, BlockRowsRunUpFromTheImageBottom) {
    Decoding d(4, 3);
    const Bytes payload = {0xE0, 0xE0, 0x03, 0x03};  // bottom row red, the row above blue
    ASSERT_TRUE(d.feed(d.stream.packet(1, 0, 2, 2, image::kFormatRaw332, true, payload)));
    d.decoder.ImagePtr()->read([](noxa::ByteView pixels) {
        const auto at = [&](uint32_t row, uint32_t x) { return pixels.data() + (row * 4 + x) * 4; };
        EXPECT_EQ(fx::pixelText(at(2, 1)), "255,0,0,255");
        EXPECT_EQ(fx::pixelText(at(2, 2)), "255,0,0,255");
        EXPECT_EQ(fx::pixelText(at(1, 1)), "0,0,255,255");
        EXPECT_EQ(fx::pixelText(at(0, 1)), "0,0,0,0") << "a new frame buffer is all zero";
        EXPECT_EQ(fx::pixelText(at(2, 0)), "0,0,0,0");
    });
}

// The first block and every block after a change of the image size must be
// self-contained: a delta has no picture to apply to.
TEST(ImgDecode, DeltaBlocksWaitForASelfContainedBlockAfterASizeChange) {
    Decoding d;
    const Bytes red(16, 0xE0);
    const Picture redBlock = fx::flatPicture(8, 2, 255, 0, 0);
    EXPECT_TRUE(d.feed(d.stream.packet(0, 0, 8, 2, image::kFormatRaw332, false, Bytes{0x10, 0x00, 0xE0})));
    EXPECT_TRUE(d.decoder.changedMonitor());
    EXPECT_EQ(d.frame().pixels, Bytes(size_t(kWidth) * kHeight * 4, 0)) << "nothing drawn";

    ASSERT_TRUE(d.fill(0x03));
    EXPECT_FALSE(d.decoder.changedMonitor());
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 8, 2, image::kFormatRaw332, true, red)));
    EXPECT_TRUE(samePicture(redBlock, d.region(0, 0, 8, 2)));

    // A new image size: a new, zeroed frame buffer; a delta draws nothing,
    // the next self-contained block does.
    d.stream.setImageSize(20, 10);
    const Bytes delta = {0x02, 0x00, 0xE0, 0xE0};
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 2, 1, image::kFormatRaw332, false, delta)));
    EXPECT_EQ(d.decoder.ImagePtr()->width(), 20u);
    EXPECT_EQ(d.decoder.CurrentWidth(), 20u);
    EXPECT_EQ(d.frame().pixels, Bytes(20 * 10 * 4, 0));
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 8, 2, image::kFormatRaw332, true, red)));
    EXPECT_TRUE(samePicture(redBlock, d.region(0, 0, 8, 2)));
}

TEST(ImgDecode, UnknownFormatsDrawNothing) {
    for (uint8_t format : {0, 19, 200, 254}) {
        Decoding d;
        ASSERT_TRUE(d.fill(0x03));
        const Picture before = d.frame();
        EXPECT_TRUE(d.feed(d.stream.packet(0, 0, 4, 4, format, true, Bytes(64, 0xFF))));
        EXPECT_TRUE(samePicture(before, d.frame())) << int(format);
        EXPECT_EQ(d.decoder.ImgFormat(), format);
    }
}

// Garbage, and a JPEG of the block's size cut short (TurboJPEG draws what
// it got and grey for the rest before it reports the failure): the frame
// keeps its content.
TEST(ImgDecode, UndecodableJpegKeepsTheFrame) {
    const Bytes whole = fx::encodeJpeg(fx::randomPicture(16, 8, Palette::Rgb24, 9), 90);
    const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(whole.size() * 2 / 3));
    for (uint8_t format : {7, 13, 14, 15, 17, 18}) {
        for (const Bytes& payload : {Bytes(300, 0x5A), cut}) {
            Decoding d;
            ASSERT_TRUE(d.fill(0x03));
            const Picture before = d.frame();
            LogCapture log;
            EXPECT_TRUE(d.feed(d.stream.packet(4, 4, 16, 8, format, true, payload)));
            EXPECT_TRUE(log.contains("Unable to decompress jpeg data")) << int(format);
            EXPECT_TRUE(samePicture(before, d.frame())) << int(format) << " " << payload.size();
        }
    }
}

// ---------------------------------------------------------------------------
// The block cache.

TEST(ImgDecode, CachedBlocksAreDrawnByReference) {
    Decoding d;
    ASSERT_TRUE(d.fill(0));
    const Picture block = fx::randomPicture(8, 6, Palette::Rgb332, 5);
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 8, 6, image::kFormatRaw332, true, fx::encodeRaw332(block))));
    const uint32_t cachedSequence = d.stream.nextSequenceNumber() - 1;
    const auto cache = d.decoder.cacheController();
    ASSERT_NE(cache, nullptr);
    const size_t cached = cache->blockCount();

    ASSERT_TRUE(d.feed(d.stream.cachedBlock(30, 20, 8, 6, cachedSequence)));
    EXPECT_TRUE(samePicture(block, d.region(30, 20, 8, 6)));
    EXPECT_EQ(cache->blockCount(), cached) << "a reference is not cached again";
    EXPECT_EQ(cache->getBlock(cachedSequence)->hit, 2u) << "the reference and this look-up";

    // A number the cache does not hold draws nothing.
    const Picture before = d.frame();
    ASSERT_TRUE(d.feed(d.stream.cachedBlock(0, 0, 8, 6, 999)));
    EXPECT_TRUE(samePicture(before, d.frame()));
    EXPECT_EQ(cache->blockCount(), cached);
}

// A cached block larger than the referencing block would overrun the block
// buffer: it is not drawn. A smaller one fills the start of the block.
TEST(ImgDecode, CachedBlockOfAnotherSize) {
    Decoding d;
    ASSERT_TRUE(d.fill(0));
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 8, 6, image::kFormatRaw332, true, Bytes(48, 0xE0))));
    const uint32_t large = d.stream.nextSequenceNumber() - 1;
    ASSERT_TRUE(d.feed(d.stream.packet(0, 0, 2, 1, image::kFormatRaw332, true, Bytes(2, 0x03))));
    const uint32_t small = d.stream.nextSequenceNumber() - 1;
    ASSERT_TRUE(d.fill(0));

    LogCapture log;
    const Picture before = d.frame();
    ASSERT_TRUE(d.feed(d.stream.cachedBlock(10, 10, 4, 2, large)));
    EXPECT_TRUE(log.contains("is larger than the block 4x2"));
    EXPECT_TRUE(samePicture(before, d.frame()));

    ASSERT_TRUE(d.feed(d.stream.cachedBlock(10, 10, 4, 1, small)));
    // The rest of the block keeps the frame's content (black, from the fill).
    Picture expected = fx::flatPicture(4, 1, 0, 0, 0);
    expected.pixels[2] = expected.pixels[6] = 255;
    EXPECT_TRUE(samePicture(expected, d.region(10, 10, 4, 1)));
}

TEST(ImgDecode, NothingIsCachedWithoutTheAgentsSupport) {
    Decoding d;
    d.session->supportsCache = false;
    ASSERT_TRUE(d.fill(0xE0));
    EXPECT_EQ(d.decoder.cacheController(), nullptr);
    ASSERT_TRUE(d.feed(d.stream.cachedBlock(0, 0, 4, 4, 1)));
    EXPECT_TRUE(samePicture(fx::flatPicture(kWidth, kHeight, 255, 0, 0), d.frame()));
}

TEST(ImgDecode, CacheFlushRequestReplyAndDisposal) {
    Decoding d;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.fill(uint8_t(i)));
    const auto cache = d.decoder.cacheController();
    ASSERT_EQ(cache->blockCount(), 3u);

    d.decoder.sendFlushCacheRequest({1, 0x01020304});
    ASSERT_EQ(d.session->flushes.size(), 1u);
    EXPECT_EQ(d.session->flushes[0], (Bytes{1, 0, 0, 0, 4, 3, 2, 1}));

    // The agent's reply drops the blocks it names; a trailing partial number
    // is ignored.
    d.decoder.processCacheFlushResponse(Bytes{1, 0, 0, 0, 9, 0, 0, 0, 2, 0});
    EXPECT_EQ(cache->blockCount(), 2u);
    EXPECT_EQ(cache->getBlock(1), nullptr);
    d.decoder.disposeCache();
    EXPECT_EQ(cache->blockCount(), 0u);
}

// ---------------------------------------------------------------------------
// Readers on other threads never see a block half written: while the
// decoder lays whole-image blocks of alternating colours, every frame a
// reader looks at is of one colour.
TEST(ImgDecode, ReadersNeverSeeAHalfWrittenBlock) {
    constexpr uint32_t kSide = 256;
    Decoding d(kSide, kSide);
    d.session->supportsCache = false;
    const auto fill = [&](uint8_t colour) {
        return d.feed(d.stream.packet(0, 0, kSide, kSide, image::kFormatRaw332, true, Bytes(kSide * kSide, colour)));
    };
    ASSERT_TRUE(fill(0xE0));
    const auto frame = d.decoder.ImagePtr();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done) {
            frame->read([&](noxa::ByteView pixels) {
                for (size_t i = 4; i < pixels.size(); i += 4) {
                    if (std::memcmp(pixels.data() + i, pixels.data(), 4) != 0) {
                        ++torn;
                        break;
                    }
                }
            });
            ++reads;
        }
    });
    for (int i = 0; i < 200 || reads < 20; ++i) ASSERT_TRUE(fill(i % 2 ? 0x03 : 0xE0));
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
