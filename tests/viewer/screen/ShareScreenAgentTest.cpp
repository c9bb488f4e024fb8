#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "AgentScreenFixture.h"
#include "ScreenTestSupport.h"
#include "fixtures/FakeAgent.h"
#include "fixtures/ScriptedScreenGrabber.h"
#include "platform/Clock.h"
#include "viewer/screen/BandEncoders.h"
#include "viewer/screen/ImagePacket.h"
#include "viewer/screen/ImgDecode.h"
#include "viewer/screen/ShareScreen.h"

namespace {

using farlink::test::ScriptedScreenGrabber;
using test::screen::Picture;
using viewer::ShareScreen;
namespace image = viewer::image;

ScriptedScreenGrabber::Screen pictureScreen(uint32_t width, uint32_t height, uint32_t seed) {
    return ScriptedScreenGrabber::makeScreen(1, width, height, [seed](uint32_t x, uint32_t y) {
        uint32_t v = (x * 2654435761u) ^ (y * 40503u) ^ (seed * 97u);
        v ^= v >> 11;
        return (v * 0x45d9f3bu) & 0xFFFFFF;
    });
}

// The screen as the agent shows it in 3-3-2 colour, bottom row first.
Picture shown332(const ScriptedScreenGrabber::Screen& screen) {
    const uint32_t width = screen.info.width, height = screen.info.height;
    Picture picture{width, height, noxa::Bytes(size_t(width) * height * 4)};
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = screen.pixels.data() + (size_t(height - 1 - row) * width + x) * 4;
            const uint8_t v = viewer::value332(uint16_t((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)));
            uint8_t* out = picture.pixels.data() + (size_t(row) * width + x) * 4;
            out[0] = viewer::expand3(v >> 5);
            out[1] = viewer::expand3(v >> 2 & 7);
            out[2] = viewer::expand2(v & 3);
            out[3] = 255;
        }
    }
    return picture;
}

// The technician shares his screen with the simulated agent over a real
// connection. The agent asks for the next band as each image packet
// arrives, standing in for the transport's notice that the packet was
// written; the passes run on the real clock.
class SharedScreenToAgent : public test::screen::AgentScreenFixture {
protected:
    void SetUp() override {
        grabber->setScreens({pictureScreen(64, 48, 1)});
        share->Initialize();
        startSession([weak = std::weak_ptr<ShareScreen>(share)](fixtures::FakeAgent&, const viewer::VuPacket& p) {
            if (p.type != ShareScreen::kImagePacket) return;
            if (const auto held = weak.lock()) held->scheduleImageNextCapture();
        });
        routeFrames();
        share->setVuConnection(made);
    }

    void TearDown() override {
        share->StopShareScreen(false);
        AgentScreenFixture::TearDown();
    }

    void startSharing() {
        ASSERT_TRUE(share->GetMonitorInforByIndex(0));
        ASSERT_TRUE(share->StartShareScreen(*share->screensInformation()[0], "Tech", false, false));
        share->scheduleImageNextCapture(0);
    }

    // Waits until the agent holds at least `count` image packets, and feeds
    // the new ones to its decoder.
    void receiveImages(size_t count) {
        ASSERT_TRUE(waitFor([&] { return agent->receivedOfType(ShareScreen::kImagePacket).size() >= count; }));
        const auto images = agent->receivedOfType(ShareScreen::kImagePacket);
        for (; decoded_ < images.size(); ++decoded_) {
            const auto h = image::readHeader(images[decoded_].data.data());
            // One stream across sharings: numbered on from 1.
            EXPECT_EQ(h.sequenceNumber, decoded_ + 1);
            EXPECT_TRUE(agentDecoder.DecodeImagePacket(images[decoded_].data));
        }
    }

    Picture agentFrame() const { return test::screen::wholeFrame(*agentDecoder.ImagePtr()); }

    std::shared_ptr<ScriptedScreenGrabber> grabber = std::make_shared<ScriptedScreenGrabber>();
    std::shared_ptr<ShareScreen> share = ShareScreen::create(grabber, platform::Clock::system());
    std::shared_ptr<test::screen::FakeScreenSession> agentSession = [] {
        auto s = std::make_shared<test::screen::FakeScreenSession>();
        s->supportsCache = false;
        return s;
    }();
    viewer::ImgDecode agentDecoder{agentSession};
    size_t decoded_ = 0;
};

TEST_F(SharedScreenToAgent, TheAgentShowsTheGrabbedPicturesAcrossASizeChangeAndARestart) {
    startSharing();
    receiveImages(8);
    EXPECT_TRUE(test::screen::samePicture(shown332(pictureScreen(64, 48, 1)), agentFrame()));

    // Changed bands follow as deltas.
    grabber->setScreen(0, pictureScreen(64, 48, 2));
    receiveImages(16);
    EXPECT_TRUE(test::screen::samePicture(shown332(pictureScreen(64, 48, 2)), agentFrame()));

    // A new screen size starts over with complete bands at that size.
    grabber->setScreen(0, pictureScreen(80, 40, 3));
    ASSERT_TRUE(waitFor([&] {
        const auto images = agent->receivedOfType(ShareScreen::kImagePacket);
        if (images.empty()) return false;
        const auto h = image::readHeader(images.back().data.data());
        return h.imageWidth == 80 && h.blockY == 0;
    }));
    receiveImages(agent->receivedOfType(ShareScreen::kImagePacket).size());
    EXPECT_TRUE(test::screen::samePicture(shown332(pictureScreen(80, 40, 3)), agentFrame()));

    // Stop, and share again: the agent hears both, and the bands go on as
    // deltas with the next sequence numbers.
    share->StopShareScreen(true);
    ASSERT_TRUE(waitFor([&] { return !agent->receivedOfType(ShareScreen::kStopSharingPacket).empty(); }));
    const size_t before = agent->receivedOfType(ShareScreen::kImagePacket).size();
    grabber->setScreen(0, pictureScreen(80, 40, 4));
    startSharing();
    ASSERT_TRUE(waitFor([&] { return agent->receivedOfType(ShareScreen::kStartSharingPacket).size() == 2; }));
    receiveImages(before + 8);
    const auto images = agent->receivedOfType(ShareScreen::kImagePacket);
    EXPECT_EQ(image::readHeader(images[before].data.data()).selfContained, 0);
    EXPECT_TRUE(test::screen::samePicture(shown332(pictureScreen(80, 40, 4)), agentFrame()));
}

}  // namespace
