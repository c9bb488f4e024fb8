#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/MainQueue.h"
#include "platform/SerialQueue.h"
#include "platform/TaskScheduler.h"

namespace platform {

// Where a continuation runs: a serial queue, the main queue, or at once.
using Executor = std::function<void(Task)>;

// Runs work on `queue`; once the queue is gone the work is dropped.
inline Executor executorOf(const std::shared_ptr<SerialQueue>& queue) {
    return [weak = std::weak_ptr<SerialQueue>(queue)](Task task) {
        if (const auto held = weak.lock()) held->async(std::move(task));
    };
}

// Runs work on the installed main queue (dropped when none is installed).
inline Executor mainExecutor() {
    return [](Task task) {
        if (const auto queue = MainQueue::current()) queue->async(std::move(task));
    };
}

// Runs work on the thread that completes the task.
inline Executor immediateExecutor() {
    return [](Task task) { task(); };
}

// Why a task failed: the maker's name, a code and a text for people.
struct AsyncError {
    std::string domain;
    int64_t code = 0;
    std::string description;
};

// The result of a task that ends with nothing to hand on.
struct Done {};

// How a task ended.
template <class T>
struct AsyncOutcome {
    enum class State { Succeeded, Failed, Cancelled };

    State state = State::Cancelled;
    std::optional<T> value{};
    AsyncError error{};

    bool succeeded() const { return state == State::Succeeded; }
    bool failed() const { return state == State::Failed; }
    bool cancelled() const { return state == State::Cancelled; }

    static AsyncOutcome success(T value) { return {State::Succeeded, std::move(value), {}}; }
    static AsyncOutcome failure(AsyncError error) { return {State::Failed, std::nullopt, std::move(error)}; }
    static AsyncOutcome cancellation() { return {State::Cancelled, std::nullopt, {}}; }
};

namespace detail {
template <class T>
struct AsyncState {
    using Continuation = std::function<void(const AsyncOutcome<T>&)>;

    std::mutex mutex;
    std::optional<AsyncOutcome<T>> outcome;
    std::vector<std::pair<Executor, Continuation>> continuations;

    bool complete(AsyncOutcome<T> result) {
        std::vector<std::pair<Executor, Continuation>> waiting;
        {
            std::lock_guard lock(mutex);
            if (outcome) return false;
            outcome = std::move(result);
            waiting.swap(continuations);
        }
        for (auto& [executor, continuation] : waiting) post(executor, std::move(continuation), *outcome);
        return true;
    }

    static void post(const Executor& executor, Continuation continuation, const AsyncOutcome<T>& result) {
        executor([continuation = std::move(continuation), result] { continuation(result); });
    }
};
}  // namespace detail

// One piece of asynchronous work that ends once: with a value, an error or
// as cancelled. Continuations run on the executor they name, in the order
// they were added; one added after the end runs at once on its executor.
// Copies share one task.
//
// Threads: every member may be called from any thread.
template <class T>
class AsyncTask {
public:
    using Outcome = AsyncOutcome<T>;

    void then(Executor executor, std::function<void(const Outcome&)> continuation) const {
        {
            std::unique_lock lock(state_->mutex);
            if (!state_->outcome) {
                state_->continuations.emplace_back(std::move(executor), std::move(continuation));
                return;
            }
        }
        detail::AsyncState<T>::post(executor, std::move(continuation), *state_->outcome);
    }

    bool ended() const {
        std::lock_guard lock(state_->mutex);
        return state_->outcome.has_value();
    }
    std::optional<Outcome> outcome() const {
        std::lock_guard lock(state_->mutex);
        return state_->outcome;
    }

    static AsyncTask fromValue(T value) { return finished(Outcome::success(std::move(value))); }
    static AsyncTask fromError(AsyncError error) { return finished(Outcome::failure(std::move(error))); }
    static AsyncTask cancelled() { return finished(Outcome::cancellation()); }

private:
    template <class>
    friend class AsyncSource;

    explicit AsyncTask(std::shared_ptr<detail::AsyncState<T>> state) : state_(std::move(state)) {}
    static AsyncTask finished(Outcome outcome) {
        auto state = std::make_shared<detail::AsyncState<T>>();
        state->outcome = std::move(outcome);
        return AsyncTask(std::move(state));
    }

    std::shared_ptr<detail::AsyncState<T>> state_;
};

// The completing end of a task. Only the first completion counts: the
// `try` members answer false and change nothing once the task has ended.
template <class T>
class AsyncSource {
public:
    AsyncSource() : state_(std::make_shared<detail::AsyncState<T>>()) {}

    AsyncTask<T> task() const { return AsyncTask<T>(state_); }
    bool trySetValue(T value) const { return state_->complete(AsyncOutcome<T>::success(std::move(value))); }
    bool trySetError(AsyncError error) const { return state_->complete(AsyncOutcome<T>::failure(std::move(error))); }
    bool trySetCancelled() const { return state_->complete(AsyncOutcome<T>::cancellation()); }
    bool trySetOutcome(AsyncOutcome<T> outcome) const { return state_->complete(std::move(outcome)); }

private:
    std::shared_ptr<detail::AsyncState<T>> state_;
};

// Asked by every stage of a piece of work before it starts. A default token
// is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    bool isCancellationRequested() const { return flag_ && flag_->load(); }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    std::shared_ptr<std::atomic<bool>> flag_;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    CancellationToken token() const { return CancellationToken(flag_); }
    void cancel() { flag_->store(true); }
    bool isCancellationRequested() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace platform
