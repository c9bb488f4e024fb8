/*
 * Tests ShareScreen, which sends a start text, image packets holding one horizontal band of the
 * screen each, and a stop packet. Sharing calls GrabAndSendImageDataThread directly, so every pass
 * is under the test's control, collects what SharingPacketsSender sent, and can feed the bands to
 * an ImgDecode with the block cache off. A first run sends eight complete bands from the top down.
 * After that, changed bands go out as deltas, and a format or size request, or a new screen size,
 * starts over with complete bands. Expected pictures are rebuilt from the scripted screen at each
 * format's colour depth and compared pixel for pixel.
 */
#include "viewer/screen/ShareScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "fixtures/ScriptedScreenGrabber.h"
#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"
#include "viewer/screen/BandEncoders.h"
#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/ImgDecode.h"

namespace {

using farlink::test::ScriptedScreenGrabber;
using noxa::Bytes;
using test::screen::Picture;
using viewer::ShareScreen;
namespace image = viewer::image;

// One captured send: the packet type and its payload.
struct Sent {
    uint32_t type;
    Bytes data;
};

// Collects sends under a mutex; take returns all sends so far and empties the list.
class SharingPacketsSender : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, Bytes data) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({type, std::move(data)});
    }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }

    std::vector<Sent> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

// Pseudo-random colours of the screen at (x, y), changing with `seed`.
uint32_t noise(uint32_t x, uint32_t y, uint32_t seed) {
    // A multiplicative hash so that neighbouring pixels and different seeds give unrelated
    // colours, making any misplaced or stale pixel show.
    uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    return (v ^ (v >> 15)) & 0xFFFFFF;
}

// Screen id 7, whose MonitorID the start-text test expects to read back as "7".
ScriptedScreenGrabber::Screen noiseScreen(uint32_t width, uint32_t height, uint32_t seed) {
    return ScriptedScreenGrabber::makeScreen(7, width, height, [seed](uint32_t x, uint32_t y) {
        return noise(x, y, seed);
    });
}

// The technician's side with one screen, and the agent's decoder of what it
// sends. The pass queue runs on a fake clock that the tests never advance:
// passes run only when a test calls one.
struct Sharing : testing::Test {
    // Every Sharing test begins with a 160 × 96 screen already shared.
    void SetUp() override { start(160, 96); }

    // On a restart the grabber, Initialize and the connection are left as they are, so sharing
    // resumes on the same ShareScreen. Either way the start must send exactly one packet, the
    // start packet.
    void start(uint32_t width, uint32_t height, bool restart = false) {
        if (!restart) {
            grabber->setScreens({noiseScreen(width, height, 1)});
            share->Initialize();
            share->setVuConnection(sender);
        }
        ASSERT_TRUE(share->GetMonitorInforByIndex(0));
        ASSERT_TRUE(share->StartShareScreen(*share->screensInformation()[0], "Tech", true, true));
        const auto sent = sender->take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, ShareScreen::kStartSharingPacket);
    }

    // Runs `count` passes and returns the image packets they sent.
    std::vector<Bytes> passes(int count) {
        std::vector<Bytes> packets;
        for (int i = 0; i < count; ++i) {
            share->GrabAndSendImageDataThread();
            for (auto& s : sender->take()) {
                EXPECT_EQ(s.type, ShareScreen::kImagePacket);
                packets.push_back(std::move(s.data));
            }
        }
        return packets;
    }

    // Checks the packet is at least a header long before reading the header from it.
    static image::Header header(const Bytes& packet) {
        EXPECT_GE(packet.size(), image::kHeaderSize);
        return image::readHeader(packet.data());
    }

    // Feeds the packets to the agent's decoder.
    void decode(const std::vector<Bytes>& packets) {
        for (const auto& p : packets) EXPECT_TRUE(decoder.DecodeImagePacket(p));
    }

    // What the agent shows of a screen in `format` after complete bands
    // (`complete`) or deltas: the rows the bands cover, bottom-up as the
    // frame reads back.
    static Picture expected(const ScriptedScreenGrabber::Screen& screen, uint8_t format, bool complete) {
        const uint32_t width = screen.info.width;
        const uint32_t height = screen.info.height;
        Picture picture{width, height, Bytes(size_t(width) * height * 4, 0)};
        for (uint32_t row = 0; row < height; ++row) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* p = screen.pixels.data() + (size_t(height - 1 - row) * width + x) * 4;
                const uint16_t w = uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
                std::array<uint8_t, 3> rgb{};
                using viewer::expand2, viewer::expand3, viewer::expand4, viewer::expand5;
                switch (format) {
                case 1:
                    rgb = {expand5(w >> 10 & 31), expand5(w >> 5 & 31), expand5(w & 31)};
                    break;
                case 2:
                    rgb = {expand4(w >> 11 & 15), expand4(w >> 6 & 15), expand4(w >> 1 & 15)};
                    break;
                case 3: {
                    const uint8_t v = viewer::value332(w);
                    rgb = {expand3(v >> 5), expand3(v >> 2 & 7), expand2(v & 3)};
                    break;
                }
                default: {
                    const uint8_t grey = complete ? expand4(w >> 1 & 15) : expand5(w & 31);
                    rgb = {grey, grey, grey};
                }
                }
                uint8_t* out = picture.pixels.data() + (size_t(row) * width + x) * 4;
                std::copy(rgb.begin(), rgb.end(), out);
                out[3] = 255;
            }
        }
        return picture;
    }

    Picture frame() const { return test::screen::wholeFrame(*decoder.ImagePtr()); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<ScriptedScreenGrabber> grabber = std::make_shared<ScriptedScreenGrabber>();
    std::shared_ptr<SharingPacketsSender> sender = std::make_shared<SharingPacketsSender>();
    std::shared_ptr<ShareScreen> share = ShareScreen::create(grabber, clock);
    std::shared_ptr<test::screen::FakeScreenSession> session = [] {
        auto s = std::make_shared<test::screen::FakeScreenSession>();
        s->supportsCache = false;
        return s;
    }();
    viewer::ImgDecode decoder{session};
};

