#pragma once

#include <atomic>
#include <memory>

namespace platform {

namespace detail {
struct TimerState {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};
}  // namespace detail

// Handle of a one-shot or repeating timer on a queue. Copies share one timer.
// Dropping the handle does not stop the timer; `cancel` does, from any thread.
class Timer {
public:
    Timer() = default;
    explicit Timer(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

    void cancel() {
        if (state_) state_->cancelled = true;
    }
    // True while the timer may still fire.
    bool isValid() const { return state_ && !state_->cancelled && !state_->finished; }

private:
    std::shared_ptr<detail::TimerState> state_;
};

}  // namespace platform
