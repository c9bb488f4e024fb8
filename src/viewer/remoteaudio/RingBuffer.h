#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace viewer {

// One 10 ms slot of decoded audio. A node that holds unread audio has
// `free` false and `ready` true; both flags change together under the
// node's lock, and are atomics so that the ring's counts may read them
// without it.
class RingBufferNode {
public:
    explicit RingBufferNode(int32_t capacity);

    // Takes the node's lock, waiting for it; false when that failed.
    bool Acquire();
    void Release();

    // Guarded by the node's lock.
    std::vector<uint8_t> data;
    int32_t capacity = 0;
    int32_t size = 0;
    std::atomic<bool> free{true};
    std::atomic<bool> ready{false};

    RingBufferNode* next = nullptr;

private:
    std::recursive_mutex lock_;
};

// A fixed circle of nodes in creation order, the last linked to the first.
// The writer's position lives here; the reader keeps its own.
//
// Threads: one writer and one reader on different threads; node contents
// change under each node's lock, positions and flags are atomics.
class RingBuffer {
public:
    // No nodes when `nodeCount` is 0 or less.
    RingBuffer(int32_t nodeCount, uint32_t nodeSize);

    // Both counts walk the whole circle without taking node locks; 0 (and
    // logged) for a ring without nodes.
    int32_t GetBusyNodeCount() const;
    int32_t GetFreeNodeCount() const;
    bool IsFull() const;

    RingBufferNode* GetWriteNode() const { return writeNode_.load(); }
    void AdvanceWriteNode();
    RingBufferNode* GetFirstNode() const { return nodes_.empty() ? nullptr : nodes_.front().get(); }
    int32_t nodeCount() const { return int32_t(nodes_.size()); }

private:
    std::vector<std::unique_ptr<RingBufferNode>> nodes_;
    std::atomic<RingBufferNode*> writeNode_{nullptr};
};

}  // namespace viewer
