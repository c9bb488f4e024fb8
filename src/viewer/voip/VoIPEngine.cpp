/*
 * Runs the audio of voice calls between the audio backend's two streams, the speech codec, and the
 * listener. Captured buffers are encoded into packets that go to the listener. Received packets
 * are decoded into `ring_`, which the playback callback drains into the speaker. Both paths
 * produce levels: the microphone level is computed inline, and the speaker level in steps on
 * `meterQueue_`. `HandleCallOpen` builds the ring, codec and streams under `stateMutex_`, and
 * `releaseCall` tears them down under the same lock once the streams are stopped. This ordering
 * lets the callbacks read those members without locking.
 */
#include "viewer/voip/VoIPEngine.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "noxautils/log/Log.h"
#include "viewer/voip/VoipMeters.h"

namespace viewer {

namespace {

// One format, 24 kHz mono, serves both streams and matches the codec's rate.
const platform::AudioFormat kFormat{.sampleRate = VoIPEngine::kSampleRate, .channels = 1};

}  // namespace

VoIPEngine::VoIPEngine(std::weak_ptr<VoIPEngineListener> voipProcessor, std::shared_ptr<platform::AudioBackend> audio,
                       SpeechCodec codec)
    : voipProcessor_(std::move(voipProcessor)),
      audio_(std::move(audio)),
      codec_(codec),
      speakerMeter_(std::make_shared<SpeakerMeter>()) {
    // The meter keeps its own weak reference to the listener, so queued level steps can reach it
    // without touching the engine.
    speakerMeter_->listener = voipProcessor_;
    getAllAudioDevices();
}

VoIPEngine::~VoIPEngine() { releaseCall(); }

// A device that both records and plays appears in both lists under the same id.
void VoIPEngine::getAllAudioDevices() {
    if (!audio_) return;
    for (const platform::AudioDeviceInfo& device : audio_->devices()) {
        if (device.hasInput) inputDevices_.emplace_back(device.id, device.name, AudioDevice::kInput);
        if (device.hasOutput) outputDevices_.emplace_back(device.id, device.name, AudioDevice::kOutput);
    }
}

void VoIPEngine::handleError(platform::AudioError error) {
    if (error == platform::AudioError::None) return;
    noxa::log::error("VoIPEngine::handleError - {}", platform::audioErrorName(error));
}

bool VoIPEngine::isRunning() const {
    std::lock_guard lock(stateMutex_);
    return captureStream_ != nullptr;
}

size_t VoIPEngine::ringFillCount() const {
    std::lock_guard lock(stateMutex_);
    return ring_ ? ring_->fillCount() : 0;
}

void VoIPEngine::waitForMeters() {
    // On a serial queue, this empty step runs only after every step queued before it, so returning
    // means those levels are computed.
    meterQueue_.sync([] {});
}

platform::AudioOpenResult VoIPEngine::openCapture(const std::string& deviceId) {
    // The callback captures `this`; the stream is stopped in `releaseCall` before the engine it
    // points to goes away.
    return audio_->openCapture({.deviceId = deviceId, .format = kFormat, .bufferBytes = kCaptureBufferBytes},
                               [this](std::span<const uint8_t> recorded) { captured(recorded); });
}

platform::AudioOpenResult VoIPEngine::openPlayback(const std::string& deviceId) {
    return audio_->openPlayback({.deviceId = deviceId, .format = kFormat, .bufferBytes = kPlaybackBufferBytes},
                                [this](std::span<uint8_t> toPlay) { playback(toPlay); });
}

bool VoIPEngine::HandleCallOpen() {
    {
        std::lock_guard lock(stateMutex_);
        // A second open during a running call changes nothing and reports success.
        if (captureStream_) return true;  // a call already runs
        // Every call gets a new ring and new codec states, so no audio or codec history carries
        // over from the previous call.
        ring_ = std::make_unique<VoipByteRing>(kRingBytes);
        encoder_ = codec_.makeEncoder ? codec_.makeEncoder() : nullptr;
        decoder_ = codec_.makeDecoder ? codec_.makeDecoder() : nullptr;
        bool ready = encoder_ && decoder_ && audio_;
        if (ready) {
            timeToStop_ = false;
            // A new call runs on the default devices.
            captureDevice_.clear();
            playbackDevice_.clear();
            auto output = openPlayback(playbackDevice_);
            if (!output.stream) {
                noxa::log::error("VoIPEngine::initAudioQueues - Error creating queue: {}",
                                 platform::audioErrorName(output.error));
                handleError(output.error);
            }
            // Capture is opened only after playback succeeded; otherwise an empty result stands in
            // its place and the call is not ready.
            auto input = output.stream ? openCapture(captureDevice_) : platform::AudioOpenResult{};
            if (output.stream && !input.stream) {
                noxa::log::error("VoIPEngine::initAudioQueues - Error creating queue: {}",
                                 platform::audioErrorName(input.error));
                handleError(input.error);
            }
            playbackStream_ = std::move(output.stream);
            captureStream_ = std::move(input.stream);
            ready = playbackStream_ && captureStream_;
        }
        if (!ready) {
            noxa::log::error("VoIPEngine::HandleCallOpen - The call's audio could not be set up");
        }
    }
    // This check runs after the lock is released because `releaseCall` takes the same lock.
    // Releasing here also frees a stream or codec half that did open.
    if (!isRunning()) {
        releaseCall();
        return false;
    }
    // With the gain capped at 1, the opening volume of 20 gives a gain of 1.0.
    SetAudioVolume(kCallOpenVolume);
    return true;
}

void VoIPEngine::StopEngine() { releaseCall(); }

void VoIPEngine::releaseCall() {
    // The flag is set before the lock is taken, so the callbacks start writing silence and
    // skipping encoding while the streams are being stopped.
    timeToStop_ = true;
    // Streams first: once stopped, neither callback runs again, and the
    // lock waits out a decode under way.
    std::lock_guard lock(stateMutex_);
    if (playbackStream_) playbackStream_->stop();
    if (captureStream_) captureStream_->stop();
    playbackStream_.reset();
    captureStream_.reset();
    encoder_.reset();
    decoder_.reset();
    ring_.reset();
}

void VoIPEngine::SetAudioVolume(double volume) {
    // NaN fails both comparisons and is ignored, as are values outside 0 to 100.
    if (!(volume >= 0 && volume <= 100)) return;
    std::lock_guard lock(stateMutex_);
    if (!playbackStream_) return;
    // For example, 0.5 gives 0.5 and 20 gives 1.0. The value is kept so a device switch can
    // reapply it.
    outputGain_ = static_cast<float>(std::min(volume, 1.0));
    playbackStream_->setVolume(outputGain_);
}

bool VoIPEngine::HandleMicrophoneStatusChange() {
    // Returns the new state: true means the microphone is now muted.
    const bool muted = !microphoneIsMuted_;
    microphoneIsMuted_ = muted;
    return muted;
}

bool VoIPEngine::HandleSpeakerStatusChange() {
    const bool muted = !speakerIsMuted_;
    speakerIsMuted_ = muted;
    return muted;
}

std::string VoIPEngine::getUIDfromName(const std::string& name, uint32_t type) const {
    if (name.empty()) return {};
    // Every type other than `kOutput` searches the input list.
    const auto& list = type == AudioDevice::kOutput ? outputDevices_ : inputDevices_;
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const AudioDevice& device) { return device.DeviceName == name; });
    return found == list.end() ? std::string() : found->DeviceUID;
}

