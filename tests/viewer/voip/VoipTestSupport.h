/*
 * Shared helpers for the voice tests: fakes for the session connection and the call window, and
 * signal tools at a fixed 24 kHz rate. VoipSender guards what it records with a mutex and
 * CountingCallWindow keeps atomics, so a test can read them while calls arrive from other threads.
 * tone builds sine samples, rms and powerAt measure loudness and the power at one frequency, and
 * asSamples turns playback bytes back into samples. AgentOpus runs libopus directly, mono at 24
 * kHz, to encode speech for the engine and decode what it sends.
 */
#pragma once

#include <opus/opus.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "noxautils/Bytes.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/voip/VoIPCallWindow.h"

namespace farlink::test {

// The session connection as the voice call sees it: keeps every packet and
// session event, from any thread.
class VoipSender final : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes data) override {
        std::lock_guard lock(mutex);
        // Type and payload are kept together in send order, so payloadsOf can filter by type.
        packets.emplace_back(type, std::move(data));
    }
    bool isPeer2Peer() const override { return false; }
    // Accepts every event; only its number is kept.
    bool addSessionEvent(uint32_t event, const std::string&, int64_t) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
        return true;
    }
    // Copies the matches under the lock, so the result stays valid while more packets arrive.
    std::vector<noxa::Bytes> payloadsOf(uint32_t type) {
        std::lock_guard lock(mutex);
        std::vector<noxa::Bytes> found;
        for (const auto& [sent, data] : packets) {
            if (sent == type) found.push_back(data);
        }
        return found;
    }
    std::vector<uint32_t> types() {
        std::lock_guard lock(mutex);
        std::vector<uint32_t> found;
        for (const auto& packet : packets) found.push_back(packet.first);
        return found;
    }

    // Guards packets and events against concurrent writes.
    std::mutex mutex;
    std::vector<std::pair<uint32_t, noxa::Bytes>> packets;
    std::vector<uint32_t> events;
};

// Counts what the call controller asks of its window.
class CountingCallWindow final : public viewer::VoIPCallWindow {
public:
    void ShowView() override { ++shown; }
    void Dismiss() override { ++dismissed; }
    void UpdateMicIndicatorLevel(int32_t level) override { micLevel = level; }
    void UpdateSpeakerIndicatorLevel(int32_t level) override { speakerLevel = level; }
    void showCallSetupFailure() override { ++failures; }

    std::atomic<int> shown{0};
    std::atomic<int> dismissed{0};
    std::atomic<int> failures{0};
    // Both levels start at -1, so a test can tell whether any level arrived.
    std::atomic<int32_t> micLevel{-1};
    std::atomic<int32_t> speakerLevel{-1};
};

// `count` samples of a sine tone at 24 kHz, starting at sample `from`.
inline std::vector<int16_t> tone(double hertz, size_t count, size_t from = 0, double amplitude = 12000) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        // The phase comes from from + i, so consecutive chunks join without a jump; the default
        // amplitude 12000 stays inside the int16 range.
        samples[i] = int16_t(amplitude * std::sin(2 * std::numbers::pi * hertz * double(from + i) / 24000.0));
    }
    return samples;
}

// The power of the samples at one frequency (Goertzel), per sample.
inline double powerAt(std::span<const int16_t> samples, double hertz) {
    // Goertzel coefficient 2cos(2πf/24000) for the one frequency measured.
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / 24000.0);
    double previous = 0, beforePrevious = 0;
    for (const int16_t sample : samples) {
        // Second-order recurrence: each sample feeds the two previous states.
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    // Squared magnitude at the frequency from the two final states; dividing by N squared below
    // makes spans of different length comparable, and an empty span gives 0.
    const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return samples.empty() ? 0 : power / double(samples.size() * samples.size());
}

inline double rms(std::span<const int16_t> samples) {
    double sum = 0;
    for (const int16_t sample : samples) sum += double(sample) * sample;
    // Square root of the mean square; an empty span gives 0 instead of dividing by zero.
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

inline std::vector<int16_t> asSamples(std::span<const uint8_t> bytes) {
    // An odd trailing byte is dropped; the bytes are read in host byte order.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Opus on its own, as the agent's side would run it.
class AgentOpus {
public:
    AgentOpus() {
        int error = 0;
        // 24 kHz mono in voice mode, the same rate as tone.
        encoder_ = opus_encoder_create(24000, 1, OPUS_APPLICATION_VOIP, &error);
        decoder_ = opus_decoder_create(24000, 1, &error);
        // Sets the encoder to 24000 bits per second.
        opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(24000));
    }
    ~AgentOpus() {
        opus_encoder_destroy(encoder_);
        opus_decoder_destroy(decoder_);
    }
    // Copying is deleted because each instance owns the raw codec handles its destructor destroys.
    AgentOpus(const AgentOpus&) = delete;
    AgentOpus& operator=(const AgentOpus&) = delete;

    noxa::Bytes encode(std::span<const int16_t> samples, int32_t maxBytes = 500) {
        // The default 500-byte limit matches the packet-size bound the controller tests check.
        noxa::Bytes packet(static_cast<size_t>(maxBytes), 0);
        const int length = opus_encode(encoder_, samples.data(), int(samples.size()), packet.data(), maxBytes);
        // A negative result from opus_encode is an error and gives an empty packet.
        packet.resize(length > 0 ? size_t(length) : 0);
        return packet;
    }
    // The decoded samples; empty on a codec error.
    std::vector<int16_t> decode(std::span<const uint8_t> packet) {
        // Room for up to 5760 decoded samples from one packet.
        std::vector<int16_t> samples(5760);
        const int count = opus_decode(decoder_, packet.data(), int(packet.size()), samples.data(), 5760, 0);
        samples.resize(count > 0 ? size_t(count) : 0);
        return samples;
    }

private:
    OpusEncoder* encoder_ = nullptr;
    OpusDecoder* decoder_ = nullptr;
};

}  // namespace farlink::test
