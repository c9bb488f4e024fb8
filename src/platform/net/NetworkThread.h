#pragma once

#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "platform/TaskScheduler.h"

namespace platform {

// The one thread on which sockets do their input and output and deliver
// their notices: the stand-in for the socket library's delegate queue. Every
// socket notice of every socket made on it runs here, one at a time, in the
// order the events happened.
//
// The operations called on one socket run in the order they were called,
// whichever threads called them; one called on the network thread runs at
// once, after those that other threads called before it.
//
// Time-outs of socket operations follow the given clock, so tests move them
// with a `FakeClock` instead of waiting.
//
// Destruction runs the work already queued (the closes of sockets dropped
// before it included), then closes without a notice every socket still
// open, also those that others still hold, and stops the thread. Sockets may
// outlive the thread: they share its event loop, and once the thread has
// gone their operations do nothing and their notices no longer come. Drop
// the sockets first when their last notices matter.
class NetworkThread {
public:
    explicit NetworkThread(std::shared_ptr<Clock> clock = nullptr);
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Runs `task` on the network thread.
    void post(Task task);
    // Runs `task` on the network thread and waits for it; at once when called
    // from the network thread. Every notice and operation posted before it
    // has run when it returns.
    void sync(const Task& task);
    bool isCurrent() const;

    // The event loop and time-out scheduler behind the sockets (NetworkCore.h),
    // shared with every socket made on this thread.
    struct Core;
    const std::shared_ptr<Core>& core() { return core_; }

private:
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

}  // namespace platform
