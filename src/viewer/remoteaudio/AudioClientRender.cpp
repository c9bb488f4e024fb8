/*
 * Plays pulled audio through a backend stream whose callback hands each device pull to a shared
 * `Core`, which rotates three buffers between the data source and the device. The control methods
 * only touch `Core`'s atomic flags under `mutex_`. A start raises `runRequested`, and the next
 * pull runs and primes the buffers, so every buffer access and every data-source call happens on
 * the audio thread. `prepare` must open a stream before anything plays (`start` does it when none
 * is open), and it reads the format set by `setDataFormat`. `free` takes the stream out under the
 * lock and stops it after releasing the lock.
 */
#include "viewer/remoteaudio/AudioClientRender.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "noxautils/log/Log.h"

namespace viewer {

// What the audio thread shares with the player: the buffers, which only
// the audio thread touches, and the flags, which both sides do.
struct AudioClientRender::Core {
    // Held weakly, so the player does not keep its data source alive; each refill locks it for the
    // length of one call.
    std::weak_ptr<AudioClientRenderDataSource> source;
    std::atomic<bool> isRunning{false};
    std::atomic<bool> stopOnIdle{true};
    // Set by `start` on any thread and consumed by the next pull, so `run` and the priming happen
    // on the audio thread.
    std::atomic<bool> runRequested{false};
    // Counts consecutive refills that delivered nothing; any data resets it.
    std::atomic<uint64_t> idleFrames{0};

    // Audio thread only.
    std::array<std::vector<uint8_t>, kBufferCount> buffers;
    // `enqueued` lists the slots ready to go out, in order; `playing` is the slot handed out at
    // the last pull, which the device has finished by the next pull.
    std::deque<size_t> enqueued;
    std::optional<size_t> playing;

    void pause() {
        idleFrames = 0;
        isRunning = false;
        noxa::log::warning("Audio paused");
    }

    // A buffer has been played (or is primed): refill it and queue it
    // again while the player runs.
    void refill(size_t slot) {
        std::vector<uint8_t>& buffer = buffers[slot];
        // The capacity is `bufferSize_` from `prepare`, e.g. 3840 bytes for 48 kHz stereo float.
        const auto capacity = uint32_t(buffer.size());
        const auto held = source.lock();
        // With the source gone, the slot is neither refilled nor queued, so it leaves the rotation
        // until the next `run`.
        if (!held) return;
        uint32_t length = capacity;
        held->onRequestAudioData(buffer.data(), length, capacity);
        // `length` only tells data from nothing; the whole buffer is queued either way.
        if (length != 0) {
            idleFrames = 0;
        } else {
            ++idleFrames;
            // Zeroed so that an empty refill plays silence instead of the slot's previous audio.
            std::fill(buffer.begin(), buffer.end(), uint8_t(0));
        }
        // While paused or stopped the slot is refilled but not queued, so pulls emit silence.
        if (!isRunning) return;
        // The 600th empty refill in a row pauses instead of queuing: 600 × 10 ms = 6 s.
        if (!stopOnIdle || idleFrames < kIdlePullLimit) {
            enqueued.push_back(slot);
        } else {
            pause();
        }
    }

    void run() {
        // A run while already running does nothing, so repeated starts do not prime again.
        if (isRunning) return;
        isRunning = true;
        enqueued.clear();
        playing.reset();
        // `isRunning` is already true here, so each primed slot is queued: the source is asked
        // three times back to back.
        for (size_t slot = 0; slot < kBufferCount; ++slot) refill(slot);
        // Empty refills during priming do not count toward the idle limit.
        idleFrames = 0;
    }

