// Sixty seconds of the agent's 10 ms Opus packets (48 kHz stereo float)
// through the remote-audio module as they arrive from the session: each
// message read, decoded into the node ring and pulled by the speaker,
// against plain opus_decode_float of the same packets. The ratio is the
// floor's time over the module's.

#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "viewer/remoteaudio/NoxaRemoteAudio.h"

namespace {

using Clock = std::chrono::steady_clock;
// 480 frames at 48 kHz make 10 ms per packet.
constexpr int kRate = 48000;
constexpr int kFrames = 480;
// 6000 packets of 10 ms each make 60 s.
constexpr int kPackets = 6000;  // 60 s

// The session messages of a minute of two tones and a little noise.
std::vector<noxa::Bytes> recordedMessages() {
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(kRate, 2, OPUS_APPLICATION_AUDIO, &error);
    std::vector<noxa::Bytes> messages;
    std::vector<float> samples(size_t(kFrames) * 2);
    uint32_t noise = 1;
    for (int packet = 0; packet < kPackets; ++packet) {
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(packet * kFrames + i) / kRate;
            // A linear congruential step. Its top 16 bits, minus 32768 and divided by 32768, fall
            // in [-1, 1), and the result is then scaled to ±0.02.
            noise = noise * 1664525u + 1013904223u;
            const float jitter = float(int32_t(noise >> 16) - 32768) / 32768.0f * 0.02f;
            // The left channel is a 440 Hz tone at 0.3 and the right a 554 Hz tone at 0.2. The
            // jitter is added on the left and subtracted on the right.
            samples[size_t(i) * 2] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * t)) + jitter;
            samples[size_t(i) * 2 + 1] = float(0.2 * std::sin(2 * std::numbers::pi * 554 * t)) - jitter;
        }
        // The buffer starts at 3840 bytes and is cut down to the length the encoder returns.
        noxa::Bytes opus(3840);
        opus.resize(size_t(opus_encode_float(encoder, samples.data(), kFrames, opus.data(), int(opus.size()))));
        // kFrames * 8 = 3840 bytes, the size of 480 stereo frames of 4-byte floats.
        messages.push_back(viewer::encodeRemoteAudioMessage(
            viewer::RemoteAudioPackets::kAudioData, viewer::encodeRemoteAudioData(opus, kFrames, kFrames * 8)));
    }
    opus_encoder_destroy(encoder);
    return messages;
}

// A speaker the benchmark pulls by hand.
class SilentDevice final : public platform::AudioBackend {
public:
    class Stream final : public platform::AudioStream {
    public:
        void stop() override {}
        void setVolume(float) override {}
    };
    std::vector<platform::AudioDeviceInfo> devices() override { return {}; }
    platform::AudioOpenResult openCapture(const platform::AudioStreamRequest&, CaptureCallback) override {
        // Capture is refused; the benchmark only plays.
        return {nullptr, platform::AudioError::BadDevice};
    }
    platform::AudioOpenResult openPlayback(const platform::AudioStreamRequest&, PlaybackCallback) override {
        // Playback gets a stream that does nothing, so the module can open a speaker while the
        // benchmark pulls the data itself.
        return {std::make_unique<Stream>(), platform::AudioError::None};
    }
};

double throughModule(const std::vector<noxa::Bytes>& messages, std::vector<uint8_t>& out) {
    // Messages the module sends back are dropped.
    auto module = viewer::NoxaRemoteAudio::init([](uint32_t, noxa::Bytes) {}, std::make_shared<SilentDevice>());
    // Playback is started, the module is started and the format (2 channels, 48000 Hz, 32 bits) is
    // set, all before the clock starts.
    module->startRemoteAudioPlayback(std::nullopt);
    module->processRemotePacket(viewer::RemoteAudioPackets::kModuleStart, {});
    module->processRemotePacket(
        viewer::RemoteAudioPackets::kModuleMessage,
        viewer::encodeRemoteAudioMessage(viewer::RemoteAudioPackets::kFormat,
                                         viewer::encodeRemoteAudioFormat({2, kRate, 32})));
    const auto start = Clock::now();
    for (const auto& message : messages) {
        module->processRemotePacket(viewer::RemoteAudioPackets::kModuleMessage, message);
        // After each message the speaker is asked for one packet's worth, the whole 3840-byte
        // buffer.
        uint32_t length = uint32_t(out.size());
        module->onRequestAudioData(out.data(), length, uint32_t(out.size()));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double throughOpus(const std::vector<noxa::Bytes>& messages, std::vector<uint8_t>& out) {
    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(kRate, 2, &error);
    const auto start = Clock::now();
    for (const auto& message : messages) {
        // Skips the 12 + 16 bytes that come before the Opus payload in each message.
        const uint8_t* opus = message.data() + 12 + 16;
        const auto length = opus_int32(message.size() - 12 - 16);
        opus_decode_float(decoder, opus, length, reinterpret_cast<float*>(out.data()), kFrames, 0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    opus_decoder_destroy(decoder);
    return seconds;
}

void BM_RemoteAudioMinute(benchmark::State& state) {
    const auto messages = recordedMessages();
    // 480 frames × 2 channels × 4 bytes = 3840 bytes, which the module and the floor share as
    // their output buffer.
    std::vector<uint8_t> out(size_t(kFrames) * 8);
    double moduleSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        // A new module is built each iteration, but its setup lies outside its own timed stretch.
        const double moduleTime = throughModule(messages, out);
        floorSeconds += throughOpus(messages, out);
        moduleSeconds += moduleTime;
        // The reported time is the module's alone; the floor goes only into the ratio.
        state.SetIterationTime(moduleTime);
        benchmark::DoNotOptimize(out.data());
    }
    // Each iteration plays 6000 packets.
    state.counters["packets_per_s"] = double(state.iterations()) * kPackets / moduleSeconds;
    state.counters["ratio"] = floorSeconds / moduleSeconds;
    // Clears the module's class-wide state once the runs are done.
    viewer::NoxaRemoteAudio::resetClassWideStateForTests();
}

}  // namespace

// Manual time makes the time column the module's own measurement.
BENCHMARK(BM_RemoteAudioMinute)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
