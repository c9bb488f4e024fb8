#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace viewer {

// A byte ring with one producer and one consumer: the producer writes at
// the head, the consumer reads at the tail, and only the count of held
// bytes is shared, changed atomically; neither side takes a lock.
//
// Threads: `write` on the producer's thread, `read` on the consumer's;
// `clear` only while neither runs.
class VoipByteRing {
public:
    explicit VoipByteRing(size_t capacity) : buffer_(capacity) {}

    size_t capacity() const { return buffer_.size(); }
    size_t fillCount() const { return fillCount_.load(std::memory_order_acquire); }
    size_t freeSpace() const { return capacity() - fillCount(); }

    // Writes all of `bytes`, or nothing when they do not fit.
    bool write(std::span<const uint8_t> bytes);
    // Reads up to `out.size()` bytes; the number read.
    size_t read(std::span<uint8_t> out);
    // Drops every held byte.
    void clear();

private:
    std::vector<uint8_t> buffer_;
    size_t head_ = 0;  // producer's
    size_t tail_ = 0;  // consumer's
    std::atomic<size_t> fillCount_{0};
};

}  // namespace viewer
