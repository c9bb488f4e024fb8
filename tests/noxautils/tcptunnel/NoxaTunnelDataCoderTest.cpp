/*
 * Checks NoxaTunnelDataCoder's frame layout. A 16-byte header holds four mark bytes, four reserved
 * bytes, and the id and payload lengths as 32-bit values with the least significant byte first.
 * The id and then the payload follow. Encoding is compared byte for byte. Decoding must accept
 * frames within the limits and return nothing for malformed ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"

using noxa::Bytes;
using noxa::NoxaTunnelDataCoder;

namespace {

using noxa::bytesCopyOf;

// A frame with the given header values, id and payload, whatever they say.
Bytes frameWith(uint32_t idLength, uint32_t payloadLength, std::string_view body) {
    // Writes the mark bytes and four zero reserved bytes, then each length least significant byte
    // first, then the body as given. This lets tests state lengths that disagree with the body.
    Bytes frame = {0x56, 0x75, 0x00, 0x01, 0, 0, 0, 0};
    for (uint32_t value : {idLength, payloadLength}) {
        for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<uint8_t>(value >> shift));
    }
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

}  // namespace

TEST(NoxaTunnelDataCoder, EncodesTheFrameByteForByte) {
    const Bytes frame = NoxaTunnelDataCoder::encodeBuf(bytesCopyOf("hello"), "TNL20240131235959123");
    // 41 = 16 header bytes + 20 id bytes + 5 payload bytes.
    ASSERT_EQ(frame.size(), 41u);
    // Id length 20 and payload length 5 sit at offsets 8 and 12, least significant byte first.
    const Bytes header = {0x56, 0x75, 0x00, 0x01, 0, 0, 0, 0, 20, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 16), header);
    EXPECT_EQ(std::string(frame.begin() + 16, frame.end()), "TNL20240131235959123hello");

    const auto decoded = NoxaTunnelDataCoder::decodeBuf(frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->magicId, "TNL20240131235959123");
    EXPECT_EQ(decoded->data, bytesCopyOf("hello"));
}

TEST(NoxaTunnelDataCoder, AcceptsFramesWithinTheLimits) {
    const std::string longestId(1023, 'a');
    // An id of exactly 1023 bytes is the longest accepted.
    const auto longest = NoxaTunnelDataCoder::decodeBuf(frameWith(1023, 2, longestId + "xy"));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->magicId, longestId);
    EXPECT_EQ(longest->data, bytesCopyOf("xy"));

    // Reserved bytes are ignored, and so is anything after the payload.
    Bytes padded = frameWith(2, 1, "idZtrailing");
    padded[4] = 0xFF;
    const auto trailing = NoxaTunnelDataCoder::decodeBuf(padded);
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->magicId, "id");
    EXPECT_EQ(trailing->data, bytesCopyOf("Z"));

    // Zero lengths with no body decode to an empty id and empty data.
    const auto empty = NoxaTunnelDataCoder::decodeBuf(frameWith(0, 0, ""));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->magicId.empty());
    EXPECT_TRUE(empty->data.empty());
}

TEST(NoxaTunnelDataCoder, DropsMalformedFrames) {
    Bytes shortFrame = frameWith(0, 0, "");
    shortFrame.pop_back();
    Bytes badMark = frameWith(2, 1, "idZ");
    // Changes the last mark byte.
    badMark[3] = 0x02;
    // In the overflow case, 2 + 0xFFFFFFFF wraps to 1 in 32 bits, which would seem to fit the
    // three-byte body; the frame is still expected to be dropped.
    const struct {
        const char* what;
        Bytes frame;
    } cases[] = {
        {"shorter than the header", shortFrame},
        {"wrong frame mark", badMark},
        {"id longer than 1023", frameWith(1024, 0, std::string(1024, 'a'))},
        {"id past the end", frameWith(4, 0, "abc")},
        {"payload past the end", frameWith(2, 2, "idZ")},
        {"lengths that overflow 32 bits", frameWith(2, 0xFFFFFFFFu, "idZ")},
        {"id that is not UTF-8", frameWith(2, 1, "\xC3(Z")},
    };
    for (const auto& c : cases) EXPECT_FALSE(NoxaTunnelDataCoder::decodeBuf(c.frame)) << c.what;
}
