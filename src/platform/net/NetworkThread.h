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
// Time-outs of socket operations follow the given clock, so tests move them
// with a `FakeClock` instead of waiting.
//
// The network thread must outlive every socket made on it: drop the sockets
// first, then the thread. Destruction waits until the closes of the dropped
// sockets have run.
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

    // The event loop and time-out scheduler behind the sockets (NetworkCore.h).
    struct Core;
    Core& core() { return *core_; }

private:
    std::unique_ptr<Core> core_;
    std::thread thread_;
};

}  // namespace platform
