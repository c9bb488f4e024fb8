/*
 * Implements the single-producer, single-consumer byte ring. `write` copies at `head_` and `read`
 * copies from `tail_`, each splitting into two memcpy calls where the range wraps past the buffer
 * end. `fillCount_` is the only value both sides touch.
 */
#include "viewer/voip/VoipByteRing.h"

#include <algorithm>
#include <cstring>

namespace viewer {

bool VoipByteRing::write(std::span<const uint8_t> bytes) {
    if (bytes.size() > freeSpace()) return false;
    // Example: capacity 8, head 6 and 4 bytes give first = 2 bytes at 6 and 7, then 2 bytes at 0
    // and 1, and head (6 + 4) % 8 = 2.
    const size_t first = std::min(bytes.size(), capacity() - head_);
    std::memcpy(buffer_.data() + head_, bytes.data(), first);
    std::memcpy(buffer_.data(), bytes.data() + first, bytes.size() - first);
    head_ = (head_ + bytes.size()) % capacity();
    // Raising the count only after the copies publishes the bytes: a reader that sees the new
    // count also sees them.
    fillCount_.fetch_add(bytes.size(), std::memory_order_acq_rel);
    return true;
}

size_t VoipByteRing::read(std::span<uint8_t> out) {
    const size_t length = std::min(out.size(), fillCount());
    const size_t first = std::min(length, capacity() - tail_);
    std::memcpy(out.data(), buffer_.data() + tail_, first);
    std::memcpy(out.data() + first, buffer_.data(), length - first);
    tail_ = (tail_ + length) % capacity();
    fillCount_.fetch_sub(length, std::memory_order_acq_rel);
    return length;
}

void VoipByteRing::clear() {
    head_ = tail_ = 0;
    fillCount_.store(0, std::memory_order_release);
}

}  // namespace viewer
