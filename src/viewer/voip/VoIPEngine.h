#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/SerialQueue.h"
#include "platform/audio/AudioBackend.h"
#include "viewer/voip/AudioDevice.h"
#include "viewer/voip/SpeechCodec.h"
#include "viewer/voip/VoipByteRing.h"

namespace viewer {

// What the engine hands to its call controller: each encoded speech
// packet and the two levels.
class VoIPEngineListener {
public:
    virtual ~VoIPEngineListener() = default;
    // From the capture callback.
    virtual void HandleEncodedAudioData(const uint8_t* bytes, uint32_t length) = 0;
    virtual void HandleMicLevelIndicatorValue(int32_t level) = 0;
    // From "vumeterqueue".
    virtual void HandleAudioLevelIndicatorValue(int32_t level) = 0;
};

// The audio half of a voice call: captures the microphone, encodes one
// speech packet per 40 ms for the controller to send, decodes received
// packets into a byte ring that feeds the speaker, computes both levels,
// mutes either side, sets the output volume, and lists and switches the
// devices. One engine serves every call of a session.
//
// Threads: the capture and playback callbacks run on the audio backend's
// thread and take no lock; received packets are decoded on "voip_queue"
// (the ring's only producer; the playback callback is its only consumer);
// the speaker level is smoothed on "vumeterqueue", whose queued steps own
// the level they work on (the engine may be released by the last owner a
// step holds, on that queue's own thread, with more steps still queued).
// Opening, stopping, decoding and device switches are serialised by
// `stateMutex_`; stopping first stops both streams (after which no callback
// runs), then frees the codec states and the ring under that lock, so no
// callback or decode can still be using them. Flags and levels are atomics.
class VoIPEngine {
public:
    static constexpr int32_t kSampleRate = SpeechCodecSettings::kSampleRate;
    static constexpr size_t kCaptureBufferBytes = 1920;   // 960 samples, 40 ms
    static constexpr size_t kPlaybackBufferBytes = 960;   // 480 samples, 20 ms
    static constexpr size_t kRingBytes = 5760;            // 2880 samples, 120 ms
    static constexpr size_t kDecodedSamples = 1920;
    static constexpr size_t kEncodedBufferBytes = 512;
    // The largest packet the codec can make; a received 289 above it is
    // not speech and is dropped before decoding.
    static constexpr size_t kMaxReceivedPacketBytes = 1275;
    // The volume a call opens at (the output's gain is capped at 1).
    static constexpr double kCallOpenVolume = 20;

    VoIPEngine(std::weak_ptr<VoIPEngineListener> voipProcessor, std::shared_ptr<platform::AudioBackend> audio,
               SpeechCodec codec = SpeechCodec::opus());
    ~VoIPEngine();
    VoIPEngine(const VoIPEngine&) = delete;
    VoIPEngine& operator=(const VoIPEngine&) = delete;

    // Sets up the ring, the codec and both streams and starts them; false
    // (with everything released again) when any of them failed.
    bool HandleCallOpen();
    // A received packet 289.
    void HandleCallData(noxa::ByteView payload);
    // Stops the streams, then releases the codec and the ring.
    void StopEngine();
    // Ignored unless 0 to 100 and a call's output runs; the output's gain
    // is the value capped at 1.
    void SetAudioVolume(double volume);
    // Toggle the mute flags; the new value.
    bool HandleMicrophoneStatusChange();
    bool HandleSpeakerStatusChange();
    // Moves the running output (type 1) or input (other types) to the named
    // device of the lists; false when nothing changed.
    bool SelectDeviceWithName(const std::string& name, uint32_t type);
    // The UID of the first device of the type's list with exactly this
    // name; empty when none.
    std::string getUIDfromName(const std::string& name, uint32_t type) const;

    const std::vector<AudioDevice>& InputDevicesList() const { return inputDevices_; }
    const std::vector<AudioDevice>& OutputDevicesList() const { return outputDevices_; }

    int32_t AudioLevel() const { return speakerMeter_->level; }
    int32_t MicLevel() const { return micLevel_; }
    bool speakerIsMuted() const { return speakerIsMuted_; }
    bool microphoneIsMuted() const { return microphoneIsMuted_; }
    bool TimeToStop() const { return timeToStop_; }
    bool isRunning() const;
    // Bytes waiting in the ring (0 without a call).
    size_t ringFillCount() const;
    // Waits until the speaker levels asked for so far were computed.
    void waitForMeters();

    // Logs the backend's error under its name.
    static void handleError(platform::AudioError error);

private:
    // Fills the lists once, at creation.
    void getAllAudioDevices();
    platform::AudioOpenResult openCapture(const std::string& deviceId);
    platform::AudioOpenResult openPlayback(const std::string& deviceId);
    void releaseCall();
    void captured(std::span<const uint8_t> recorded);
    void encodeAudioData(std::span<const uint8_t> recorded);
    void decodeAudioData(noxa::ByteView packet);
    void playback(std::span<uint8_t> toPlay);
    void onBeforeRecord(std::span<const int16_t> samples);
    void onBeforePlay(int32_t peak);

    const std::weak_ptr<VoIPEngineListener> voipProcessor_;
    const std::shared_ptr<platform::AudioBackend> audio_;
    const SpeechCodec codec_;
    std::vector<AudioDevice> inputDevices_;
    std::vector<AudioDevice> outputDevices_;

    std::atomic<bool> microphoneIsMuted_{false};
    std::atomic<bool> speakerIsMuted_{false};
    std::atomic<bool> timeToStop_{false};
    std::atomic<int32_t> micLevel_{0};

    // The speaker level and whom to tell, shared with the steps queued on
    // `meterQueue_`, so that a step still queued when the engine goes finds
    // them alive.
    struct SpeakerMeter {
        std::atomic<int32_t> level{0};
        std::weak_ptr<VoIPEngineListener> listener;
    };
    const std::shared_ptr<SpeakerMeter> speakerMeter_;

    mutable std::mutex stateMutex_;
    // Set while a call runs and read by the callbacks without a lock; they
    // change only while both streams are stopped.
    std::unique_ptr<SpeechEncoder> encoder_;
    std::unique_ptr<SpeechDecoder> decoder_;
    std::unique_ptr<VoipByteRing> ring_;
    std::unique_ptr<platform::AudioStream> captureStream_;
    std::unique_ptr<platform::AudioStream> playbackStream_;
    std::string captureDevice_;
    std::string playbackDevice_;
    float outputGain_ = 1.0f;  // kept across a switch of the output device

    // Last, so that it stops first.
    platform::SerialQueue meterQueue_{"vumeterqueue"};
};

}  // namespace viewer
