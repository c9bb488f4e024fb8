#pragma once

#include <memory>

#include "platform/audio/AudioBackend.h"

class QThread;
class QObject;

namespace platform {

// The computer's sound system through Qt Multimedia: device lists from
// `QMediaDevices` (a device's persistent identifier is `QAudioDevice::id`),
// capture with `QAudioSource` and playback with `QAudioSink`.
//
// Threads: every stream object lives on the backend's own thread, named
// "audio", which also runs every callback; the public operations hand
// their work to that thread and wait for it, so a stream is stopped for
// good when `stop` returns.
class QtAudioBackend final : public AudioBackend {
public:
    QtAudioBackend();
    ~QtAudioBackend() override;
    QtAudioBackend(const QtAudioBackend&) = delete;
    QtAudioBackend& operator=(const QtAudioBackend&) = delete;

    std::vector<AudioDeviceInfo> devices() override;
    AudioOpenResult openCapture(const AudioStreamRequest& request, CaptureCallback callback) override;
    AudioOpenResult openPlayback(const AudioStreamRequest& request, PlaybackCallback callback) override;

    // Runs `task` on the audio thread and waits for it.
    void runOnAudioThread(const std::function<void()>& task);

private:
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;  // lives on thread_
};

}  // namespace platform
