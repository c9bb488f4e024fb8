/*
 * These tests check OpusDecoderWrapper, which decodes Opus packets into a ring of fixed-size nodes
 * and hands them back through ReadDecodedDataFromStream. The constructor takes channels, rate,
 * bits and a node count, and sizes each node from the format. AddEncodedBytes decodes one packet
 * into the next free node, and a read copies out the oldest busy node and frees it. Together the
 * tests cover ring sizing, refusal when the ring is full, clamping of the announced length, logged
 * refusals that change nothing, ordering after an underrun, and 16-bit output.
 */
#include "viewer/remoteaudio/OpusDecoderWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "remoteaudio/RemoteAudioTestSupport.h"
#include "support/LogCapture.h"

namespace {

using farlink::test::AgentAudioEncoder;
using viewer::OpusDecoderWrapper;

// One format and the ring shape it must produce. A node holds 10 ms: at 48000 Hz, stereo and 32
// bits that is 480 frames × 2 × 4 = 3840 bytes, and at 16000 Hz, mono and 16 bits it is 160 × 1 ×
// 2 = 320.
struct NodeSizeCase {
    uint16_t channels;
    int32_t rate;
    uint16_t bits;
    int32_t nodeCount;
    int32_t expectedNodes;
    int32_t expectedNodeBytes;
};

class NodeSizeTest : public testing::TestWithParam<NodeSizeCase> {};

TEST_P(NodeSizeTest, RingHoldsTenMillisecondsPerNode) {
    const auto& c = GetParam();
    OpusDecoderWrapper decoder(c.channels, c.rate, c.bits, c.nodeCount);
    // A state of 0 means the decoder was created; the 44.1 kHz case further down gives a nonzero
    // state and no ring.
    ASSERT_EQ(decoder.state(), 0);
    ASSERT_NE(decoder.ring(), nullptr);
    EXPECT_EQ(decoder.ring()->nodeCount(), c.expectedNodes);
    EXPECT_EQ(decoder.ring()->GetFirstNode()->capacity, c.expectedNodeBytes);
    // A freshly built ring has all of its nodes free.
    EXPECT_EQ(decoder.ring()->GetFreeNodeCount(), c.expectedNodes);
}

// A node count of 0 lets the wrapper choose, which gives 400 in the first two cases; the third
// case asks for 8 and gets 8.
INSTANTIATE_TEST_SUITE_P(Formats, NodeSizeTest,
                         testing::Values(NodeSizeCase{2, 48000, 32, 0, 400, 3840},
                                         NodeSizeCase{2, 48000, 16, 0, 400, 1920},
                                         NodeSizeCase{1, 16000, 16, 8, 8, 320}));

TEST(OpusDecoderWrapperTest, FullRingRefusesTheNextPacketUntilOneNodeIsRead) {
    OpusDecoderWrapper decoder(2, 48000, 32, 0);
    AgentAudioEncoder agent;
    for (int i = 0; i < 400; ++i) {
        const auto packet = agent.tonePacket(440);
        ASSERT_TRUE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), AgentAudioEncoder::kDecodedBytes))
            << "packet " << i;
        // Half the ring ends the pre-buffering wait, one node less does not.
        if (i == 198) {
            EXPECT_FALSE(decoder.HasEnoughBufferedData());
        }
        // Index 199 is the 200th packet, exactly half of the 400 nodes.
        if (i == 199) {
            EXPECT_TRUE(decoder.HasEnoughBufferedData());
        }
    }
    EXPECT_TRUE(decoder.ring()->IsFull());
    {
        LogCapture log;
        const auto packet = agent.tonePacket(440);
        // The 401st packet finds no free node, so it is refused and logged.
        EXPECT_FALSE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), AgentAudioEncoder::kDecodedBytes));
        EXPECT_TRUE(log.contains("AddEncodedBytes Buffer is full..."));
    }
    // A read shorter than the node copies that much and frees the node.
    std::vector<uint8_t> out(100, 0xEE);
    EXPECT_TRUE(decoder.ReadDecodedDataFromStream(int32_t(out.size()), out.data()));
    // Reading 100 bytes of a 3840-byte node still frees the whole node, so 400 busy nodes drop to
    // 399.
    EXPECT_EQ(decoder.ring()->GetBusyNodeCount(), 399);
    const auto packet = agent.tonePacket(440);
    // The freed node takes the next packet and fills the ring again.
    EXPECT_TRUE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), AgentAudioEncoder::kDecodedBytes));
    EXPECT_TRUE(decoder.ring()->IsFull());
}

// The tone packet decodes to 3840 bytes. An announcement of 1000 keeps 1000, 100000 is cut to the
// node capacity of 3840, and -5 gives 0.
TEST(OpusDecoderWrapperTest, NodeTakesTheSmallerOfTheAnnouncedAndTheDecodedLength) {
    AgentAudioEncoder agent;
    for (const auto& [announced, kept] : std::vector<std::pair<int32_t, int32_t>>{
             {1000, 1000}, {3840, 3840}, {100000, 3840}, {-5, 0}}) {
        // Each pass builds a new decoder, so the first node is always the one just filled.
        OpusDecoderWrapper decoder(2, 48000, 32, 4);
        const auto packet = agent.tonePacket(440);
        ASSERT_TRUE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), announced));
        EXPECT_EQ(decoder.ring()->GetFirstNode()->size, kept) << announced;
        EXPECT_LE(decoder.ring()->GetFirstNode()->size, decoder.ring()->GetFirstNode()->capacity);
    }
}

