/*
 * Keeps a deque of immediate tasks and a map of timers keyed by deadline and a sequence number,
 * all behind the mutex in the Shared block, and hands them out through take. take drains immediate
 * tasks first, then due timers. Otherwise it waits on the condition variable, which is woken by
 * posts, stop, or a clock jump reported to the listener registered at construction. Each timer
 * entry shares its TimerState with the returned Timer, so cancel and isValid work without this
 * lock.
 */
#include "platform/TaskScheduler.h"

namespace platform {

TaskScheduler::TaskScheduler(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::shared()), shared_(std::make_shared<Shared>()) {
    // The listener may outlive this object for the length of one notice, so
    // it holds the shared wait state, never `this`.
    std::weak_ptr<Shared> weak = shared_;
    jumpListener_ = clock_->addJumpListener([weak] {
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->changed.notify_all();
        }
    });
}

TaskScheduler::~TaskScheduler() { clock_->removeJumpListener(jumpListener_); }

bool TaskScheduler::post(Task task) {
    std::lock_guard lock(shared_->mutex);
    if (stopped_) return false;
    tasks_.push_back(std::move(task));
    shared_->changed.notify_all();
    return true;
}

Timer TaskScheduler::postAfter(Duration delay, Task task, std::optional<Duration> repeat) {
    auto state = std::make_shared<detail::TimerState>();
    // A period of zero or less counts as no repeat, so the timer fires once.
    if (repeat && *repeat <= Duration::zero()) repeat = std::nullopt;
    std::lock_guard lock(shared_->mutex);
    if (stopped_) {
        state->finished = true;
        return Timer(state);
    }
    // Negative delays are clamped to zero. The sequence number breaks ties: two timers at deadline
    // T with sequence 4 and 5 fire 4 first.
    const SteadyTime deadline = clock_->now() + std::max(delay, Duration::zero());
    timers_.emplace(TimerKey{deadline, nextTimerSeq_++}, TimerEntry{std::move(task), repeat, state});
    shared_->changed.notify_all();
    return Timer(state);
}

std::optional<Task> TaskScheduler::takeReadyLocked(SteadyTime now) {
    if (!tasks_.empty()) {
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        return task;
    }
    if (stopped_) return std::nullopt;
    while (!timers_.empty()) {
        auto first = timers_.begin();
        // A cancelled timer is removed and marked finished only when it reaches the front of the
        // map.
        if (first->second.state->cancelled) {
            first->second.state->finished = true;
            timers_.erase(first);
            continue;
        }
        if (first->first.first > now) return std::nullopt;
        TimerEntry entry = std::move(first->second);
        timers_.erase(first);
        auto state = entry.state;
        if (entry.repeat) {
            // The next deadline counts from now, not from the old deadline. Example: with period
            // 10, a tick due at 100 but taken at 135 is rescheduled for 145, not 110.
            timers_.emplace(TimerKey{now + *entry.repeat, nextTimerSeq_++},
                            TimerEntry{entry.task, entry.repeat, state});
            return Task([task = std::move(entry.task), state] {
                if (!state->cancelled) task();
            });
        }
        return Task([task = std::move(entry.task), state] {
            // A cancel between taking and running still wins.
            state->finished = true;
            if (!state->cancelled) task();
        });
    }
    return std::nullopt;
}

std::optional<Task> TaskScheduler::take(bool block, std::optional<std::chrono::steady_clock::time_point> realLimit) {
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        if (auto task = takeReadyLocked(clock_->now())) return task;
        if (!block || stopped_) return std::nullopt;
        if (realLimit && std::chrono::steady_clock::now() >= *realLimit) return std::nullopt;

        std::optional<std::chrono::steady_clock::time_point> wakeAt = realLimit;
        // A timer can only shorten the wait when the clock follows real time. Otherwise the wait
        // lasts until a post, a stop or a jump notice.
        if (!timers_.empty() && clock_->followsRealTime()) {
            // The system clock's time points are steady_clock time points.
            const auto due = timers_.begin()->first.first;
            if (!wakeAt || due < *wakeAt) wakeAt = due;
        }
        if (wakeAt) {
            shared_->changed.wait_until(lock, *wakeAt);
        } else {
            shared_->changed.wait(lock);
        }
    }
}

void TaskScheduler::stop() {
    std::lock_guard lock(shared_->mutex);
    stopped_ = true;
    for (auto& [key, entry] : timers_) entry.state->finished = true;
    timers_.clear();
    shared_->changed.notify_all();
}

bool TaskScheduler::stopped() const {
    std::lock_guard lock(shared_->mutex);
    return stopped_;
}

}  // namespace platform
