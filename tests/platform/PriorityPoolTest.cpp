// The priority pool: what waits starts by priority, then by arrival; a
// cancelled operation never runs but still completes; a pool dropped by its
// own worker lets it finish.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/PriorityPool.h"

namespace {

using platform::PoolOperation;
using platform::PriorityPool;

// Appends its number to the shared log under the shared mutex when the pool runs it, so the log
// shows start order.
class Step : public PoolOperation {
public:
    Step(int name, std::vector<int>& log, std::mutex& mutex) : name_(name), log_(log), mutex_(mutex) {}

protected:
    void run() override {
        std::lock_guard lock(mutex_);
        log_.push_back(name_);
    }

private:
    int name_;
    std::vector<int>& log_;
    std::mutex& mutex_;
};

TEST(PriorityPool, StartsTheHighestPriorityThenTheEarliest) {
    std::vector<int> ran;
    std::mutex mutex;
    // One worker makes starts strictly serial, and the pool starts suspended, so all five
    // operations are waiting before any runs.
    PriorityPool pool(1, true);
    const int priorities[] = {0, 8, 7, 8, -4};
    std::vector<std::shared_ptr<Step>> steps;
    for (int i = 0; i < 5; ++i) {
        steps.push_back(std::make_shared<Step>(i, ran, mutex));
        steps.back()->setPriority(priorities[i]);
        pool.add(steps.back());
    }
    std::atomic<int> completions{0};
    std::thread::id completedOn;
    steps[2]->setCompletion([&] {
        completedOn = std::this_thread::get_id();
        ++completions;
    });
    // Step 3 is cancelled while it waits: it never enters the log, yet its completion runs and it
    // counts as finished.
    steps[3]->cancel();
    steps[3]->setCompletion([&] { ++completions; });
    EXPECT_EQ(pool.operations().size(), 5u);
    pool.setSuspended(false);
    pool.waitUntilAllOperationsAreFinished();
    // Priority 8 comes before 7, then 0, then -4, and the two 8s go in arrival order, 1 then 3.
    // Step 3 is cancelled, which gives 1, 2, 0, 4.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 0, 4}));
    EXPECT_EQ(completions, 2);
    EXPECT_NE(completedOn, std::this_thread::get_id());
    EXPECT_TRUE(steps[3]->isFinished());
    EXPECT_TRUE(pool.operations().empty());
}

TEST(PriorityPool, APoolDroppedByItsOwnWorkerLetsItFinish) {
    std::vector<int> ran;
    std::mutex mutex;
    auto pool = std::make_shared<PriorityPool>(2);
    std::weak_ptr<PriorityPool> weak = pool;
    auto step = std::make_shared<Step>(1, ran, mutex);
    std::atomic<bool> done{false};
    // The completion holds the last reference.
    step->setCompletion([held = pool, &done]() mutable {
        held.reset();
        done = true;
    });
    pool->add(step);
    // From here the only reference is the completion's copy, which the worker drops while running
    // it; the loops wait until the pool is actually destroyed.
    pool.reset();
    while (!done) std::this_thread::yield();
    while (!weak.expired()) std::this_thread::yield();
    EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
