#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace ipc {

// A first-in, first-out queue shared by one producer side and one consumer
// side, unbounded: encoded frames on the way in, packets waiting for the
// writing thread on the way out.
//
// Threads: any; one mutex guards the items and `Pop` waits on a condition
// variable.
template <typename Item>
class SafeQueue {
public:
    // How long `Pop` waits for an item.
    static constexpr std::chrono::milliseconds kPopWait{250};

    // Appends the item and wakes one waiter.
    void Push(Item item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        ready_.notify_one();
    }
    // Moves the oldest item into `item`, waiting up to kPopWait for one;
    // false, with `item` as it was, when none came.
    bool Pop(Item& item) {
        std::unique_lock lock(mutex_);
        ready_.wait_for(lock, kPopWait, [this] { return !items_.empty(); });
        if (items_.empty()) return false;
        item = std::move(items_.front());
        items_.pop_front();
        return true;
    }
    // Drops every item.
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Item> items_;
};

}  // namespace ipc
