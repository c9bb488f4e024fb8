// The routing table's rules on its own: who holds which types, what
// happens to packets of a feature that is gone, and the flush order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MainQueue.h"
#include "support/LogCapture.h"
#include "viewer/connection/PacketRouter.h"

using viewer::PacketQueue;
using viewer::PacketRoute;
using viewer::PacketRouter;

namespace {

// Writes "name type" for each packet and "name flushed" for each flush into one shared log, so
// tests see the order across receivers.
class Recorder final : public viewer::PacketReceiver {
public:
    Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void receivePacket(uint32_t type, noxa::ByteView) override { log_.push_back(name_ + " " + std::to_string(type)); }
    void connectionFlushed() override { log_.push_back(name_ + " flushed"); }

private:
    const std::string name_;
    std::vector<std::string>& log_;
};

class PacketRouterTest : public testing::Test {
protected:
    // Rows on the Main queue post to the installed main queue, which runs only when a test drains
    // it. TearDown uninstalls it so that later tests do not see it.
    void SetUp() override { platform::MainQueue::install(main); }
    void TearDown() override { platform::MainQueue::install(nullptr); }

    std::shared_ptr<Recorder> recorder(const std::string& name) { return std::make_shared<Recorder>(name, seen); }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    viewer::FeatureQueues queues;
    // router takes queues by reference, and queues is declared first so that it exists before
    // router is built.
    PacketRouter router{queues};
    std::vector<std::string> seen;
    LogCapture log;
};

}  // namespace

TEST_F(PacketRouterTest, OverlappingRowsAreRefusedAndARepeatedRegistrationReplacesTheFeaturesRows) {
    const auto a = recorder("a");
    const auto b = recorder("b");
    router.registerPackets("a", {{10, 20, PacketQueue::Receiving}}, a);
    // b's row 15 lies inside a's 10..20, so it is refused with a log line, while b's row 30 still
    // registers.
    router.registerPackets("b", {{15, 15, PacketQueue::Receiving}, {30, 30, PacketQueue::Receiving}}, b);
    EXPECT_TRUE(log.contains("PacketRouter - b cannot register 0x0000000f-0x0000000f: a holds"));
    EXPECT_TRUE(router.route(15, {}));
    EXPECT_TRUE(router.route(30, {}));
    EXPECT_EQ(seen, (std::vector<std::string>{"a 15", "b 30"}));

    // "a" moves: 10 to 20 are free again, 40 is now its.
    router.registerPackets("a", {{40, 40, PacketQueue::Receiving}}, a);
    EXPECT_FALSE(router.route(15, {}));
    EXPECT_TRUE(router.route(40, {}));
    EXPECT_EQ(seen.back(), "a 40");
    // Two rows remain, a's 40 and b's 30, because re-registering a dropped its old row.
    EXPECT_EQ(router.table().size(), 2u);
}

TEST_F(PacketRouterTest, UnknownIgnoredAndOrphanedTypesAreToldApart) {
    // A null receiver marks the range as known but ignored. Ranges are inclusive, so 81 and 82
    // count and 83 does not.
    router.registerPackets("ignored", {{81, 82, PacketQueue::Receiving}}, {});
    {
        const auto gone = recorder("gone");
        // The receiver is destroyed at the end of this block, which leaves a row whose feature is
        // gone.
        router.registerPackets("gone", {{5, 5, PacketQueue::Chat}}, gone);
    }
    EXPECT_FALSE(router.route(4, {})) << "unknown";
    EXPECT_FALSE(router.route(83, {})) << "just past an ignored range";
    EXPECT_TRUE(router.route(81, {})) << "known, ignored";
    EXPECT_TRUE(router.route(5, {})) << "known, its feature gone";
    // Waiting on the chat queue shows that nothing for type 5 was posted there.
    queues.chat_queue.sync([] {});
    EXPECT_TRUE(seen.empty());
}

TEST_F(PacketRouterTest, PacketsRunOnTheirRowsQueueAndTheFlushReachesEachFeatureOnceInOrder) {
    const auto chat = recorder("chat");
    const auto shared = recorder("shared");
    router.registerPackets("chat", {{96, 96, PacketQueue::Chat}}, chat);
    // Two registrations share one receiver. The flush must still reach it only once, in the order
    // in which the features registered.
    router.registerPackets("main", {{88, 88, PacketQueue::Main}}, shared);
    router.registerPackets("more", {{89, 89, PacketQueue::Main}}, shared);
    EXPECT_TRUE(router.route(96, {}));
    EXPECT_TRUE(router.route(88, {}));
    queues.chat_queue.sync([] {});
    EXPECT_EQ(seen, (std::vector<std::string>{"chat 96"})) << "the main queue has not run yet";
    // Draining the main queue runs the Main row's packet.
    main->drain();
    EXPECT_EQ(seen.back(), "shared 88");

    seen.clear();
    router.connectionFlushed();
    EXPECT_EQ(seen, (std::vector<std::string>{"chat flushed", "shared flushed"}));
}
