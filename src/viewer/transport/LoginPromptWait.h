#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace viewer {

// A login step's wait for the technician's answer to a prompt. One prompt
// is open at a time: `arm` opens it, the first answer decides it, and
// `wait` holds the step until then, or until the time limit runs out on
// the main queue's clock. Once the connection closes, the open prompt and
// every later one end at once.
//
// Thread safety: one mutex guards the state; the step waits on its
// background queue, the answers come from the main queue. What an answer
// stores through `answer` is seen by the step when `wait` returns.
class LoginPromptWait {
public:
    enum class Outcome { Pending, Confirmed, Cancelled, ConnectionClosed, TimedOut };

    LoginPromptWait();

    // Opens a prompt (already decided as closed when the connection is),
    // which is decided as timed out `limit` later (main-queue time).
    void arm(platform::Duration limit);
    // Decides the open prompt with `outcome`, running `store` under the
    // lock first; false, without running it, when no prompt is open.
    bool answer(Outcome outcome, const std::function<void()>& store = {});
    // The connection is closing.
    void close();
    // Blocks until the open prompt is decided.
    Outcome wait();

private:
    struct State {
        std::mutex mutex;
        std::condition_variable decided;
        Outcome outcome = Outcome::Confirmed;
        bool closed = false;
        // Counts the prompts opened, so that a limit applies to its own.
        uint64_t prompt = 0;
        platform::Timer limit;
    };
    // Shared with the time-limit timer, which may fire after the login has
    // gone.
    const std::shared_ptr<State> state_;
};

}  // namespace viewer
