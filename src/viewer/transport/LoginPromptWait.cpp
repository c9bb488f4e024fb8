/*
 * Lets a login step block until the technician answers a prompt, until a main-queue timer decides
 * it as timed out, or until the connection closes. All of this happens through one shared State
 * under one mutex, with a condition variable waking the waiter.
 */
#include "viewer/transport/LoginPromptWait.h"

#include "platform/MainQueue.h"

namespace viewer {

namespace {

// Only a pending prompt takes an outcome: the first one counts.
void decide(LoginPromptWait::Outcome& current, LoginPromptWait::Outcome outcome) {
    if (current == LoginPromptWait::Outcome::Pending) current = outcome;
}

}  // namespace

LoginPromptWait::LoginPromptWait() : state_(std::make_shared<State>()) {}

// The timer is created before the second lock is taken. Any earlier prompt's timer is cancelled,
// and if it has already fired, the prompt counter makes it do nothing. Example: after two arms,
// prompt is 2, so a late callback that captured 1 returns without deciding anything.
void LoginPromptWait::arm(platform::Duration limit) {
    uint64_t prompt = 0;
    {
        std::lock_guard lock(state_->mutex);
        state_->outcome = state_->closed ? Outcome::ConnectionClosed : Outcome::Pending;
        prompt = ++state_->prompt;
    }
    // The timer holds the state weakly, so it does nothing if the wait object has already been
    // destroyed.
    auto timer = platform::MainQueue::shared().after(limit, [weak = std::weak_ptr<State>(state_), prompt] {
        const auto state = weak.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        if (state->prompt != prompt) return;  // a later prompt has its own limit
        decide(state->outcome, Outcome::TimedOut);
        state->decided.notify_all();
    });
    std::lock_guard lock(state_->mutex);
    state_->limit.cancel();
    state_->limit = std::move(timer);
}

// store runs under the same lock as the decision, so whatever it writes is visible to the waiter
// once wait returns. A second answer, or an answer after a time-out or close, returns false and
// runs nothing.
bool LoginPromptWait::answer(Outcome outcome, const std::function<void()>& store) {
    std::lock_guard lock(state_->mutex);
    if (state_->outcome != Outcome::Pending) return false;
    if (store) store();
    state_->outcome = outcome;
    state_->decided.notify_all();
    return true;
}

// closed stays set, so every later arm starts out already decided as ConnectionClosed instead of
// pending.
void LoginPromptWait::close() {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    decide(state_->outcome, Outcome::ConnectionClosed);
    state_->decided.notify_all();
}

// Before the first arm, the outcome is Confirmed rather than Pending, so wait returns at once.
// Cancelling the timer afterwards keeps a decided prompt from firing its limit.
LoginPromptWait::Outcome LoginPromptWait::wait() {
    std::unique_lock lock(state_->mutex);
    state_->decided.wait(lock, [this] { return state_->outcome != Outcome::Pending; });
    state_->limit.cancel();
    return state_->outcome;
}

}  // namespace viewer
