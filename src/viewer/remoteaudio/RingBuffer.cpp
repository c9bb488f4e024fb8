/*
 * Builds the circle of audio nodes and the writer's position on it. The constructor gives every
 * node the same capacity, links each node to the next and the last back to the first, then points
 * the write position at the first. Each node is locked alone through Acquire and Release. The busy
 * and free counts read each node's `free` flag without any lock, so they are only a snapshot while
 * the other thread runs.
 */
#include "viewer/remoteaudio/RingBuffer.h"

#include <exception>
#include <string>

#include "viewer/remoteaudio/WriteToLog.h"

namespace viewer {

RingBufferNode::RingBufferNode(int32_t initialCapacity)
    : data(size_t(initialCapacity > 0 ? initialCapacity : 0)), capacity(initialCapacity > 0 ? initialCapacity : 0) {}

bool RingBufferNode::Acquire() {
    try {
        // The mutex is recursive, so the same thread may acquire again but must call Release once
        // for each Acquire. If `lock` throws, it is logged and turned into false.
        lock_.lock();
        return true;
    } catch (const std::exception& error) {
        WriteToLog(RemoteAudioLogLevel::kFailure, "Acquire", std::string("Exception - ") + error.what());
        return false;
    }
}

void RingBufferNode::Release() { lock_.unlock(); }

RingBuffer::RingBuffer(int32_t nodeCount, uint32_t nodeSize) {
    WriteToLog(RemoteAudioLogLevel::kSetup, "RingBuffer", "NodeCount - " + std::to_string(nodeCount));
    // A ring without nodes keeps `writeNode_` null, so GetWriteNode returns null and
    // AdvanceWriteNode does nothing.
    if (nodeCount <= 0) return;
    nodes_.reserve(size_t(nodeCount));
    for (int32_t i = 0; i < nodeCount; ++i) nodes_.push_back(std::make_unique<RingBufferNode>(int32_t(nodeSize)));
    // With three nodes, i = 2 links to (2 + 1) % 3 = 0, closing the circle. A single node links to
    // itself.
    for (size_t i = 0; i < nodes_.size(); ++i) nodes_[i]->next = nodes_[(i + 1) % nodes_.size()].get();
    writeNode_ = nodes_.front().get();
}

int32_t RingBuffer::GetBusyNodeCount() const {
    if (nodes_.empty()) {
        WriteToLog(RemoteAudioLogLevel::kFailure, "GetBusyNodeCount", "Invalid state...");
        return 0;
    }
    int32_t busy = 0;
    for (const auto& node : nodes_) busy += node->free.load() ? 0 : 1;
    return busy;
}

int32_t RingBuffer::GetFreeNodeCount() const {
    if (nodes_.empty()) {
        WriteToLog(RemoteAudioLogLevel::kFailure, "GetFreeNodeCount", "Invalid state...");
        return 0;
    }
    int32_t freeNodes = 0;
    for (const auto& node : nodes_) freeNodes += node->free.load() ? 1 : 0;
    return freeNodes;
}

// Testing for emptiness first keeps GetBusyNodeCount's failure log from firing for an empty ring.
bool RingBuffer::IsFull() const { return !nodes_.empty() && GetBusyNodeCount() == nodeCount(); }

void RingBuffer::AdvanceWriteNode() {
    // The load and the store are two separate steps, not one atomic exchange.
    if (RingBufferNode* node = writeNode_.load()) writeNode_ = node->next;
}

}  // namespace viewer
