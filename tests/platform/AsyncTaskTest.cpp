/*
 * AsyncSource ends its task with the first of value, error or cancellation and refuses later
 * attempts. Each continuation runs through the executor it was given: posted ones wait until the
 * test runs them, and the immediate one runs at once. Continuations added after the end still see
 * the outcome, and an executor bound to a destroyed SerialQueue drops the work.
 */
#include <gtest/gtest.h>

#include "platform/AsyncTask.h"

namespace {

using platform::AsyncSource;
using platform::AsyncTask;

TEST(AsyncTask, EndsOnceAndRunsContinuationsInOrderOnTheirExecutors) {
    std::vector<platform::Task> posted;
    // Collects tasks instead of running them, so the test decides when the posted continuation
    // runs.
    const platform::Executor later = [&](platform::Task task) { posted.push_back(std::move(task)); };
    AsyncSource<int> source;
    std::vector<std::string> calls;
    source.task().then(later, [&](const auto& outcome) { calls.push_back("first " + std::to_string(*outcome.value)); });
    source.task().then(platform::immediateExecutor(), [&](const auto&) { calls.push_back("at once"); });
    EXPECT_TRUE(source.trySetValue(7));
    EXPECT_FALSE(source.trySetError({"x", 0, "late"}));
    EXPECT_FALSE(source.trySetCancelled());
    EXPECT_EQ(calls, std::vector<std::string>{"at once"});
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(calls.back(), "first 7");
    // Added after the end: runs on its executor with the same outcome.
    source.task().then(platform::immediateExecutor(), [&](const auto& outcome) { EXPECT_EQ(*outcome.value, 7); });
    EXPECT_TRUE(source.task().outcome()->succeeded());

    EXPECT_TRUE(AsyncTask<int>::cancelled().outcome()->cancelled());
    EXPECT_EQ(AsyncTask<int>::fromError({"d", 3, "text"}).outcome()->error.description, "text");
}

TEST(AsyncTask, ASerialQueueThatIsGoneDropsTheContinuation) {
    auto queue = std::make_shared<platform::SerialQueue>("async-test");
    const auto executor = platform::executorOf(queue);
    // The queue is destroyed before the continuation is added, so its executor has nowhere to run
    // it.
    queue.reset();
    bool ran = false;
    AsyncTask<int>::fromValue(1).then(executor, [&](const auto&) { ran = true; });
    EXPECT_FALSE(ran);

    platform::CancellationTokenSource source;
    const auto token = source.token();
    EXPECT_FALSE(token.isCancellationRequested());
    source.cancel();
    EXPECT_TRUE(token.isCancellationRequested());
    EXPECT_FALSE(platform::CancellationToken().isCancellationRequested());
}

}  // namespace