bool VoIPEngine::SelectDeviceWithName(const std::string& name, uint32_t type) {
    const std::string uid = getUIDfromName(name, type);
    if (uid.empty()) return false;
    std::lock_guard lock(stateMutex_);
    const bool output = type == AudioDevice::kOutput;
    auto& stream = output ? playbackStream_ : captureStream_;
    auto& current = output ? playbackDevice_ : captureDevice_;
    // Without a running stream of that kind, no device is switched and the result is false.
    if (!stream) return false;
    // The old stream and its buffers go before the new one opens.
    stream->stop();
    stream.reset();
    auto moved = output ? openPlayback(uid) : openCapture(uid);
    if (!moved.stream) {
        noxa::log::error("VoIPEngine::SelectDeviceWithName - Error changing output device: {}",
                         platform::audioErrorName(moved.error));
        handleError(moved.error);
        // After a failed open, the previous device id is reopened; an empty id means the default
        // device.
        moved = output ? openPlayback(current) : openCapture(current);
    } else {
        current = uid;
    }
    noxa::log::info("VoIPEngine::SelectDeviceWithName - Starting queue again: {}",
                    platform::audioErrorName(moved.error));
    stream = std::move(moved.stream);
    // A newly opened output starts without the call's gain, so it is set again here.
    if (output && stream) stream->setVolume(outputGain_);
    // Falling back to the old device reports false even though a stream runs again. Choosing the
    // device already in use reports true.
    return stream != nullptr && current == uid;
}

void VoIPEngine::captured(std::span<const uint8_t> recorded) {
    if (timeToStop_) return;
    encodeAudioData(recorded);
}

