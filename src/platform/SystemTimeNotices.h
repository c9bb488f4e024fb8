#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ObserverList.h"

namespace platform {

// The system's notices about time: the computer woke from sleep (while it
// slept, monotonic timers stood still), or the calendar clock was set.
// Observers are called on the main queue; notices that come while no main
// queue is installed are dropped.
//
// On Linux a watcher thread, started with the first observer, learns of a
// set clock from a timerfd armed with TFD_TIMER_CANCEL_ON_SET, and of sleep
// from CLOCK_BOOTTIME having run ahead of CLOCK_MONOTONIC, which it checks
// every few seconds.
//
// Thread safety: every member may be called from any thread.
class SystemTimeNotices {
public:
    enum class Notice { DidWake, ClockChanged };
    using Observer = ObserverList<Notice>::Observer;

    static SystemTimeNotices& shared();

    uint64_t addObserver(Observer observer);
    void removeObserver(uint64_t id);

    // Hands a notice to every observer, as the watcher does when it sees one.
    void post(Notice notice);

    SystemTimeNotices(const SystemTimeNotices&) = delete;
    SystemTimeNotices& operator=(const SystemTimeNotices&) = delete;

private:
    SystemTimeNotices() = default;
    ~SystemTimeNotices();
    void watch(int stopFd);

    ObserverList<Notice> observers_;
    std::mutex watcherMutex_;  // guards the watcher and its stop descriptor
    std::thread watcher_;
    int stopFd_ = -1;
};

}  // namespace platform
