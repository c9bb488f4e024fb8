/*
 * A mutex-guarded FIFO of byte packets: Push appends and wakes one waiter, Pop waits up to
 * kPopWait for one, and Clear drops them all.
 */
#include "ipc/SafeQueue.h"

namespace ipc {

void SafeQueue::Push(std::vector<uint8_t> packet) {
    {
        std::lock_guard lock(mutex_);
        packets_.push_back(std::move(packet));
    }
    ready_.notify_one();
}

void SafeQueue::Pop(std::vector<uint8_t>& packet) {
    std::unique_lock lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + kPopWait;
    ready_.wait_until(lock, deadline, [this] { return !packets_.empty(); });
    // Timed out with nothing queued: `packet` is left as it was.
    if (packets_.empty()) return;
    packet = std::move(packets_.front());
    packets_.pop_front();
}

void SafeQueue::Clear() {
    std::lock_guard lock(mutex_);
    packets_.clear();
}

}  // namespace ipc