void VoIPEngine::encodeAudioData(std::span<const uint8_t> recorded) {
    if (recorded.empty() || !encoder_) return;
    // A capture shorter than a packet leaves the rest silent; a longer one
    // is cut to the packet.
    std::array<int16_t, kCaptureBufferBytes / 2> frame{};
    // At most 1920 bytes are taken. A 1000-byte capture, for example, fills 500 samples and leaves
    // the remaining 460 at zero.
    const size_t bytes = std::min(recorded.size(), kCaptureBufferBytes);
    // While the microphone is muted, the zeroed frame is encoded as silence and the microphone
    // level is not updated.
    if (!microphoneIsMuted_) {
        std::memcpy(frame.data(), recorded.data(), bytes);
        onBeforeRecord(std::span<const int16_t>(frame.data(), bytes / 2));
    }
    std::array<uint8_t, kEncodedBufferBytes> packet{};
    // The frame always holds 960 samples, the only count the encoder accepts.
    const int32_t length = encoder_->encode(frame, packet);
    if (length < 0) {
        noxa::log::error("VoIPEngine::encodeAudioData - Encode Error: {} BytesRecorded: {}", length, recorded.size());
        return;
    }
    // When the listener is gone, the packet is discarded.
    if (const auto listener = voipProcessor_.lock()) {
        listener->HandleEncodedAudioData(packet.data(), static_cast<uint32_t>(length));
    }
}

void VoIPEngine::HandleCallData(noxa::ByteView payload) {
    if (!payload.empty()) decodeAudioData(payload);
}

void VoIPEngine::decodeAudioData(noxa::ByteView packet) {
    // Oversized packets are dropped before the lock is taken and before the codec sees them.
    if (packet.size() > kMaxReceivedPacketBytes) {
        noxa::log::error("VoIPEngine::decodeAudioData - Dropped a packet of {} bytes", packet.size());
        return;
    }
    std::lock_guard lock(stateMutex_);
    std::array<int16_t, kDecodedSamples> samples{};
    // The lock keeps `releaseCall` from freeing the decoder or ring between frames. The loop
    // repeats only while the decoder reports further frames.
    while (decoder_ && ring_) {
        const SpeechDecoder::Frame frame = decoder_->decode(packet, samples);
        if (frame.samples < 0) {
            noxa::log::error("VoIPEngine::decodeAudioData - Error decoding: {}", frame.samples);
            return;
        }
        // The sample count is clamped to the buffer and converted to bytes; for example, 960
        // samples give 1920 bytes.
        const size_t bytes = std::min<size_t>(size_t(frame.samples), samples.size()) * 2;
        // A frame that does not fit is dropped whole.
        ring_->write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(samples.data()), bytes));
        if (!frame.moreFrames) return;
    }
}

void VoIPEngine::playback(std::span<uint8_t> toPlay) {
    if (timeToStop_ || !ring_) {
        std::fill(toPlay.begin(), toPlay.end(), uint8_t(0));
        return;
    }
    // The count is rounded down to whole 16-bit samples, so a read of 7 bytes plays 6.
    const size_t length = ring_->read(toPlay) & ~size_t(1);
    // What the ring could not fill stays silent rather than repeating an
    // old buffer.
    std::fill(toPlay.begin() + std::ptrdiff_t(length), toPlay.end(), uint8_t(0));
    if (length == 0) return;
    std::array<int16_t, kPlaybackBufferBytes / 2> taken{};
    // The copy is taken before muting, so the speaker level follows the received audio even while
    // the speaker is muted.
    std::memcpy(taken.data(), toPlay.data(), std::min(length, kPlaybackBufferBytes));
    const int32_t peak = VoipMeters::peak(std::span<const int16_t>(taken.data(), std::min(length, kPlaybackBufferBytes) / 2));
    if (speakerIsMuted_) std::fill(toPlay.begin(), toPlay.begin() + std::ptrdiff_t(length), uint8_t(0));
    onBeforePlay(peak);
}

void VoIPEngine::onBeforeRecord(std::span<const int16_t> samples) {
    const auto listener = voipProcessor_.lock();
    int32_t peak = 0;
    // The peak accumulates across the buffer, and each sample advances the smoothing by one step
    // and is reported. A 960-sample frame therefore makes 960 listener calls.
    for (const int16_t sample : samples) {
        peak = std::max(peak, VoipMeters::sampleMagnitude(sample));
        const int32_t level = VoipMeters::smoothingStep(micLevel_, peak);
        micLevel_ = level;
        if (listener) listener->HandleMicLevelIndicatorValue(level);
    }
}

void VoIPEngine::onBeforePlay(int32_t peak) {
    // The step holds the meter, not the engine: the listener it tells may
    // be the engine's last owner, and then the engine goes on this queue's
    // thread while later steps still wait.
    meterQueue_.async([meter = speakerMeter_, peak] {
        // Only the shared meter is touched here, so this step is valid even after the engine is
        // destroyed.
        const int32_t level = VoipMeters::smoothingStep(meter->level, peak);
        meter->level = level;
        if (const auto listener = meter->listener.lock()) listener->HandleAudioLevelIndicatorValue(level);
    });
}

}  // namespace viewer
