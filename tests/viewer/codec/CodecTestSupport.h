#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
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

// Payloads of every kind the compressor meets, in an order that follows a
// large block with small ones: nothing, at and just above the compression
// threshold, text, noise, and a screen-like block of flat areas, gradients
// and noisy patches well beyond zlib's 32 KiB window.
inline std::vector<noxa::Bytes> compressionPayloads() {
    std::vector<noxa::Bytes> payloads;
    payloads.push_back({});
    payloads.push_back(noxa::Bytes(32, 'A'));
    payloads.push_back(noxa::Bytes(33, 'A'));
    std::string text;
    for (int i = 0; text.size() < 5000; ++i) {
        text += "<file name=\"report-" + std::to_string(i % 37) + ".txt\" size=\"" + std::to_string(i * 7919) + "\"/>\n";
    }
    payloads.emplace_back(text.begin(), text.end());
    payloads.push_back(randomBytes(33, 1));
    payloads.push_back(randomBytes(4000, 2));
    constexpr size_t kWidth = 1024, kHeight = 160;
    noxa::Bytes screen(kWidth * kHeight * 4);
    const noxa::Bytes noise = randomBytes(screen.size(), 3);
    for (size_t y = 0; y < kHeight; ++y) {
        for (size_t x = 0; x < kWidth; ++x) {
            uint8_t* pixel = &screen[(y * kWidth + x) * 4];
            const size_t i = (y * kWidth + x) * 4;
            if (y < 24) {  // a flat title bar
                pixel[0] = 0x30, pixel[1] = 0x30, pixel[2] = 0x38;
            } else if (x < 200) {  // a gradient side panel
                pixel[0] = uint8_t(y), pixel[1] = uint8_t(x), pixel[2] = 0x80;
            } else if ((x / 64 + y / 32) % 5 == 0) {  // photo-like patches
                pixel[0] = noise[i], pixel[1] = noise[i + 1], pixel[2] = noise[i + 2];
            } else {  // a white page with rows of "text"
                const bool ink = (y % 16) < 10 && ((x * 7 + y * 3) % 11) < 3;
                pixel[0] = pixel[1] = pixel[2] = ink ? 0x10 : 0xFF;
            }
            pixel[3] = 0xFF;
        }
    }
    payloads.push_back(std::move(screen));
    payloads.push_back(noxa::Bytes(40, 'B'));
    payloads.push_back(randomBytes(100, 4));
    return payloads;
}

// The little-endian field at `offset` of a deciphered frame.
inline uint32_t field(const noxa::Bytes& frame, size_t offset) { return noxa::loadLE32(frame.data() + offset); }

}  // namespace test