// The technician name has < and > escaped. The monitor and virtual desktop are both the single 160
// × 96 screen at 0,0, mapping is 0, and the two grants appear as 1 and 0.
TEST_F(Sharing, TheStartTextNamesTheScreenAndTheGrantsWithTheNameEscaped) {
    const auto& screen = *share->screensInformation()[0];
    EXPECT_EQ(screen.MonitorID, "7");
    EXPECT_EQ(screen.Device, "\\\\.\\DISPLAY1");
    EXPECT_EQ(ShareScreen::BuildStartScreenXMLString(screen, "A</tech_name><x>", true, false),
              "<start/><tech_name>A&lt;/tech_name&gt;&lt;x&gt;</tech_name><monitor_offset_x>0</monitor_offset_x>"
              "<monitor_offset_y>0</monitor_offset_y><monitor_width>160</monitor_width><monitor_height>96"
              "</monitor_height><virtual_desktop_left>0</virtual_desktop_left><virtual_desktop_top>0"
              "</virtual_desktop_top><virtual_desktop_width>160</virtual_desktop_width><virtual_desktop_height>96"
              "</virtual_desktop_height><map_to_virtual_desktop>0</map_to_virtual_desktop><allow_keyboard_control>1"
              "</allow_keyboard_control><allow_mouse_control>0</allow_mouse_control>");
}

// Band geometry by capture height: band 0 is the top band; its block Y counts
// from the bottom; rows below the eighth band are never sent.
struct Geometry {
    // bandHeight is height / 8 rounded down. topBlockY is height - bandHeight, and bottomBlockY is
    // the leftover rows under the eighth band. For 1080: 135, 945, 0. For 1050: 131, 919, 2.
    uint32_t height;
    uint32_t bandHeight;
    uint32_t topBlockY;
    uint32_t bottomBlockY;
};

class BandGeometry : public Sharing, public testing::WithParamInterface<Geometry> {
    void SetUp() override { start(8, GetParam().height); }
};

