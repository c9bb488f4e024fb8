// The voice packets the agent sends (288 to 291) as the call controller
// takes them, with speech (289) decoded into the playback ring and played
// out: an open call, then whatever the agent sends.
//
// Input: records, each one packet: a byte choosing its type (288 + byte mod
// 4) and the payload.

#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "platform/audio/AudioBackend.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/voip/VoIPProcessor.h"

namespace {

// Outgoing voice packets are discarded, the link is reported as not peer-to-peer, and every
// session event is accepted.
class DroppedVoicePackets : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t, noxa::Bytes) override {}
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t, const std::string&, int64_t) override { return true; }
};

// A sound system whose speaker the target drains by hand.
class HandDrivenAudio : public platform::AudioBackend {
public:
    // A stream whose stop and volume do nothing, handed back for capture and playback alike.
    class Stream : public platform::AudioStream {
    public:
        void stop() override {}
        void setVolume(float) override {}
    };
    std::vector<platform::AudioDeviceInfo> devices() override { return {}; }
    // The capture callback is dropped, so no microphone samples ever reach the controller.
    platform::AudioOpenResult openCapture(const platform::AudioStreamRequest&, CaptureCallback) override {
        return {std::make_unique<Stream>(), platform::AudioError::None};
    }
    platform::AudioOpenResult openPlayback(const platform::AudioStreamRequest& request,
                                           PlaybackCallback callback) override {
        // Keeps the speaker's callback and buffer size, so that drain can pull sound as a device
        // would.
        playback = std::move(callback);
        bufferBytes = request.bufferBytes;
        return {std::make_unique<Stream>(), platform::AudioError::None};
    }
    // Does nothing until playback has been opened. After that, each call pulls eight buffers of
    // bufferBytes each, taking decoded speech out of the playback ring.
    void drain() {
        if (!playback) return;
        std::vector<uint8_t> buffer(bufferBytes);
        for (int i = 0; i < 8; ++i) playback(buffer);
    }
    PlaybackCallback playback;
    size_t bufferBytes = 0;
};

// The first byte is the type minus 288, which undoes the target's "288 + byte % 4". For example,
// 291 gives byte 3 and comes back as 291.
noxa::Bytes voicePacket(uint32_t type, noxa::ByteView body) {
    noxa::Bytes record{static_cast<uint8_t>(type - 288)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    auto sender = std::make_shared<DroppedVoicePackets>();
    auto audio = std::make_shared<HandDrivenAudio>();
    {
        auto processor = viewer::VoIPProcessor::initWithPeers({.vuConnection = sender, .audio = audio});
        // The start packet, with an empty payload, opens the call before any fuzzed packet
        // arrives.
        processor->HandleVoipPacket(viewer::VoIPProcessor::kStartPacket, {});
        while (!input.empty()) {
            fuzz::Input packet(input.record());
            const uint32_t type = 288 + packet.byte() % 4;
            processor->HandleVoipPacket(type, packet.rest());
            // Draining after each packet lets the ring empty between packets, as well as fill.
            audio->drain();
        }
        // The call is stopped before the processor goes out of scope.
        processor->StopVoip();
    }
    fuzz::mainQueue().drain();
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    // Speech from our own encoder: a tone, silence, and a short packet.
    const auto encoder = viewer::SpeechCodec::opus().makeEncoder();
    // A square wave of 960 samples. Each period is 24 samples long: 12 at +8000, then 12 at -8000.
    std::vector<int16_t> tone(960);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i % 24 < 12 ? 1 : -1) * 8000);
    const auto encode = [&](const std::vector<int16_t>& samples) {
        // Encodes into a 512-byte buffer, then trims it to the returned length. A length of zero
        // or less leaves an empty packet.
        noxa::Bytes packet(512);
        const int32_t length = encoder->encode(samples, packet);
        packet.resize(length > 0 ? size_t(length) : 0);
        return packet;
    };
    const noxa::Bytes speech = encode(tone);
    // 960 zero samples.
    const noxa::Bytes silence = encode(std::vector<int16_t>(960));
    return {
        {"speech", fuzz::Records().record(voicePacket(289, speech)).record(voicePacket(289, silence)).take()},
        {"call_then_close",
         fuzz::Records()
             .record(voicePacket(289, speech))
             .record(voicePacket(291, noxa::bytesOf("<ERROR/>")))
             .record(voicePacket(290, {}))
             .record(voicePacket(289, speech))
             .record(voicePacket(288, {}))
             .record(voicePacket(289, speech))
             .take()},
        {"ring_full", [&] {
             fuzz::Records records;
             // Six speech packets in a row, with no other type in between.
             for (int i = 0; i < 6; ++i) records.record(voicePacket(289, speech));
             return records.take();
         }()},
    };
}
