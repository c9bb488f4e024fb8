/*
 * Covers the serial queue, the global queue and the headless main queue: order of posted work,
 * inline nested sync, draining on destruction, destruction from the queue's own work, and timers
 * on FakeClock or real time. Results from other threads are awaited through futures with a
 * five-second bound. HeadlessMainQueue work runs only when the test calls drain, runUntil or run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"

using namespace std::chrono_literals;
using platform::FakeClock;
using platform::HeadlessMainQueue;
using platform::SerialQueue;

namespace {

// Waits for a promise set on another thread, bounded so a broken queue
// fails the test instead of hanging it.
bool arrives(std::future<void>& future) { return future.wait_for(5s) == std::future_status::ready; }

}  // namespace

TEST(SerialQueue, RunsWorkInPostingOrderOnItsOwnThread) {
    SerialQueue queue("order");
    std::vector<int> seen;
    std::thread::id worker;
    for (int i = 0; i < 1000; ++i) {
        // worker and seen are written only on the queue's thread; the final sync orders those
        // writes before the checks.
        queue.async([&, i] {
            worker = std::this_thread::get_id();
            seen.push_back(i);
        });
    }
    // An empty sync returns only after all earlier async work, so it serves as a barrier.
    queue.sync([] {});
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, KeepsEachPostersOrderUnderConcurrentPosting) {
    SerialQueue queue("posters");
    std::vector<std::pair<int, int>> seen;  // only touched on the queue
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i) queue.async([&, p, i] { seen.emplace_back(p, i); });
        });
    }
    for (auto& t : posters) t.join();
    queue.sync([] {});
    std::vector<int> last(4, -1);
    for (auto [p, i] : seen) {
        ASSERT_EQ(i, last[p] + 1) << "poster " << p;
        last[p] = i;
    }
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(SerialQueue, SyncFromItsOwnWorkRunsInlineInsteadOfDeadlocking) {
    SerialQueue queue("nested");
    std::promise<void> done;
    auto finished = done.get_future();
    std::vector<int> steps;
    queue.async([&] {
        steps.push_back(1);
        EXPECT_TRUE(queue.isCurrent());
        EXPECT_EQ(SerialQueue::currentLabel(), "nested");
        // A sync from the queue's own thread runs the block at once; waiting for the queue here
        // would mean waiting on itself.
        queue.sync([&] {
            steps.push_back(2);
            queue.sync([&] { steps.push_back(3); });
        });
        steps.push_back(4);
        done.set_value();
    });
    ASSERT_TRUE(arrives(finished));
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(SerialQueue::currentLabel(), "");
}

TEST(SerialQueue, DestructionDrainsPostedWorkAndDropsTimers) {
    auto clock = std::make_shared<FakeClock>();
    std::atomic<int> ran{0};
    std::atomic<bool> timerRan{false};
    {
        // The fake clock doesn't move before destruction, so the timer is still pending when the
        // queue goes.
        SerialQueue queue("drain", clock);
        queue.after(1s, [&] { timerRan = true; });
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    }
    // All 100 posted blocks ran before the destructor returned, and the timer was dropped, so
    // advancing the clock later fires nothing.
    EXPECT_EQ(ran, 100);
    clock->advance(2s);
    EXPECT_FALSE(timerRan);
}

TEST(SerialQueue, CanBeDestroyedByItsOwnWork) {
    auto queue = std::make_unique<SerialQueue>("self");
    std::promise<void> done;
    auto finished = done.get_future();
    queue->async([&] {
        // The block destroys its own queue while running on it; the test passes only if this
        // returns and the promise is still set.
        queue.reset();
        done.set_value();
    });
    ASSERT_TRUE(arrives(finished));
}

TEST(SerialQueue, TimersFollowTheFakeClockAndFireOnce) {
    auto clock = std::make_shared<FakeClock>();
    SerialQueue queue("timers", clock);
    std::atomic<int> fired{0};
    std::promise<void> firedOnce;
    auto firedFuture = firedOnce.get_future();
    queue.after(5s, [&] {
        if (++fired == 1) firedOnce.set_value();
    });

    // At 4999 ms the 5 s deadline is not reached, and the sync makes sure any timer that was due
    // would already have run.
    clock->advance(4999ms);
    queue.sync([] {});
    EXPECT_EQ(fired, 0) << "fired before its deadline";

    clock->advance(1ms);
    ASSERT_TRUE(arrives(firedFuture));
    clock->advance(10s);
    queue.sync([] {});
    EXPECT_EQ(fired, 1);
}

TEST(SerialQueue, RealTimeTimerFires) {
    SerialQueue queue("real");
    std::promise<void> done;
    auto finished = done.get_future();
    queue.after(10ms, [&] { done.set_value(); });
    EXPECT_TRUE(arrives(finished));
}

TEST(GlobalQueue, RunsWorkInParallel) {
    // Two tasks that each wait for the other can only finish side by side.
    std::promise<void> a, b;
    auto aDone = a.get_future().share(), bDone = b.get_future().share();
    std::promise<void> both;
    auto finished = both.get_future();
    std::atomic<int> count{0};
    platform::GlobalQueue::async([&] {
        a.set_value();
        bDone.wait();
        if (++count == 2) both.set_value();
    });
    platform::GlobalQueue::async([&] {
        b.set_value();
        aDone.wait();
        if (++count == 2) both.set_value();
    });
    EXPECT_TRUE(arrives(finished));
}

class HeadlessMainQueueTest : public testing::Test {
protected:
    // The fixture's main queue is built on the test thread, and isCurrent holds there.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    HeadlessMainQueue main{clock};
};

TEST_F(HeadlessMainQueueTest, TimersFireAtTheirDeadlineInDeadlineOrder) {
    std::vector<std::string> fired;
    main.after(3s, [&] { fired.push_back("3s"); });
    main.after(1s, [&] { fired.push_back("1s-a"); });
    main.after(1s, [&] { fired.push_back("1s-b"); });
    main.async([&] { fired.push_back("now"); });

    // Only the async block is due before the clock moves; drain returns how many blocks it ran.
    EXPECT_EQ(main.drain(), 1u);
    clock->advance(999ms);
    EXPECT_EQ(main.drain(), 0u);
    clock->advance(1ms);
    // At 1 s both one-second timers are due, and they run in the order they were scheduled.
    main.drain();
    clock->advance(2s);
    main.drain();
    EXPECT_EQ(fired, (std::vector<std::string>{"now", "1s-a", "1s-b", "3s"}));
}

TEST_F(HeadlessMainQueueTest, RepeatingTimerFiresOncePerPeriodUntilCancelled) {
    int ticks = 0;
    platform::Timer timer = main.every(5s, [&] { ++ticks; });
    for (int i = 1; i <= 4; ++i) {
        clock->advance(5s);
        main.drain();
        EXPECT_EQ(ticks, i);
    }
    // A late timer fires once, not once per missed period.
    clock->advance(17s);
    // 17 s covers three more periods, yet ticks rises by only one.
    main.drain();
    EXPECT_EQ(ticks, 5);
    EXPECT_TRUE(timer.isValid());
    timer.cancel();
    EXPECT_FALSE(timer.isValid());
    clock->advance(5s);
    main.drain();
    EXPECT_EQ(ticks, 5);
}

TEST_F(HeadlessMainQueueTest, CancelledOrFinishedOneShotTimers) {
    int fired = 0;
    platform::Timer cancelled = main.after(1s, [&] { ++fired; });
    platform::Timer kept = main.after(1s, [&] { ++fired; });
    cancelled.cancel();
    clock->advance(1s);
    main.drain();
    EXPECT_EQ(fired, 1);
    // A one-shot timer that has fired is no longer valid.
    EXPECT_FALSE(kept.isValid());
    // A timer cancelled from inside another timer's work that is due at the
    // same moment does not run.
    platform::Timer second;
    main.after(1s, [&] { second.cancel(); });
    // second has the same deadline as the cancelling timer but was scheduled later, so in the same
    // drain it runs after it and is already cancelled.
    second = main.after(1s, [&] { ++fired; });
    clock->advance(1s);
    main.drain();
    EXPECT_EQ(fired, 1);
}

TEST_F(HeadlessMainQueueTest, SyncFromAnotherThreadRunsOnTheMainThread) {
    EXPECT_TRUE(main.isCurrent());
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    std::thread other([&] {
        EXPECT_FALSE(main.isCurrent());
        // sync from another thread blocks until the main thread runs the block inside runUntil.
        main.sync([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // runUntil keeps running main-queue work until the flag is set, for at most 5 s.
    EXPECT_TRUE(main.runUntil([&] { return returned.load(); }, 5000ms));
    other.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    // And from the main thread itself, at once.
    bool inline_ = false;
    main.sync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

TEST_F(HeadlessMainQueueTest, RunUntilGivesUpAfterItsTimeout) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(main.runUntil([] { return false; }, 30ms));
    // The timeout is measured on the real steady clock, not the fixture's fake one, which never
    // moves here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST_F(HeadlessMainQueueTest, RunStopsAtQuitPostedFromAnotherThread) {
    int before = 0;
    main.async([&] { ++before; });
    std::thread other([&] { main.quit(); });
    // run executes the earlier async block and returns once the quit from the other thread takes
    // effect.
    main.run();
    other.join();
    EXPECT_EQ(before, 1);
}