TEST(OpusDecoderWrapperTest, RefusalsAreLoggedAndChangeNothing) {
    AgentAudioEncoder agent;
    const auto tone = agent.tonePacket(440);
    const noxa::Bytes twentyMs = [] {
        // A 20 ms packet does not fit the 10 ms a node holds.
        int error = 0;
        OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
        std::vector<float> samples(960 * 2, 0.25f);
        noxa::Bytes packet(4000);
        packet.resize(size_t(opus_encode_float(encoder, samples.data(), 960, packet.data(), 4000)));
        opus_encoder_destroy(encoder);
        return packet;
    }();
    struct Case {
        const char* name;
        int32_t rate;
        noxa::Bytes packet;
        const char* logged;
    };
    // Each case must be refused with its own log line: 44.1 kHz has no decoder, the empty packet
    // is passed as nullptr with size 0, and the 20 ms packet fails to decode.
    const std::vector<Case> cases = {
        {"44.1 kHz", 44100, tone, "Opus decoder is in an invalid state..."},
        {"empty packet", 48000, {}, "Invalid data..."},
        {"20 ms packet", 48000, twentyMs, "Failed to decode with error - "},
    };
    for (const auto& c : cases) {
        LogCapture log;
        OpusDecoderWrapper decoder(2, c.rate, 32, 0);
        EXPECT_FALSE(decoder.AddEncodedBytes(c.packet.empty() ? nullptr : c.packet.data(),
                                             int32_t(c.packet.size()), AgentAudioEncoder::kDecodedBytes))
            << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // The 44.1 kHz decoder has no ring, so the busy count is checked only where a ring exists.
        if (decoder.ring()) {
            EXPECT_EQ(decoder.ring()->GetBusyNodeCount(), 0) << c.name;
        }
    }
    // No decoder for 44.1 kHz, and no ring allocated for it either.
    OpusDecoderWrapper refused(2, 44100, 32, 0);
    EXPECT_NE(refused.state(), 0);
    EXPECT_EQ(refused.ring(), nullptr);
    std::vector<uint8_t> out(3840);
    // A wrapper without a decoder refuses reads as well.
    EXPECT_FALSE(refused.ReadDecodedDataFromStream(3840, out.data()));
}

TEST(OpusDecoderWrapperTest, AudioAfterAnUnderrunComesOutInTheOrderItWentIn) {
    OpusDecoderWrapper decoder(2, 48000, 32, 8);
    AgentAudioEncoder agent;
    std::vector<uint8_t> out(3840, 0xEE);
    const auto add = [&](int tag) {
        // Each node's content is told apart by its decoded length.
        const auto packet = agent.tonePacket(440);
        // Tag 1 announces 1008 bytes and tag 2 announces 1016, so the length copied out shows
        // which node was read.
        ASSERT_TRUE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), 1000 + tag * 8));
    };
    add(0);
    // This read empties the ring, so the next read underruns.
    ASSERT_TRUE(decoder.ReadDecodedDataFromStream(3840, out.data()));
    // Underrun: nothing ready, zeros, and the reader stays.
    out.assign(out.size(), 0xEE);
    EXPECT_FALSE(decoder.ReadDecodedDataFromStream(3840, out.data()));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0; }));
    add(1);
    add(2);
    for (int expected = 1; expected <= 2; ++expected) {
        out.assign(out.size(), 0xEE);
        ASSERT_TRUE(decoder.ReadDecodedDataFromStream(3840, out.data()));
        // The copied length is the node's size; the rest stays zero.
        const size_t copied = size_t(1000 + expected * 8);
        EXPECT_NE(out[copied - 1], 0xEE);
        // If the nodes came out swapped, the first read would copy 1016 bytes, and bytes from 1008
        // on would hold decoded audio instead of zeros.
        EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(copied), out.end(), [](uint8_t b) { return b == 0; }))
            << "node " << expected << " read out of order";
    }
    EXPECT_EQ(decoder.ring()->GetBusyNodeCount(), 0);
}

// With 16 bits one 10 ms stereo packet decodes to 480 × 2 × 2 = 1920 bytes, which is 960 int16
// values.
TEST(OpusDecoderWrapperTest, SixteenBitFormatDecodesTheToneToIntegers) {
    OpusDecoderWrapper decoder(2, 48000, 16, 0);
    AgentAudioEncoder agent;
    std::vector<int16_t> heard;
    for (int i = 0; i < 20; ++i) {
        const auto packet = agent.tonePacket(1000);
        ASSERT_TRUE(decoder.AddEncodedBytes(packet.data(), int32_t(packet.size()), 1920));
        std::vector<int16_t> out(960);
        ASSERT_TRUE(decoder.ReadDecodedDataFromStream(1920, reinterpret_cast<uint8_t*>(out.data())));
        heard.insert(heard.end(), out.begin(), out.end());
    }
    const auto loudest = std::max_element(heard.begin(), heard.end());
    // tonePacket's default amplitude is 0.5, about 16383 in int16, so 8000 leaves room for codec
    // loss.
    EXPECT_GT(*loudest, 8000) << "a tone of half the full scale";
}

}  // namespace
