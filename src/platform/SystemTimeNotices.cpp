#include "platform/SystemTimeNotices.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/MainQueue.h"

namespace platform {

namespace {

// How often the watcher compares the boot-time and monotonic clocks, and by
// how much more the boot-time clock must have advanced to count as sleep.
constexpr int kSleepCheckIntervalMs = 5000;
constexpr std::chrono::seconds kSleepThreshold{2};

std::chrono::nanoseconds clockNow(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Time spent asleep since boot: CLOCK_BOOTTIME counts it, CLOCK_MONOTONIC
// does not.
std::chrono::nanoseconds sleptSinceBoot() { return clockNow(CLOCK_BOOTTIME) - clockNow(CLOCK_MONOTONIC); }

// Arms a timer far in the future whose only purpose is to be cancelled when
// someone sets the calendar clock.
bool armClockSetTimer(int timerFd) {
    itimerspec spec{};
    spec.it_value.tv_sec = std::time(nullptr) + 365L * 24 * 60 * 60;
    return timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

}  // namespace

SystemTimeNotices& SystemTimeNotices::shared() {
    // Never destroyed: observers made before it, the log's file manager
    // among them, leave it during the process's exit.
    static auto* const notices = new SystemTimeNotices;
    return *notices;
}

SystemTimeNotices::~SystemTimeNotices() {
    if (!watcher_.joinable()) return;
    const uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) < 0) {
        watcher_.detach();
        return;
    }
    watcher_.join();
    close(stopFd_);
}

uint64_t SystemTimeNotices::addObserver(Observer observer) {
    {
        std::lock_guard lock(watcherMutex_);
        if (!watcher_.joinable()) {
            stopFd_ = eventfd(0, EFD_CLOEXEC);
            if (stopFd_ >= 0) watcher_ = std::thread([this, fd = stopFd_] { watch(fd); });
        }
    }
    return observers_.add(std::move(observer));
}

void SystemTimeNotices::removeObserver(uint64_t id) { observers_.remove(id); }

void SystemTimeNotices::post(Notice notice) {
    if (!MainQueue::installed()) return;
    MainQueue::shared().async([this, notice] { observers_.notify(notice); });
}

void SystemTimeNotices::watch(int stopFd) {
    const int timerFd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    const bool watchingClock = timerFd >= 0 && armClockSetTimer(timerFd);
    auto slept = sleptSinceBoot();
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {watchingClock ? timerFd : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, kSleepCheckIntervalMs);
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;
        if (fds[1].revents != 0) {
            uint64_t expirations = 0;
            // A cancelled read (ECANCELED) is the notice; an expiry after a
            // year only needs the timer armed again.
            if (read(timerFd, &expirations, sizeof expirations) < 0 && errno == ECANCELED) post(Notice::ClockChanged);
            armClockSetTimer(timerFd);
        }
        const auto sleptNow = sleptSinceBoot();
        if (sleptNow - slept >= kSleepThreshold) post(Notice::DidWake);
        slept = sleptNow;
    }
    if (timerFd >= 0) close(timerFd);
}

}  // namespace platform