    // One pull of the device: the buffer handed out last time has been
    // played; the next queued one goes out whole, or silence when none is
    // queued.
    void pull(std::span<uint8_t> out) {
        if (runRequested.exchange(false)) run();
        // The played slot is refilled before the next one is chosen, and it goes to the back of
        // the queue, so the three slots rotate.
        if (playing) {
            const size_t played = *playing;
            playing.reset();
            refill(played);
        }
        if (enqueued.empty()) {
            std::fill(out.begin(), out.end(), uint8_t(0));
            return;
        }
        const size_t slot = enqueued.front();
        enqueued.pop_front();
        const std::vector<uint8_t>& buffer = buffers[slot];
        // A pull shorter than the buffer drops the buffer's tail; a longer one is padded with
        // zeros.
        const size_t take = std::min(buffer.size(), out.size());
        std::memcpy(out.data(), buffer.data(), take);
        std::fill(out.begin() + std::ptrdiff_t(take), out.end(), uint8_t(0));
        playing = slot;
    }
};

AudioClientRender::AudioClientRender(std::shared_ptr<platform::AudioBackend> backend) : backend_(std::move(backend)) {}

AudioClientRender::~AudioClientRender() { free(); }

void AudioClientRender::setAudioSource(std::weak_ptr<AudioClientRenderDataSource> source) {
    std::lock_guard lock(mutex_);
    audioSource_ = source;
    if (core_) core_->source = std::move(source);
}

void AudioClientRender::setDataFormat(const AudioClientRenderFormat& format) {
    std::lock_guard lock(mutex_);
    dataFormat_ = format;
}

bool AudioClientRender::prepare() {
    free();
    std::lock_guard lock(mutex_);
    const bool floatSamples = dataFormat_.bitsPerChannel > 16;
    // E.g. 48000 Hz, 1 frame per packet, 2 channels, 32 bits: 2 × 4 = 8 bytes, times 480 frames
    // per 10 ms = 3840 bytes.
    const uint64_t bytesPerPacket = uint64_t(dataFormat_.channelsPerFrame) * (dataFormat_.bitsPerChannel / 8);
    const uint64_t bytesPerFrame = uint64_t(dataFormat_.framesPerPacket) * bytesPerPacket;
    const double framesPer10ms = dataFormat_.sampleRate > 0 && dataFormat_.sampleRate < 1e7 ? dataFormat_.sampleRate / 100 : 0;
    bufferSize_ = bytesPerFrame * uint64_t(framesPer10ms);
    // A rate outside (0, 1e7) gives 0 frames and is refused here, as is anything above 8 × 4 ×
    // 3840 = 122880 bytes.
    if (!backend_ || bufferSize_ == 0 || bufferSize_ > kMaxBufferBytes) {
        noxa::log::error("AudioQueueNewOutput failed ({} bytes per buffer)", bufferSize_);
        bufferSize_ = 0;
        return false;
    }
    auto core = std::make_shared<Core>();
    core->source = audioSource_;
    for (auto& buffer : core->buffers) buffer.assign(bufferSize_, 0);
    platform::AudioStreamRequest request;
    request.format = {.sampleRate = int32_t(dataFormat_.sampleRate),
                      .channels = int32_t(dataFormat_.channelsPerFrame),
                      .floatSamples = floatSamples};
    request.bufferBytes = bufferSize_;
    // The callback holds `core` itself, so the `Core` stays alive for the stream even after
    // `core_` is reset.
    auto opened = backend_->openPlayback(request, [core](std::span<uint8_t> out) { core->pull(out); });
    if (!opened.stream) {
        noxa::log::error("AudioQueueNewOutput failed ({})", platform::audioErrorName(opened.error));
        return false;
    }
    opened.stream->setVolume(1.0f);
    // `core_` and `queue_` are set together only on success, so a non-null `queue_` implies a
    // `core_`, as `stop` assumes.
    core_ = std::move(core);
    queue_ = std::move(opened.stream);
    return true;
}

bool AudioClientRender::start() {
    bool hasQueue = false;
    {
        std::lock_guard lock(mutex_);
        if (core_) core_->idleFrames = 0;
        hasQueue = queue_ != nullptr;
    }
    // `prepare` takes `mutex_` itself and calls `free`, so it is called outside the lock.
    if (!hasQueue && !prepare()) return false;
    std::lock_guard lock(mutex_);
    // A `free` on another thread between the two locks leaves no core.
    if (!core_) return false;
    core_->idleFrames = 0;
    core_->runRequested = true;
    return true;
}

bool AudioClientRender::isRunning() const {
    std::lock_guard lock(mutex_);
    return core_ && core_->isRunning.load();
}

void AudioClientRender::pause() {
    std::lock_guard lock(mutex_);
    if (core_) core_->pause();
}

// Unlike `pause`, this also cancels a pending run; the stream stays open, so a later `start` only
// requests a run.
void AudioClientRender::stop() {
    std::lock_guard lock(mutex_);
    if (!queue_) return;
    core_->isRunning = false;
    core_->runRequested = false;
    core_->idleFrames = 0;
}

void AudioClientRender::free() {
    std::unique_ptr<platform::AudioStream> queue;
    {
        std::lock_guard lock(mutex_);
        queue = std::move(queue_);
        if (core_) {
            core_->isRunning = false;
            core_->idleFrames = 0;
        }
        core_.reset();
    }
    // Stopping waits for a pull in progress; never under the lock.
    if (queue) queue->stop();
}

void AudioClientRender::shutDown() {
    stop();
    free();
}

uint64_t AudioClientRender::bufferSize() const {
    std::lock_guard lock(mutex_);
    return bufferSize_;
}

}  // namespace viewer
