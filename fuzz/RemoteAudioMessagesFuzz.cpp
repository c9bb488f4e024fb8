// The remote-audio packets the agent sends (512 to 514) as the module takes
// them: a running module with a 48 kHz stereo format, then whatever the
// agent sends, with the speaker pulling between packets.
//
// Input: records, each one packet: a byte choosing its type (512 + byte mod
// 3) and the payload.

#include <opus/opus.h>

#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "platform/audio/AudioBackend.h"
#include "viewer/remoteaudio/NoxaRemoteAudio.h"

namespace {

// A sound system whose speaker the target drains by hand.
class HandPulledSpeaker : public platform::AudioBackend {
public:
    // The stream does nothing on stop or volume change; it exists only so that opening playback
    // can return one.
    class Stream : public platform::AudioStream {
    public:
        void stop() override {}
        void setVolume(float) override {}
    };
    std::vector<platform::AudioDeviceInfo> devices() override { return {}; }
    // Capture always fails with BadDevice, so only playback is ever opened.
    platform::AudioOpenResult openCapture(const platform::AudioStreamRequest&, CaptureCallback) override {
        return {nullptr, platform::AudioError::BadDevice};
    }
    // Keeps the playback callback and the requested buffer size so that drain can pull the speaker
    // later.
    platform::AudioOpenResult openPlayback(const platform::AudioStreamRequest& request,
                                           PlaybackCallback callback) override {
        playback = std::move(callback);
        bufferBytes = request.bufferBytes;
        return {std::make_unique<Stream>(), platform::AudioError::None};
    }
    // Calls the callback four times with a zeroed buffer of the requested size. It does nothing if
    // no playback was opened, and it skips buffers above 1 << 20, which is 1048576 bytes.
    void drain() {
        if (!playback || bufferBytes > 1 << 20) return;
        std::vector<uint8_t> buffer(bufferBytes);
        for (int i = 0; i < 4; ++i) playback(buffer);
    }
    PlaybackCallback playback;
    size_t bufferBytes = 0;
};

// The record's first byte is the type minus 512, which the target maps back as 512 + byte % 3; for
// example, 513 becomes byte 1.
noxa::Bytes packetRecord(uint32_t type, noxa::ByteView body) {
    noxa::Bytes record{static_cast<uint8_t>(type - 512)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

// Wraps an encoded remote-audio message in a record for packet type 512.
noxa::Bytes message(uint32_t type, noxa::ByteView payload) {
    return packetRecord(512, viewer::encodeRemoteAudioMessage(type, payload));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    auto audio = std::make_shared<HandPulledSpeaker>();
    // The class-wide state is reset before and after each run so that no run inherits another's
    // state.
    viewer::NoxaRemoteAudio::resetClassWideStateForTests();
    {
        // The inner block ends the module's local handle before the main queue is drained.
        auto module = viewer::NoxaRemoteAudio::init([](uint32_t, noxa::Bytes) {}, audio);
        // Before any input, the module starts playback, gets a 513 packet and a format message, so
        // the fuzzed packets reach a running module.
        module->startRemoteAudioPlayback(std::nullopt);
        module->processRemotePacket(513, {});
        module->processRemotePacket(
            512, viewer::encodeRemoteAudioMessage(2, viewer::encodeRemoteAudioFormat({2, 48000, 32})));
        while (!input.empty()) {
            fuzz::Input packet(input.record());
            const uint32_t type = 512 + packet.byte() % 3;
            module->processRemotePacket(type, packet.rest());
            // The speaker is pulled after each packet, so playback runs between the packets.
            audio->drain();
        }
        module->stopRemoteAudio();
    }
    fuzz::mainQueue().drain();
    viewer::NoxaRemoteAudio::resetClassWideStateForTests();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    int error = 0;
    OpusEncoder* encoder = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &error);
    std::vector<float> tone(960);
    // A square wave of 24 samples high and 24 low, a period of 48 samples. Its 960 floats are 480
    // stereo frames, which is 10 ms at 48 kHz.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i % 48 < 24 ? 0.25f : -0.25f);
    noxa::Bytes opus(4000);
    // A negative result from the encoder is clamped to zero, which leaves the Opus bytes empty.
    opus.resize(size_t(std::max(0, opus_encode_float(encoder, tone.data(), 480, opus.data(), 4000))));
    opus_encoder_destroy(encoder);
    const noxa::Bytes audioRecord = viewer::encodeRemoteAudioData(opus, 480, 3840);
    const std::string list = viewer::encodeRemoteAudioEndpoints(
        {{.isDefault = true, .deviceId = "aWQ=", .name = "Speakers", .mode = 0},
         {.isDefault = false, .deviceId = "aWQy", .name = "Kopfhörer", .mode = 1}});
    // The seeds cover repeated audio, a list and a format before audio, a start and a stop around
    // audio, and a data record built with its last flag set to false.
    return {
        {"audio", fuzz::Records().record(message(5, audioRecord)).record(message(5, audioRecord)).take()},
        {"list_format_audio",
         fuzz::Records()
             .record(message(18, noxa::bytesOf(list)))
             .record(message(2, viewer::encodeRemoteAudioFormat({2, 48000, 16})))
             .record(message(5, audioRecord))
             .record(message(19, noxa::bytesOf(list)))
             .take()},
        {"start_and_stop",
         fuzz::Records().record(packetRecord(513, {})).record(message(5, audioRecord)).record(packetRecord(514, {})).take()},
        {"silence", fuzz::Records().record(message(5, viewer::encodeRemoteAudioData(opus, 480, 3840, false))).take()},
    };
}
