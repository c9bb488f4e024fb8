#pragma once

#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "noxautils/Bytes.h"

namespace farlink::test {

// The agent's side of the stream: 10 ms of 48 kHz stereo float audio per
// Opus packet.
class AgentAudioEncoder {
public:
    static constexpr int kRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kFrames = 480;
    // What one packet decodes to as float samples.
    static constexpr uint32_t kDecodedBytes = kFrames * kChannels * 4;

    AgentAudioEncoder() {
        int error = OPUS_OK;
        encoder_ = opus_encoder_create(kRate, kChannels, OPUS_APPLICATION_AUDIO, &error);
    }
    ~AgentAudioEncoder() { opus_encoder_destroy(encoder_); }
    AgentAudioEncoder(const AgentAudioEncoder&) = delete;
    AgentAudioEncoder& operator=(const AgentAudioEncoder&) = delete;

    // The next 10 ms of a sine tone at `hertz` (both channels alike).
    noxa::Bytes tonePacket(double hertz, float amplitude = 0.5f) {
        std::vector<float> samples(size_t(kFrames) * kChannels);
        for (int i = 0; i < kFrames; ++i) {
            const float value = amplitude * float(std::sin(2 * std::numbers::pi * hertz * double(position_ + i) / kRate));
            samples[size_t(i) * 2] = value;
            samples[size_t(i) * 2 + 1] = value;
        }
        position_ += kFrames;
        noxa::Bytes packet(4000);
        const int length = opus_encode_float(encoder_, samples.data(), kFrames, packet.data(), int(packet.size()));
        packet.resize(length > 0 ? size_t(length) : 0);
        return packet;
    }

private:
    OpusEncoder* encoder_ = nullptr;
    uint64_t position_ = 0;
};

// Interleaved stereo float samples of bytes, the left channel only.
inline std::vector<float> leftChannel(std::span<const uint8_t> bytes) {
    std::vector<float> left(bytes.size() / 8);
    for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.data() + i * 8, sizeof(float));
    return left;
}

// The power of the samples at one frequency (Goertzel), per sample.
inline double powerAtHertz(std::span<const float> samples, double hertz, double rate = 48000) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / rate);
    double previous = 0, older = 0;
    for (const float sample : samples) {
        const double current = sample + coefficient * previous - older;
        older = previous;
        previous = current;
    }
    return (previous * previous + older * older - coefficient * previous * older) / double(samples.size());
}

}  // namespace farlink::test
