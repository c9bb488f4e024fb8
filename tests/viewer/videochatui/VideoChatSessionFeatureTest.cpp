// The video call's session-window feature: the session-options item reaches
// the relay of the current session through the window's features alone.

#include "viewer/videochatui/VideoChatSessionFeature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "support/LanguageTables.h"
#include "viewer/app/sessionwindow/SessionWindowFeatures.h"
#include "viewer/videochat/VideoChat.h"

namespace {

// Accepts every packet registration and keeps none of it, so a relay can be created with no packet
// routing behind it.
class IgnoringRegistry final : public viewer::PacketRegistry {
public:
    void registerPackets(const std::string&, const std::vector<viewer::PacketRoute>&,
                         std::weak_ptr<viewer::PacketReceiver>) override {}
};

// Records only the type of each packet the relay sends, reports a connection that is not
// peer-to-peer and refuses every session event.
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
    // The getter reads `relay` by reference on each call, so assigning `relay` later changes what
    // the menu entry reaches without re-adding the feature.
    features.add(std::make_shared<viewer::VideoChatSessionFeature>([&relay] { return relay; }));

    // Before the first connection there is no relay: nothing is sent.
    EXPECT_TRUE(features.chooseMenuEntry(viewer::kVideoChatMenuEntry));
    // With no relay, choosing the entry still counts as handled, but the entry never shows as on;
    // an entry the feature does not offer is not handled at all.
    EXPECT_FALSE(features.menuEntryOn(viewer::kVideoChatMenuEntry));
    EXPECT_FALSE(features.chooseMenuEntry("not-offered"));

    // The helper paths point nowhere; only the request packet sent on choosing the entry is
    // checked here.
    relay = viewer::VideoChat::create(
        registry, sender, [] { return std::string("Ann"); }, "", "",
        viewer::VideoChatHelperSetup{"/nonexistent/helper", "/tmp/", "en", "/nonexistent/cfg"});
    EXPECT_TRUE(features.chooseMenuEntry(viewer::kVideoChatMenuEntry));
    // The call is asked for; it runs only once the agent accepts it.
    EXPECT_EQ(sender->types, std::vector<uint32_t>{390});
    // A request alone does not switch the entry on; the test never sends the agent's acceptance.
    EXPECT_FALSE(features.menuEntryOn(viewer::kVideoChatMenuEntry));
}

TEST(VideoChatSessionFeatureTest, ACallThatEndsOnTheViewersSideIsShownToTheTechnicianOnTheMainThread) {
    // The headless queue runs nothing until drain() is called, so the test decides when
    // main-thread work happens and can check that the report waits for it.
    const auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    IgnoringRegistry registry;
    const auto sender = std::make_shared<SentTypes>();
    const auto relay = viewer::VideoChat::create(
        registry, sender, [] { return std::string("Ann"); }, "", "",
        viewer::VideoChatHelperSetup{"/nonexistent/helper", "/tmp/", "en", "/nonexistent/cfg"});
    // Collects every end the feature reports; toldOnMain turns false if any report arrives while
    // the main queue is not current.
    std::vector<viewer::VideoChatEnd> told;
    bool toldOnMain = true;
    viewer::SessionWindowFeatures features;
    features.add(std::make_shared<viewer::VideoChatSessionFeature>([relay] { return relay; },
                                                                   [&](viewer::VideoChatEnd end) {
                                                                       toldOnMain = toldOnMain && main->isCurrent();
                                                                       told.push_back(end);
                                                                   }));
    features.sessionInterfaceBuilt({});

    // The agent accepts, but the helper program is not there.
    relay->processRemotePacket(391, {});
    // The end is only posted to the main queue: nothing reaches the callback until drain runs it.
    EXPECT_TRUE(told.empty());
    main->drain();
    EXPECT_EQ(told, std::vector<viewer::VideoChatEnd>{viewer::VideoChatEnd::HelperNotStarted});
    EXPECT_TRUE(toldOnMain);
    // Apart from the report, the relay sends exactly one packet, of type 389, after its helper
    // fails to start.
    EXPECT_EQ(sender->types, std::vector<uint32_t>{389});
    // Uninstalls the global queue so later tests do not post to this one.
    platform::MainQueue::install(nullptr);
}

TEST(VideoChatSessionFeatureTest, EachEndHasANoticeInEveryLanguage) {
    // The tables are read from the source tree's language resources, one JSON file for each code
    // in kLanguageTableCodes.
    const std::filesystem::path folder = std::filesystem::path(FARLINK_SOURCE_DIR) / "resources/languages";
    for (const auto& code : farlink::test::kLanguageTableCodes) {
        const auto table = farlink::test::readLanguageTable(folder / (code + ".json"));
        for (const auto end : {viewer::VideoChatEnd::HelperNotStarted, viewer::VideoChatEnd::HelperLost}) {
            // Every listed language must hold the notice key of both end kinds; a failure names
            // the language code and the missing key.
            const std::string key = viewer::VideoChatSessionFeature::noticeKey(end);
            EXPECT_TRUE(table.count(key)) << code << " " << key;
        }
    }
}

}  // namespace
