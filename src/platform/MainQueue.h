#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/TaskScheduler.h"

namespace platform {

// The one executor of the main thread: where user-interface work, back-end
// answers and the main run loop's timers run. The programs drive it from
// Qt's event loop (`QtMainQueue`); tests and headless runs use
// `HeadlessMainQueue` and pump it themselves.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    virtual void async(Task task) = 0;
    // One-shot timer.
    virtual Timer after(Duration delay, Task task) = 0;
    // Repeating timer; the first tick comes one interval from now.
    virtual Timer every(Duration interval, Task task) = 0;
    // True on the main thread.
    virtual bool isCurrent() const = 0;

    // Runs `task` on the main thread and waits for it; at once when called
    // from the main thread. The caller must not hold anything the main
    // thread waits for.
    void sync(const Task& task);

    // The process's main queue; installed once at start by the program or
    // the test, before any code posts to it.
    static MainQueue& shared();
    static void install(std::shared_ptr<MainQueue> queue);
    static bool installed();
    // The installed queue, or none. For threads that may still post while
    // the program is ending (network threads): holding the pointer keeps
    // the queue alive while posting.
    static std::shared_ptr<MainQueue> current();
};

// A main queue pumped by its owner: the thread that creates it is its main
// thread. Used by tests, with a fake clock where timers are involved.
class HeadlessMainQueue final : public MainQueue {
public:
    explicit HeadlessMainQueue(std::shared_ptr<Clock> clock = nullptr);

    void async(Task task) override;
    Timer after(Duration delay, Task task) override;
    Timer every(Duration interval, Task task) override;
    bool isCurrent() const override;

    // Runs everything that is due now, without waiting; returns how many
    // items ran.
    size_t drain();
    // Runs work as it comes until `quit`.
    void run();
    void quit();
    // Runs work as it comes until `done` answers true (checked after each
    // item and at least every few milliseconds) or `timeout` of real time
    // passes. Answers whether `done` became true.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    const std::shared_ptr<Clock>& clock() const { return scheduler_.clock(); }

private:
    TaskScheduler scheduler_;
    std::thread::id mainThread_;
    bool quitRequested_ = false;
};

}  // namespace platform
