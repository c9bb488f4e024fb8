#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace farlink::test {

// A scripted sound system: a device list set by the test, opens that fail
// on request, and streams that the test drives from its own thread
// (`pushCapture`, `pullPlayback`) or from the fake's own threads
// (`startCallbackThreads`). Like the real one, a stream's callback never
// runs once `stop` returned.
class FakeAudioBackend final : public platform::AudioBackend {
public:
    struct Stream {
        std::mutex mutex;  // held while the callback runs, and by stop
        bool running = true;
        platform::AudioStreamRequest request;
        CaptureCallback capture;
        PlaybackCallback playback;
        std::atomic<float> volume{-1.0f};
    };

    ~FakeAudioBackend() override { stopCallbackThreads(); }

    std::vector<platform::AudioDeviceInfo> deviceList;
    platform::AudioError captureError = platform::AudioError::None;
    platform::AudioError playbackError = platform::AudioError::None;

    std::vector<platform::AudioDeviceInfo> devices() override { return deviceList; }

    platform::AudioOpenResult openCapture(const platform::AudioStreamRequest& request,
                                          CaptureCallback callback) override {
        std::lock_guard lock(mutex_);
        ++captureOpens;
        if (captureError != platform::AudioError::None) return {nullptr, captureError};
        auto stream = std::make_shared<Stream>();
        stream->request = request;
        stream->capture = std::move(callback);
        capture_ = stream;
        return {std::make_unique<Handle>(stream), platform::AudioError::None};
    }

    platform::AudioOpenResult openPlayback(const platform::AudioStreamRequest& request,
                                           PlaybackCallback callback) override {
        std::lock_guard lock(mutex_);
        ++playbackOpens;
        if (playbackError != platform::AudioError::None) return {nullptr, playbackError};
        auto stream = std::make_shared<Stream>();
        stream->request = request;
        stream->playback = std::move(callback);
        playback_ = stream;
        return {std::make_unique<Handle>(stream), platform::AudioError::None};
    }

    // The latest capture or playback stream, running or not.
    std::shared_ptr<Stream> captureStream() {
        std::lock_guard lock(mutex_);
        return capture_;
    }
    std::shared_ptr<Stream> playbackStream() {
        std::lock_guard lock(mutex_);
        return playback_;
    }

    // Hands recorded bytes to the running capture stream; false when none runs.
    bool pushCapture(std::span<const uint8_t> bytes) {
        const auto stream = captureStream();
        if (!stream) return false;
        std::lock_guard lock(stream->mutex);
        if (!stream->running) return false;
        stream->capture(bytes);
        return true;
    }
    bool pushCapture(const std::vector<int16_t>& samples) {
        return pushCapture(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(samples.data()),
                                                    samples.size() * sizeof(int16_t)));
    }

    // Asks the running playback stream for one buffer; nothing when none runs.
    // `fill` is what the buffer held before (the sound system reuses them).
    std::optional<std::vector<uint8_t>> pullPlayback(uint8_t fill = 0xA5) {
        const auto stream = playbackStream();
        if (!stream) return std::nullopt;
        std::lock_guard lock(stream->mutex);
        if (!stream->running) return std::nullopt;
        std::vector<uint8_t> buffer(stream->request.bufferBytes, fill);
        stream->playback(std::span<uint8_t>(buffer));
        return buffer;
    }

    // Two threads of the fake call back into whatever streams run, as fast
    // as they can, until stopped.
    void startCallbackThreads() {
        stopThreads_ = false;
        threads_.emplace_back([this] {
            std::vector<int16_t> tone(960);
            for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i % 24) * 1000 - 12000);
            while (!stopThreads_) pushCapture(tone);
        });
        threads_.emplace_back([this] {
            while (!stopThreads_) pullPlayback();
        });
    }
    void stopCallbackThreads() {
        stopThreads_ = true;
        for (auto& thread : threads_) thread.join();
        threads_.clear();
    }

    std::atomic<int> captureOpens{0};
    std::atomic<int> playbackOpens{0};

private:
    class Handle final : public platform::AudioStream {
    public:
        explicit Handle(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {}
        ~Handle() override { stop(); }
        void stop() override {
            std::lock_guard lock(stream_->mutex);
            stream_->running = false;
        }
        void setVolume(float volume) override { stream_->volume = volume; }

    private:
        std::shared_ptr<Stream> stream_;
    };

    std::mutex mutex_;
    std::shared_ptr<Stream> capture_;
    std::shared_ptr<Stream> playback_;
    std::atomic<bool> stopThreads_{false};
    std::vector<std::thread> threads_;
};

}  // namespace farlink::test
