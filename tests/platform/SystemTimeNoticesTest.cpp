/*
 * Checks that observers of the shared time notices hear each posted notice only once the headless
 * main queue is drained, on that queue and in posting order, and hear nothing after removal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/SystemTimeNotices.h"

using platform::SystemTimeNotices;

TEST(SystemTimeNotices, ObserversHearNoticesOnTheMainQueueUntilRemoved) {
    auto main = std::make_shared<platform::HeadlessMainQueue>();
    platform::MainQueue::install(main);
    auto& notices = SystemTimeNotices::shared();
    std::vector<SystemTimeNotices::Notice> heard;
    bool onMain = true;
    const uint64_t id = notices.addObserver([&](SystemTimeNotices::Notice notice) {
        // Latches to false if any single call runs off the main queue.
        onMain = onMain && main->isCurrent();
        heard.push_back(notice);
    });

    notices.post(SystemTimeNotices::Notice::ClockChanged);
    notices.post(SystemTimeNotices::Notice::DidWake);
    EXPECT_TRUE(heard.empty());  // not before the main queue runs
    main->drain();
    EXPECT_EQ(heard, (std::vector{SystemTimeNotices::Notice::ClockChanged, SystemTimeNotices::Notice::DidWake}));
    EXPECT_TRUE(onMain);

    notices.removeObserver(id);
    notices.post(SystemTimeNotices::Notice::ClockChanged);
    main->drain();
    // Still two, because the removed observer missed the third notice.
    EXPECT_EQ(heard.size(), 2u);
    platform::MainQueue::install(nullptr);
}
