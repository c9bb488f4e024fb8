// The video call's session-window feature: the session-options item reaches
// the relay of the current session through the window's features alone.

#include "viewer/videochatui/VideoChatSessionFeature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/app/sessionwindow/SessionWindowFeatures.h"
#include "viewer/videochat/VideoChat.h"

namespace {

class IgnoringRegistry final : public viewer::PacketRegistry {
public:
    void registerPackets(const std::string&, const std::vector<viewer::PacketRoute>&,
                         std::weak_ptr<viewer::PacketReceiver>) override {}
};

class SentTypes final : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes) override { types.push_back(type); }
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return false; }
    std::vector<uint32_t> types;
};

TEST(VideoChatSessionFeatureTest, TheMenuItemStartsACallThroughTheSessionsRelayWhenThereIsOne) {
    IgnoringRegistry registry;
    const auto sender = std::make_shared<SentTypes>();
    std::shared_ptr<viewer::VideoChat> relay;
    viewer::SessionWindowFeatures features;
    features.add(std::make_shared<viewer::VideoChatSessionFeature>([&relay] { return relay; }));

    // Before the first connection there is no relay: nothing is sent.
    EXPECT_TRUE(features.chooseMenuEntry(viewer::kVideoChatMenuEntry));
    EXPECT_FALSE(features.menuEntryOn(viewer::kVideoChatMenuEntry));
    EXPECT_FALSE(features.chooseMenuEntry("not-offered"));

    relay = viewer::VideoChat::create(
        registry, sender, [] { return std::string("Ann"); }, "", "",
        viewer::VideoChatHelperSetup{"/nonexistent/helper", "/tmp/", "en", "/nonexistent/cfg"});
    EXPECT_TRUE(features.chooseMenuEntry(viewer::kVideoChatMenuEntry));
    // The call is asked for; it runs only once the agent accepts it.
    EXPECT_EQ(sender->types, std::vector<uint32_t>{390});
    EXPECT_FALSE(features.menuEntryOn(viewer::kVideoChatMenuEntry));
}

}  // namespace
