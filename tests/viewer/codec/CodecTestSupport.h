#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "noxautils/Bytes.h"
#include "noxautils/ByteOrder.h"
#include "viewer/codec/VuPacketEncoder.h"

namespace test {

// The socket side of an encoder: keeps every frame it is handed, with the
// length prefix and the thread that wrote it.
class CaptureSink : public viewer::FrameSink {
public:
    struct Written {
        uint32_t tag;
        std::array<uint8_t, 4> prefix;
        noxa::Bytes frame;
        std::thread::id thread;
    };

    void writeFrame(uint32_t packetType, std::array<uint8_t, 4> lengthPrefix, noxa::Bytes frame) override {
        std::lock_guard lock(mutex_);
        written_.push_back({packetType, lengthPrefix, std::move(frame), std::this_thread::get_id()});
    }

    size_t count() const {
        std::lock_guard lock(mutex_);
        return written_.size();
    }
    Written at(size_t i) const {
        std::lock_guard lock(mutex_);
        return written_.at(i);
    }
    noxa::Bytes frame(size_t i) const { return at(i).frame; }

private:
    mutable std::mutex mutex_;
    std::vector<Written> written_;
};

// 256 bytes of session key material, different for each seed.
inline noxa::Bytes keyMaterial(uint8_t seed) {
    noxa::Bytes key(256);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 31 + seed);
    return key;
}

inline noxa::Bytes randomBytes(size_t n, uint32_t seed) {
    noxa::Bytes out(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

// The little-endian field at `offset` of a deciphered frame.
inline uint32_t field(const noxa::Bytes& frame, size_t offset) { return noxa::loadLE32(frame.data() + offset); }

}  // namespace test
