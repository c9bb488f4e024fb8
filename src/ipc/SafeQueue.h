#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace ipc {

// A first-in, first-out queue of packets shared by one producer side and
// one consumer side, unbounded.
//
// Threads: any; one mutex guards the packets and `Pop` waits on a condition
// variable.
class SafeQueue {
public:
    // How long `Pop` waits for a packet.
    static constexpr std::chrono::milliseconds kPopWait{250};

    virtual ~SafeQueue() = default;

    // Appends the packet and wakes one waiter.
    virtual void Push(std::vector<uint8_t> packet);
    // Moves the oldest packet into `packet`, waiting up to kPopWait for one;
    // leaves `packet` as it was when none came.
    void Pop(std::vector<uint8_t>& packet);
    // Drops every packet.
    void Clear();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<uint8_t>> packets_;
};

}  // namespace ipc
