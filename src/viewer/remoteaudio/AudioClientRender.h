#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace viewer {

// Where a player gets its audio: fills up to `capacity` bytes of `buffer`
// and sets `length` to the bytes delivered, 0 for nothing.
class AudioClientRenderDataSource {
public:
    virtual ~AudioClientRenderDataSource() = default;
    virtual bool onRequestAudioData(uint8_t* buffer, uint32_t& length, uint32_t capacity) = 0;
};

// The stream's format: interleaved linear PCM, 32-bit float samples above
// 16 bits per channel, else 16-bit signed integers.
struct AudioClientRenderFormat {
    double sampleRate = 48000.0;
    uint32_t framesPerPacket = 1;
    uint32_t channelsPerFrame = 2;
    uint32_t bitsPerChannel = 32;
};

// A pull player on the technician's default output device: three buffers
// of 10 ms circulate; each time the device has played one, the player asks
// its data source for the next 10 ms and queues the whole buffer again,
// whatever length the source delivered. After 600 pulls in a row that
// delivered nothing (6 s) it pauses itself; `start` runs it again, priming
// all three buffers anew.
//
// Threads: `start`, `stop`, `pause`, `shutDown` from any thread (the
// module's queue, the main queue); every pull, the priming and the data
// source's calls run on the sound system's one audio thread, never two at
// once. The flags and counters are atomics; the buffers belong to the
// audio thread. Must not be destroyed on the audio thread.
class AudioClientRender {
public:
    static constexpr size_t kBufferCount = 3;
    static constexpr uint64_t kIdlePullLimit = 600;
    // The largest 10 ms buffer a format may ask for (eight channels of
    // 32-bit samples at 384 kHz); the format comes from the remote agent.
    static constexpr uint64_t kMaxBufferBytes = 8 * 4 * 3840;

    explicit AudioClientRender(std::shared_ptr<platform::AudioBackend> backend);
    ~AudioClientRender();
    AudioClientRender(const AudioClientRender&) = delete;
    AudioClientRender& operator=(const AudioClientRender&) = delete;

    void setAudioSource(std::weak_ptr<AudioClientRenderDataSource> source);
    // Takes effect at the next `prepare`.
    void setDataFormat(const AudioClientRenderFormat& format);

    // (Re)opens the output stream; false when the device refused it.
    bool prepare();
    // Opens the stream when there is none, then has the audio thread prime
    // the buffers and run; false when the stream could not be opened.
    bool start();
    bool isRunning() const;
    void pause();
    void stop();
    void free();
    void shutDown();

    // The size of each buffer in bytes: 10 ms of the format.
    uint64_t bufferSize() const;

private:
    struct Core;

    const std::shared_ptr<platform::AudioBackend> backend_;
    mutable std::mutex mutex_;  // guards the fields below against two callers
    std::weak_ptr<AudioClientRenderDataSource> audioSource_;
    AudioClientRenderFormat dataFormat_;
    uint64_t bufferSize_ = 0;
    std::shared_ptr<Core> core_;
    std::unique_ptr<platform::AudioStream> queue_;
};

}  // namespace viewer
