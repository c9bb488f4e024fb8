/*
 * These tests drive the viewer's image pipeline end to end against a fake agent that supports
 * image flow control and the bitmap cache. The fixture's send() pushes an image packet to the
 * viewer and keeps a running count of images and of the bytes the agent would put on the wire. The
 * test fills the cache past its memory threshold and advances the clock to trigger the memory
 * check. It then checks which blocks the flush request names, that the final frame matches the
 * agent's picture, and that the last flow-control acknowledgement totals every byte sent.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "AgentScreenFixture.h"
#include "ScreenTestSupport.h"
#include "fixtures/FakeAgent.h"
#include "fixtures/FrameReader.h"
#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TcpSocket.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/screen/ImageFlow.h"
#include "viewer/screen/ScreenSession.h"

namespace {

using namespace std::chrono_literals;
using noxa::Bytes;
using viewer::VuConnection;
namespace image = viewer::image;
namespace screen = test::screen;

// In SetUp the fake agent answers each flush request by echoing its payload under the reply type.
constexpr uint32_t kFlushRequest = 0x20000001;
constexpr uint32_t kFlushReply = 0x20000002;

// What the agent puts on the wire for a payload: above 32 bytes compressed
// when that is shorter.
uint64_t sentSize(const Bytes& payload) {
    // Payloads of up to 32 bytes count as they are; larger ones are compressed at zlib level 9,
    // and the shorter of the two sizes counts.
    if (payload.size() <= 32) return payload.size();
    Bytes packed(compressBound(payload.size()));
    uLongf length = packed.size();
    EXPECT_EQ(compress2(packed.data(), &length, payload.data(), payload.size(), 9), Z_OK);
    return std::min<uint64_t>(length, payload.size());
}

class AgentImageStream : public screen::AgentScreenFixture {
protected:
    void SetUp() override {
        // The agent drops what the viewer asks it to drop, and says so.
        startSession(
            [](fixtures::FakeAgent& agent, const viewer::VuPacket& packet) {
                if (packet.type == kFlushRequest) agent.send(kFlushReply, packet.data);
            },
            [](VuConnection& made) {
                // Both features must be on for the viewer to send flow-control acknowledgements
                // and to cache blocks.
                made.setSupportsImageFlowControl(true);
                made.setSupportsBitmapCache(true);
            });
        routeFrames();
    }

    // bytesSent and imagesSent are checked at the end against the agent's acknowledgements.
    void send(const Bytes& packet) {
        ASSERT_TRUE(agent->send(1, packet));
        bytesSent += sentSize(packet);
        ++imagesSent;
    }
    std::shared_ptr<viewer::CacheRenderController> cache() const {
        const auto decoder = images->ImgDecoder();
        return decoder ? decoder->cacheController() : nullptr;
    }
    uint64_t bytesSent = 0;
    size_t imagesSent = 0;
};

TEST_F(AgentImageStream, EndsWithTheAgentsPictureAndAcknowledgesEveryByte) {
    constexpr uint32_t kSide = 1024;  // 4 MiB a cached block
    screen::ImageStream stream(kSide, kSide);
    // Whole pictures of changing content: 33 blocks, 132 MiB cached, above
    // the 128 MiB threshold.
    const auto pictureOf = [](uint32_t n) {
        // Red is set on odd n and green when n is a multiple of 3, so consecutive pictures always
        // differ.
        return screen::flatPicture(kSide, kSide, n & 1 ? 255 : 0, n % 3 ? 0 : 255, 0);
    };
    for (uint32_t n = 1; n <= 33; ++n) {
        send(stream.packet(0, 0, kSide, kSide, image::kFormatRaw332, true, screen::encodeRaw332(pictureOf(n))));
    }
    // Blocks 2 and 3 recalled: the most reused, kept at the flush.
    send(stream.cachedBlock(0, 0, kSide, kSide, 2));
    send(stream.cachedBlock(0, 0, kSide, kSide, 3));
    ASSERT_TRUE(waitFor([&] {
        const auto c = cache();
        if (!c || c->blockCount() != 33) return false;
        // The two recalls of blocks 2 and 3 must show up as two numbers in the hit bucket keyed
        // "1" before the check runs.
        for (const auto& [key, numbers] : c->hitBuckets()) {
            if (key == "1") return numbers.size() == 2;
        }
        return false;
    }));

    // The memory check asks, the agent drops and replies.
    clock->advance(viewer::CacheRenderController::kMemoryCheckInterval);
    ASSERT_TRUE(waitFor([&] { return cache()->blockCount() == 16; }));
    const auto requests = agent->receivedOfType(kFlushRequest);
    ASSERT_EQ(requests.size(), 1u);
    std::vector<uint32_t> asked;
    // The request payload is a list of little-endian 32-bit block numbers.
    for (size_t pos = 0; pos + 4 <= requests[0].data.size(); pos += 4) {
        asked.push_back(noxa::loadLE32(requests[0].data.data() + pos));
    }
    // Dropping block 1 and blocks 4 to 19 removes 17 of the 33, which leaves 16: blocks 2, 3 and
    // 20 to 33.
    std::vector<uint32_t> expected = {1};
    for (uint32_t n = 4; n <= 19; ++n) expected.push_back(n);
    EXPECT_EQ(asked, expected);

    // A recall of a kept block, then a picture over its corner.
    send(stream.cachedBlock(0, 0, kSide, kSide, 21));
    const auto corner = screen::randomPicture(64, 32, screen::Palette::Rgb332, 9);
    send(stream.packet(0, 0, 64, 32, image::kFormatRaw332, true, screen::encodeRaw332(corner)));

    // The agent's picture: block 21 with the corner laid over it.
    screen::Picture expectedPicture = pictureOf(21);
    // Each of the 32 corner rows is 64 pixels × 4 bytes, laid into rows 1024 pixels wide.
    for (uint32_t row = 0; row < 32; ++row) {
        std::memcpy(expectedPicture.pixels.data() + size_t(row) * kSide * 4,
                    corner.pixels.data() + size_t(row) * 64 * 4, 64 * 4);
    }
    ASSERT_TRUE(waitFor([&] {
        const auto frame = images->ImgDecoder()->ImagePtr();
        return frame && screen::samePicture(expectedPicture, screen::wholeFrame(*frame));
    }));

    // Waits until there is one flow-control packet for each image sent.
    ASSERT_TRUE(agent->waitUntil(
        [&](const auto& got) {
            return size_t(std::count_if(got.begin(), got.end(), [](const auto& p) {
                       return p.type == VuConnection::kImageFlowControlPacket;
                   })) == imagesSent;
        },
        main.get()));
    const auto acks = agent->receivedOfType(VuConnection::kImageFlowControlPacket);
    ASSERT_EQ(acks.back().data.size(), 8u);
    // The last acknowledgement holds a 64-bit running total as two little-endian 32-bit halves,
    // low half first.
    const uint64_t total =
        uint64_t(noxa::loadLE32(acks.back().data.data())) | uint64_t(noxa::loadLE32(acks.back().data.data() + 4)) << 32;
    EXPECT_EQ(total, bytesSent);
}

}  // namespace
