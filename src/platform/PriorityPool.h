#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// One unit of work for a `PriorityPool`: a task with a priority that may
// change while it waits, a cancel flag, and an action run once the work has
// finished. The priorities follow the operation-queue scale: very low -8,
// low -4, normal 0, high 4, very high 8; values between are allowed.
//
// Threads: the priority and the cancel flag may be read and changed from
// any thread; the work and the completion run on a worker of the pool.
class PoolOperation {
public:
    static constexpr int kVeryLow = -8;
    static constexpr int kLow = -4;
    static constexpr int kNormal = 0;
    static constexpr int kHigh = 4;
    static constexpr int kVeryHigh = 8;

    virtual ~PoolOperation() = default;

    int priority() const { return priority_.load(); }
    void setPriority(int priority) { priority_.store(priority); }

    // A cancelled operation that has not started never runs; one that runs
    // already is not stopped (its work may look at the flag).
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isFinished() const { return finished_.load(); }

    // Runs on the thread that finished the work, also when it was cancelled
    // before starting (then without running the work).
    void setCompletion(std::function<void()> completion) { completion_ = std::move(completion); }

protected:
    // The work itself.
    virtual void run() = 0;

private:
    friend class PriorityPool;
    std::atomic<int> priority_{kNormal};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::function<void()> completion_;
    uint64_t arrival_ = 0;
};

// A fixed number of worker threads running `PoolOperation`s: among the
// operations that wait, the one with the highest priority starts first, and
// among equal priorities the one that came first. A suspended pool starts
// nothing until it is resumed (what runs already goes on).
//
// Destruction cancels what waits, lets what runs finish and joins the
// workers (a worker that destroys the pool finishes on its own); the
// completions of the cancelled ones still run.
//
// Threads: every member may be called from any thread; the waiting list is
// guarded by the pool's mutex, which is never held while work runs.
class PriorityPool {
public:
    explicit PriorityPool(size_t workers, bool suspended = false);
    ~PriorityPool();
    PriorityPool(const PriorityPool&) = delete;
    PriorityPool& operator=(const PriorityPool&) = delete;

    void add(std::shared_ptr<PoolOperation> operation);
    // The operations that wait or run at this moment, in the order they
    // were added.
    std::vector<std::shared_ptr<PoolOperation>> operations() const;

    void setSuspended(bool suspended);
    // Waits until nothing waits or runs; for tests and shutdown.
    void waitUntilAllOperationsAreFinished();

private:
    // Workers share the state, so that a pool dropped by its own worker (a
    // completion that held the last reference) lets that worker finish.
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::shared_ptr<PoolOperation>> waiting;
        std::vector<std::shared_ptr<PoolOperation>> running;
        uint64_t nextArrival = 0;
        bool suspended = false;
        bool stopping = false;
        std::shared_ptr<PoolOperation> takeLocked();
    };
    static void work(const std::shared_ptr<State>& state);

    const std::shared_ptr<State> state_ = std::make_shared<State>();
    std::vector<std::thread> workers_;
};

}  // namespace platform