// Sequence numbers start at 1. With no format asked for, the format is raw 3-3-2, and the payload
// length of 8 × bandHeight means one byte per pixel. The stored header checksum must match
// headerChecksum. After the eighth band, a changed screen restarts at the top band as a delta.
TEST_P(BandGeometry, EightBandsFromTheTopDown) {
    const Geometry g = GetParam();
    const auto packets = passes(8);
    ASSERT_EQ(packets.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const auto h = header(packets[k]);
        EXPECT_EQ(h.sequenceNumber, k + 1);
        EXPECT_EQ(h.screenWidth, 8u);
        EXPECT_EQ(h.screenHeight, g.height);
        EXPECT_EQ(h.imageWidth, 8u);
        EXPECT_EQ(h.imageHeight, g.height);
        EXPECT_EQ(h.blockX, 0u);
        EXPECT_EQ(h.blockY, g.height - (k + 1) * g.bandHeight);
        EXPECT_EQ(h.blockWidth, 8u);
        EXPECT_EQ(h.blockHeight, g.bandHeight);
        EXPECT_EQ(h.format, image::kFormatRaw332);  // none asked for
        EXPECT_EQ(h.selfContained, 1);
        EXPECT_EQ(h.extraFlags.MouseShape, 1);
        EXPECT_EQ(h.payloadLength, 8u * g.bandHeight);
        EXPECT_EQ(noxa::loadLE32(packets[k].data() + image::kHeaderChecksumOffset),
                  image::headerChecksum(packets[k].data()));
    }
    EXPECT_EQ(header(packets[0]).blockY, g.topBlockY);
    EXPECT_EQ(header(packets[7]).blockY, g.bottomBlockY);
    // Then deltas.
    grabber->setScreen(0, noiseScreen(8, g.height, 2));
    const auto next = passes(1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(header(next[0]).selfContained, 0);
    EXPECT_EQ(header(next[0]).blockY, g.topBlockY);
}

INSTANTIATE_TEST_SUITE_P(Heights, BandGeometry,
                         testing::Values(Geometry{1080, 135, 945, 0}, Geometry{1050, 131, 919, 2}));

// Each format: complete bands and then deltas decode to the grabbed pictures.
class SharedFormats : public Sharing, public testing::WithParamInterface<uint8_t> {};

// After complete bands and then deltas at the asked format, the decoder must show the expected
// picture. Grey deltas are not checked here.
TEST_P(SharedFormats, TheAgentDecodesTheGrabbedPictures) {
    const uint8_t format = GetParam();
    share->setImageFormatAndSize(format, 0, 0);
    auto packets = passes(8);
    ASSERT_EQ(packets.size(), 8u);
    for (const auto& p : packets) EXPECT_EQ(header(p).format, format);
    decode(packets);
    auto screen = noiseScreen(160, 96, 1);
    EXPECT_TRUE(test::screen::samePicture(expected(screen, format, true), frame()));
    if (format == image::kFormatGray) return;  // deltas show 5-bit grey: covered by the encoder tests

    screen = noiseScreen(160, 96, 2);
    grabber->setScreen(0, screen);
    packets = passes(8);
    ASSERT_EQ(packets.size(), 8u);
    for (const auto& p : packets) EXPECT_EQ(header(p).selfContained, 0);
    decode(packets);
    EXPECT_TRUE(test::screen::samePicture(expected(screen, format, false), frame()));
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedFormats, testing::Values(1, 2, 3, 4));

// With nothing changed, format 1 still sends all eight bands, each as a delta with an empty
// payload. The other formats send nothing.
TEST_F(Sharing, UnchangedBandsGoOutEmptyInFormatOneAndNotAtAllInTheOthers) {
    for (const uint8_t format : {1, 2, 3, 4}) {
        SCOPED_TRACE(int(format));
        share->setImageFormatAndSize(format, 0, 0);
        ASSERT_EQ(passes(8).size(), 8u);
        const auto unchanged = passes(8);
        if (format == 1) {
            ASSERT_EQ(unchanged.size(), 8u);
            for (const auto& p : unchanged) {
                EXPECT_EQ(header(p).payloadLength, 0u);
                EXPECT_EQ(header(p).selfContained, 0);
            }
        } else {
            EXPECT_TRUE(unchanged.empty());
        }
    }
}

// Asking for 0 or 6 gives format 3 and asking for 5 gives format 1. 17 is kept as asked but sent
// with empty payloads.
TEST_F(Sharing, RequestedFormatsMapToWhatTheCaptureSends) {
    struct Case {
        uint8_t requested;
        uint8_t sent;
        bool emptyPayload;
    };
    for (const Case c : {Case{0, 3, false}, Case{5, 1, false}, Case{6, 3, false}, Case{17, 17, true}}) {
        SCOPED_TRACE(int(c.requested));
        share->setImageFormatAndSize(c.requested, 0, 0);
        const auto packets = passes(8);
        ASSERT_EQ(packets.size(), 8u);
        for (const auto& p : packets) {
            EXPECT_EQ(header(p).format, c.sent);
            EXPECT_EQ(header(p).payloadLength == 0, c.emptyPayload);
        }
    }
}

// The stop packet carries no payload. While stopped, neither a pass nor scheduling sends anything.
// A restart continues with deltas numbered on from 9, after the eight earlier bands.
TEST_F(Sharing, ARequestStartsOverWithCompleteBandsARestartDoesNot) {
    ASSERT_EQ(passes(8).size(), 8u);
    grabber->setScreen(0, noiseScreen(160, 96, 2));
    share->StopShareScreen(true);
    const auto stop = sender->take();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].type, ShareScreen::kStopSharingPacket);
    EXPECT_TRUE(stop[0].data.empty());
    // Stopped: a pass sends nothing, scheduling starts nothing.
    EXPECT_TRUE(passes(1).empty());
    share->scheduleImageNextCapture(0);
    EXPECT_TRUE(sender->take().empty());

    start(160, 96, true);
    auto packets = passes(1);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(header(packets[0]).selfContained, 0);
    // The sequence numbers go on from the first sharing.
    EXPECT_EQ(header(packets[0]).sequenceNumber, 9u);

    // A size request starts over with complete bands at 80 × 48. Bands are 48 / 8 = 6 high, so
    // blockY runs 42, 36, … 0, while screenWidth still reports the real 160.
    share->setImageFormatAndSize(3, 80, 48);
    packets = passes(8);
    ASSERT_EQ(packets.size(), 8u);
    for (uint32_t k = 0; k < 8; ++k) {
        const auto h = header(packets[k]);
        EXPECT_EQ(h.selfContained, 1);
        EXPECT_EQ(h.blockY, 48 - (k + 1) * 6);
        EXPECT_EQ(h.imageWidth, 80u);
        EXPECT_EQ(h.screenWidth, 160u);
    }
}

