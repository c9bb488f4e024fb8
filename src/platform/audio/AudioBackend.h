#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One audio device of the computer: its persistent identifier (the same
// across runs while the device stays plugged in), its display name, and
// whether it can capture, play, or both.
struct AudioDeviceInfo {
    std::string id;
    std::string name;
    bool hasInput = false;
    bool hasOutput = false;
};

// Linear PCM in the machine's byte order, packed and interleaved: signed
// 16-bit samples, or 32-bit float samples when `floatSamples` is set.
struct AudioFormat {
    int32_t sampleRate = 24000;
    int32_t channels = 1;
    bool floatSamples = false;
};

// Why a stream could not be opened, or what went wrong with it.
enum class AudioError {
    None = 0,
    // No device with that identifier (or no default device at all).
    BadDevice,
    // The device does not take the format.
    UnsupportedFormat,
    // The device refused to start (busy, no permission, no sound server).
    NotRunning,
    // Anything else the toolkit reported.
    Unspecified,
};

// The error's name, for logs.
std::string_view audioErrorName(AudioError error);

// A running capture or playback stream. Destroying it stops it; once
// `stop` (or the destructor) returns, its callback is not running and is
// never called again.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void stop() = 0;
    // Playback gain, 0 (silent) to 1 (full); capture streams ignore it.
    virtual void setVolume(float volume) = 0;
};

// Where a stream is opened, with its callback and buffer size in bytes.
struct AudioStreamRequest {
    // The device's identifier; empty picks the system's default device.
    std::string deviceId;
    AudioFormat format;
    size_t bufferBytes = 0;
};

struct AudioOpenResult {
    std::unique_ptr<AudioStream> stream;
    AudioError error = AudioError::None;
};

// Capture, playback and device lists of the computer's sound system.
//
// Threads: may be called from any thread. Every stream of one backend
// calls back on the backend's one audio thread, one buffer at a time: a
// capture callback gets `bufferBytes` recorded bytes, a playback callback
// fills a buffer of `bufferBytes` bytes that is played next.
class AudioBackend {
public:
    using CaptureCallback = std::function<void(std::span<const uint8_t> recorded)>;
    using PlaybackCallback = std::function<void(std::span<uint8_t> toPlay)>;

    virtual ~AudioBackend() = default;

    // The devices as the system lists them now, in its order.
    virtual std::vector<AudioDeviceInfo> devices() = 0;
    virtual AudioOpenResult openCapture(const AudioStreamRequest& request, CaptureCallback callback) = 0;
    virtual AudioOpenResult openPlayback(const AudioStreamRequest& request, PlaybackCallback callback) = 0;
};

}  // namespace platform
