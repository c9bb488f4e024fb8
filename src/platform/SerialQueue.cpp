/*
 * Runs tasks on one worker thread per queue, fed by a TaskScheduler held in a State that both the
 * queue and its worker own. The worker records its queue and label in thread-locals, so isCurrent
 * and currentLabel can answer from any thread. It loops on a blocking take until the scheduler is
 * stopped and drained. Destruction stops the scheduler and then joins the worker, or detaches it
 * when called on that worker. GlobalQueue shares one scheduler among a fixed pool of detached
 * threads.
 */
#include "platform/SerialQueue.h"

#include <future>
#include <vector>

namespace platform {

namespace {
thread_local const std::string* tCurrentLabel = nullptr;
thread_local const void* tCurrentQueue = nullptr;
}  // namespace

struct SerialQueue::State {
    explicit State(std::shared_ptr<Clock> clock) : scheduler(std::move(clock)) {}
    TaskScheduler scheduler;
    std::thread worker;
    std::thread::id workerId;
};

SerialQueue::SerialQueue(std::string label, std::shared_ptr<Clock> clock)
    : label_(std::move(label)), state_(std::make_shared<State>(std::move(clock))) {
    // The worker holds the state, so a queue destroyed from its own worker
    // leaves the worker with everything it still uses.
    std::promise<void> started;
    auto ready = started.get_future();
    state_->worker = std::thread([state = state_, label = label_, &started] {
        state->workerId = std::this_thread::get_id();
        tCurrentLabel = &label;
        tCurrentQueue = state.get();
        // The constructor waits for this signal, so isCurrent already works for tasks posted right
        // after construction. started stays alive until it is set.
        started.set_value();
        for (;;) {
            if (auto task = state->scheduler.take(true, std::nullopt)) {
                (*task)();
            } else if (state->scheduler.stopped()) {
                break;
            }
        }
        tCurrentLabel = nullptr;
        tCurrentQueue = nullptr;
    });
    ready.wait();
}

SerialQueue::~SerialQueue() {
    state_->scheduler.stop();
    if (isCurrent()) {
        // Joining its own thread would never return, so the worker is detached and goes on with
        // its own reference to the state.
        state_->worker.detach();
    } else {
        state_->worker.join();
    }
}

bool SerialQueue::async(Task task) { return state_->scheduler.post(std::move(task)); }

bool SerialQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return true;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference works because this call blocks on finished until the task has run.
    if (!state_->scheduler.post([&task, &done] {
            task();
            done.set_value();
        })) {
        return false;
    }
    finished.wait();
    return true;
}

Timer SerialQueue::after(Duration delay, Task task) { return state_->scheduler.postAfter(delay, std::move(task)); }

Timer SerialQueue::every(Duration interval, Task task) {
    return state_->scheduler.postAfter(interval, std::move(task), interval);
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == state_.get(); }

std::string SerialQueue::currentLabel() { return tCurrentLabel ? *tCurrentLabel : std::string(); }

void GlobalQueue::async(Task task) {
    struct Pool {
        Pool() : scheduler(Clock::system()) {
            const unsigned count = std::max(4u, std::thread::hardware_concurrency());
            for (unsigned i = 0; i < count; ++i) {
                std::thread([this] {
                    for (;;) {
                        if (auto next = scheduler.take(true, std::nullopt)) (*next)();
                    }
                }).detach();
            }
        }
        TaskScheduler scheduler;
    };
    // Never destroyed: detached workers may still be waiting on it at exit.
    static Pool* pool = new Pool();
    pool->scheduler.post(std::move(task));
}

}  // namespace platform
