#include "platform/MainQueue.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>

namespace platform {

namespace {
std::mutex gMainMutex;
std::shared_ptr<MainQueue> gMain;
}  // namespace

void MainQueue::sync(const Task& task) {
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&task, &done] {
        task();
        done.set_value();
    });
    finished.wait();
}

MainQueue& MainQueue::shared() {
    std::lock_guard lock(gMainMutex);
    if (!gMain) {
        // A programming error, not a run-time condition: every program and
        // test installs its main queue before it starts any work.
        std::fputs("platform::MainQueue::shared() called before install()\n", stderr);
        std::abort();
    }
    return *gMain;
}

void MainQueue::install(std::shared_ptr<MainQueue> queue) {
    std::lock_guard lock(gMainMutex);
    gMain = std::move(queue);
}

bool MainQueue::installed() {
    std::lock_guard lock(gMainMutex);
    return gMain != nullptr;
}

std::shared_ptr<MainQueue> MainQueue::current() {
    std::lock_guard lock(gMainMutex);
    return gMain;
}

HeadlessMainQueue::HeadlessMainQueue(std::shared_ptr<Clock> clock)
    : scheduler_(std::move(clock)), mainThread_(std::this_thread::get_id()) {}

void HeadlessMainQueue::async(Task task) { scheduler_.post(std::move(task)); }

Timer HeadlessMainQueue::after(Duration delay, Task task) { return scheduler_.postAfter(delay, std::move(task)); }

Timer HeadlessMainQueue::every(Duration interval, Task task) {
    return scheduler_.postAfter(interval, std::move(task), interval);
}

bool HeadlessMainQueue::isCurrent() const { return std::this_thread::get_id() == mainThread_; }

size_t HeadlessMainQueue::drain() {
    size_t count = 0;
    while (auto task = scheduler_.take(false, std::nullopt)) {
        (*task)();
        ++count;
    }
    return count;
}

void HeadlessMainQueue::run() {
    quitRequested_ = false;
    while (!quitRequested_) {
        if (auto task = scheduler_.take(true, std::nullopt)) (*task)();
    }
}

void HeadlessMainQueue::quit() {
    // Posted, so that a quit from another thread reaches the loop in order.
    scheduler_.post([this] { quitRequested_ = true; });
}

bool HeadlessMainQueue::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    // The condition may change on other threads without any work posted
    // here, so the wait is cut into short slices.
    constexpr auto slice = std::chrono::milliseconds(5);
    for (;;) {
        if (done()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= limit) return false;
        if (auto task = scheduler_.take(true, std::min(limit, now + slice))) (*task)();
    }
}

}  // namespace platform
