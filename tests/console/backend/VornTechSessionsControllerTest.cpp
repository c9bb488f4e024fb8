/*
 * Tests VornTechSessionsController, which asks its delegate for updates on a timer and turns each
 * list of technician sessions into separate change sets for the online and offline lists. The
 * fixture installs a fake clock and a headless main queue before creating the controller, so the
 * timer fires only when a test advances the clock and drains the queue. apply() feeds one answer
 * and expects exactly one report. The tests check polling, identity of sessions across answers,
 * and the order of the resulting lists.
 */
#include <gtest/gtest.h>

#include "console/backend/VornTechSessionsController.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

namespace {

using namespace console;
using namespace std::chrono_literals;

struct Poller : VornTechSessionsControllerDelegate {
    // Each report keeps the online change set first and the offline one second.
    void sessionsControllerDidReceive(VornTechSessionsController&, const VornTechSessionsUpdate& online,
                                      const VornTechSessionsUpdate& offline) override {
        reports.push_back({online, offline});
    }
    // Counts the controller's requests for a fresh list; creating the controller makes the first
    // request.
    void sessionsControllerDidRequestUpdate(VornTechSessionsController&) override { ++requests; }
    std::vector<std::pair<VornTechSessionsUpdate, VornTechSessionsUpdate>> reports;
    int requests = 0;
};

VornTechCommunicationSession tech(std::string name, std::string id, uint64_t total, bool online = true) {
    // Field order is name, id, online, count; online defaults to true.
    return {std::move(name), std::move(id), online, total};
}

std::vector<std::string> names(const std::vector<VornTechSessionRef>& sessions) {
    std::vector<std::string> result;
    // Renders each session as "name:count", so a single comparison checks names, counts and order
    // together.
    for (const auto& session : sessions) result.push_back(session->tech.name + ":" + std::to_string(session->sessionsCount));
    return result;
}

class TechSessionsTest : public testing::Test {
protected:
    TechSessionsTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        controller = VornTechSessionsController::create(poller);
    }
    ~TechSessionsTest() override {
        // The controller is released and the queue drained while the fake clock and queue are
        // still installed; only then are they removed.
        controller.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    const std::pair<VornTechSessionsUpdate, VornTechSessionsUpdate>& apply(
        const std::vector<VornTechCommunicationSession>& answer) {
        const size_t before = poller->reports.size();
        controller->processCommunicationSessions(answer);
        EXPECT_EQ(poller->reports.size(), before + 1);
        return poller->reports.back();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<Poller> poller = std::make_shared<Poller>();
    std::shared_ptr<VornTechSessionsController> controller;
};

TEST_F(TechSessionsTest, AsksAtOnceAndEveryFifteenSeconds) {
    EXPECT_EQ(poller->requests, 1);
    // The second request comes at exactly 15 seconds, not before; after unscheduleTimer no further
    // requests are made, however far the clock moves.
    clock->advance(15s - 1ms);
    main->drain();
    EXPECT_EQ(poller->requests, 1);
    clock->advance(1ms);
    main->drain();
    EXPECT_EQ(poller->requests, 2);
    controller->unscheduleTimer();
    clock->advance(30s);
    main->drain();
    EXPECT_EQ(poller->requests, 2);
}

TEST_F(TechSessionsTest, ReportsWhatChangedBetweenAnswers) {
    const auto& first = apply({tech("Ana", "1", 2), tech("Bo", "2", 0), tech("Cy", "3", 1, false)});
    EXPECT_EQ(names(first.first.addedSessions), (std::vector<std::string>{"Ana:2", "Bo:0"}));
    EXPECT_EQ(names(first.second.addedSessions), (std::vector<std::string>{"Cy:1"}));

    // An equal answer tells nothing.
    controller->processCommunicationSessions({tech("Ana", "1", 2), tech("Bo", "2", 0), tech("Cy", "3", 1, false)});
    EXPECT_EQ(poller->reports.size(), 1u);

    // A changed count updates the very session the rows hold.
    const auto ana = controller->onlineTechSessions().front();
    const auto& counted = apply({tech("Ana", "1", 5), tech("Bo", "2", 0), tech("Cy", "3", 1, false)});
    ASSERT_EQ(counted.first.updatedSessions.size(), 1u);
    EXPECT_EQ(counted.first.updatedSessions[0], ana);
    EXPECT_EQ(ana->sessionsCount, 5u);
    EXPECT_TRUE(counted.first.addedSessions.empty() && counted.first.removedSessions.empty());
    EXPECT_TRUE(counted.second.isEmpty());

    // A new name under the same id is another technician.
    const auto& renamed = apply({tech("Ana", "1", 5), tech("Bob", "2", 0), tech("Cy", "3", 1, false)});
    EXPECT_EQ(names(renamed.first.removedSessions), (std::vector<std::string>{"Bo:0"}));
    EXPECT_EQ(names(renamed.first.addedSessions), (std::vector<std::string>{"Bob:0"}));

    // Going offline: removed from one list and added to the other, at once.
    const auto& away = apply({tech("Ana", "1", 5), tech("Bob", "2", 0, false), tech("Cy", "3", 1, false)});
    EXPECT_EQ(names(away.first.removedSessions), (std::vector<std::string>{"Bob:0"}));
    EXPECT_EQ(names(away.second.addedSessions), (std::vector<std::string>{"Bob:0"}));
    EXPECT_EQ(names(controller->onlineTechSessions()), (std::vector<std::string>{"Ana:5"}));
    // An entry that newly goes offline is placed after the ones already offline.
    EXPECT_EQ(names(controller->offlineTechSessions()), (std::vector<std::string>{"Cy:1", "Bob:0"}));
}

TEST_F(TechSessionsTest, NewListKeepsUnchangedThenUpdatedThenAdded) {
    apply({tech("A", "1", 1), tech("B", "2", 1), tech("C", "3", 1)});
    // After this answer the online list holds C first because it is unchanged, then A because its
    // count changed from 1 to 9, then D because it is new, regardless of their order in the
    // answer. B is gone.
    apply({tech("D", "4", 0), tech("C", "3", 1), tech("A", "1", 9)});
    EXPECT_EQ(names(controller->onlineTechSessions()), (std::vector<std::string>{"C:1", "A:9", "D:0"}));
}

}  // namespace