// After three bands are decoded, a new 120 × 64 size starts over with complete bands. The first
// band is 8 high at blockY 64 - 8 = 56.
TEST_F(Sharing, AScreenSizeChangeStartsOverAtTheNewSize) {
    decode(passes(3));
    grabber->setScreen(0, noiseScreen(120, 64, 3));
    const auto packets = passes(8);
    ASSERT_EQ(packets.size(), 8u);
    const auto h = header(packets[0]);
    EXPECT_EQ(h.selfContained, 1);
    EXPECT_EQ(h.imageWidth, 120u);
    EXPECT_EQ(h.imageHeight, 64u);
    EXPECT_EQ(h.blockY, 56u);
    decode(packets);
    EXPECT_TRUE(test::screen::samePicture(expected(noiseScreen(120, 64, 3), 3, true), frame()));
}

// A width just over the image limit, a huge height, or 16384 × 16384 each fall back to the
// screen's 160 × 96.
TEST_F(Sharing, OversizedCaptureRequestsTakeTheScreensOwnSize) {
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{
             {image::kMaxImageSide + 1, 8}, {8, 0xFFFFFFFF}, {16384, 16384}}) {
        share->setImageFormatAndSize(3, width, height);
        const auto packets = passes(1);
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(header(packets[0]).imageWidth, 160u);
        EXPECT_EQ(header(packets[0]).imageHeight, 96u);
    }
}

// A failed grab and a pass with no screens both send nothing and leave the band where it was. So
// the first packet after the screen returns is still band 0, at blockY 96 - 12 = 84.
TEST_F(Sharing, NoScreenOrNoPixelsSendsNothingAndCaptureResumes) {
    LogCapture log;
    grabber->failNextGrabs(1);
    EXPECT_TRUE(passes(1).empty());
    grabber->setScreens({});
    EXPECT_TRUE(passes(2).empty());
    EXPECT_TRUE(log.contains("VuConnection::No active displays! Stoping capture..."));
    grabber->setScreens({noiseScreen(160, 96, 1)});
    const auto packets = passes(1);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(header(packets[0]).blockY, 84u);  // still band 0
    EXPECT_TRUE(log.contains("VuConnection::Active displays! Starting capture..."));
}

}  // namespace
