#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace platform {

using Task = std::function<void()>;

// The task list and timer list behind every queue: immediate tasks run in the
// order they were posted; timers run when the clock reaches their deadline,
// in deadline order (posting order among equal deadlines). Threads that run
// the work call `take`; any thread may post.
//
// Thread safety: all members are guarded by one mutex.
class TaskScheduler {
public:
    explicit TaskScheduler(std::shared_ptr<Clock> clock);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // False when the scheduler is stopped and the task was dropped.
    bool post(Task task);
    // A repeating timer that falls behind fires once and then keeps its
    // period from that moment on, as run-loop timers do: missed ticks are
    // not replayed one after another.
    Timer postAfter(Duration delay, Task task, std::optional<Duration> repeat = std::nullopt);

    // The next piece of work that is due. With `block`, waits for one until
    // `realLimit` (real time; none means no limit) or until `stop`. After
    // `stop`, immediate tasks posted before it are still handed out, timers
    // are not.
    std::optional<Task> take(bool block, std::optional<std::chrono::steady_clock::time_point> realLimit);

    void stop();
    bool stopped() const;

    const std::shared_ptr<Clock>& clock() const { return clock_; }

private:
    struct TimerEntry {
        Task task;
        std::optional<Duration> repeat;
        std::shared_ptr<detail::TimerState> state;
    };
    using TimerKey = std::pair<SteadyTime, uint64_t>;

    std::optional<Task> takeReadyLocked(SteadyTime now);

    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
    };

    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<Shared> shared_;
    uint64_t jumpListener_ = 0;
    std::deque<Task> tasks_;
    std::map<TimerKey, TimerEntry> timers_;
    uint64_t nextTimerSeq_ = 0;
    bool stopped_ = false;
};

}  // namespace platform
