#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/TaskScheduler.h"

namespace platform {

// A named first-in, first-out executor with one worker thread of its own:
// the stand-in for a serial dispatch queue. Work posted from any thread runs
// on the worker, one item at a time, in posting order.
//
// Destruction stops the queue: tasks already posted still run (the queue
// drains), timers that have not fired are dropped, and work posted after the
// stop is dropped. Destroying the queue from its own worker is allowed; the
// worker then finishes the drained work on its own and exits.
class SerialQueue {
public:
    explicit SerialQueue(std::string label, std::shared_ptr<Clock> clock = nullptr);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // False when the queue is stopped and the task was dropped.
    bool async(Task task);
    // Runs `task` on the queue and waits for it. Called from the queue's own
    // worker it runs at once instead of waiting on itself. False when the
    // queue is stopped and the task did not run.
    bool sync(const Task& task);
    Timer after(Duration delay, Task task);
    Timer every(Duration interval, Task task);

    // True on the queue's worker thread.
    bool isCurrent() const;
    // The label of the serial queue whose worker is calling, or "".
    static std::string currentLabel();

private:
    struct State;
    const std::string label_;
    std::shared_ptr<State> state_;
};

// Work that may run in parallel with other work: the stand-in for the global
// concurrent queues. Backed by a fixed pool of worker threads that lives as
// long as the process.
class GlobalQueue {
public:
    static void async(Task task);
};

}  // namespace platform
