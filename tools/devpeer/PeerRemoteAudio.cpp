/*
 * Plays the agent's remote audio module for the viewer. `answer` handles module start, stop and
 * messages: it sends the endpoint list, records the captured endpoint and its pitch, replies with
 * the stream format, and on a start-sending message schedules a repeating 10 ms timer on the main
 * queue. Each tick synthesises a stretch of sine tone, encodes it with Opus and sends it to the
 * viewer the stream was started for. Shared state is touched under the mutex, and the final send
 * in a tick happens after it is released.
 */
#include "PeerRemoteAudio.h"

#include <opus/opus.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "fixtures/FakeAgent.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/xml/NoxaXMLReader.h"
#include "viewer/remoteaudio/RemoteAudioMessages.h"

namespace devpeer {

namespace P = viewer::RemoteAudioPackets;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 48000;
// 480 frames at 48000 Hz are 10 ms, the timer's period.
constexpr int kFrames = 480;

std::string base64(std::string_view text) {
    // Uses the '=' padding variant, unlike the dash variant of the monitoring link.
    return noxa::base64Encode(noxa::bytesOf(text), noxa::Base64Padding::Equals);
}

}  // namespace

std::string PeerRemoteAudio::sessionInformation(bool missingDriver) {
    std::string info = "<supports_remote_audio>true</supports_remote_audio>";
    if (missingDriver) info += "<remote_audio_missing_black_hole_driver>true</remote_audio_missing_black_hole_driver>";
    return info;
}

std::string PeerRemoteAudio::defaultEndpointID() { return base64("{0.0.0.00000000}.speakers"); }
std::string PeerRemoteAudio::secondEndpointID() { return base64("{0.0.0.00000000}.headset"); }

PeerRemoteAudio::PeerRemoteAudio(fixtures::FakeAgent& agent, platform::MainQueue& main) : agent_(agent), main_(main) {
    int error = OPUS_OK;
    // The Opus library returns null if creation fails; sendTenMilliseconds then sends nothing.
    encoder_ = opus_encoder_create(kRate, 2, OPUS_APPLICATION_AUDIO, &error);
}

PeerRemoteAudio::~PeerRemoteAudio() {
    std::lock_guard lock(mutex_);
    // Cancels the stream before freeing the encoder its ticks use.
    stream_.cancel();
    if (encoder_) opus_encoder_destroy(encoder_);
}

std::string PeerRemoteAudio::capturedEndpoint() const {
    std::lock_guard lock(mutex_);
    return endpoint_;
}

void PeerRemoteAudio::answer(const viewer::VuPacket& packet) {
    const auto send = [this](uint32_t type, noxa::ByteView payload) {
        agent_.send(P::kModuleMessage, viewer::encodeRemoteAudioMessage(type, payload));
    };
    const auto sendList = [&] {
        const std::vector<viewer::NoxaRemoteAudioDevice> endpoints = {
            {.isDefault = true, .deviceId = defaultEndpointID(), .name = "Speakers (Realtek Audio)", .mode = 0},
            {.isDefault = false, .deviceId = secondEndpointID(), .name = "Kopfhörer – Büro", .mode = 0}};
        send(P::kEndpointList, noxa::bytesOf(viewer::encodeRemoteAudioEndpoints(endpoints)));
    };
    // A start is answered with the started marker and then the endpoint list, without waiting for
    // a list request.
    if (packet.type == P::kModuleStart) {
        agent_.send(P::kModuleStart, noxa::bytesOf("<AGENT_MODULE_STARTED/>"));
        sendList();
        return;
    }
    if (packet.type == P::kModuleStop) {
        std::lock_guard lock(mutex_);
        stream_.cancel();
        return;
    }
    // Any other packet type is ignored here.
    if (packet.type != P::kModuleMessage) return;
    const auto message = viewer::readRemoteAudioMessage(packet.data);
    if (!message) return;
    if (message->type == P::kCaptureEndpoint) {
        const noxa::NoxaXMLReader reader(std::string(message->payload.begin(), message->payload.end()));
        {
            std::lock_guard lock(mutex_);
            stream_.cancel();
            endpoint_ = reader.stringValueForTag("id", "");
            // Only the second endpoint's id gives 660 Hz; the default, an empty id or an unknown
            // one gives 440 Hz.
            hertz_ = endpoint_ == secondEndpointID() ? 660 : 440;
        }
        // Every endpoint gets the same format: 2 channels, 48 kHz, 32-bit samples.
        send(P::kFormat, viewer::encodeRemoteAudioFormat({.channels = 2, .sampleRate = kRate, .bitsPerSample = 32}));
    } else if (message->type == P::kStartSending) {
        // The current viewer is taken now, on the calling thread; on the main queue any running
        // stream is cancelled first, so repeated starts never run two timers. position_ is kept,
        // so the tone goes on where it stopped.
        main_.async([this, listener = agent_.viewers()] {
            std::lock_guard lock(mutex_);
            stream_.cancel();
            viewer_ = listener;
            stream_ = main_.every(10ms, [this] { sendTenMilliseconds(); });
        });
    } else if (message->type == P::kListRequest) {
        sendList();
    }
}

void PeerRemoteAudio::sendTenMilliseconds() {
    noxa::Bytes record;
    size_t listener = 0;
    {
        std::lock_guard lock(mutex_);
        if (!encoder_) return;
        listener = viewer_;
        std::vector<float> samples(size_t(kFrames) * 2);
        for (int i = 0; i < kFrames; ++i) {
            // The phase follows the running position, so packets join without a jump; at 440 Hz,
            // position 48000 is exactly 440 whole cycles.
            const auto value = float(0.3 * std::sin(2 * std::numbers::pi * hertz_ * double(position_ + uint64_t(i)) / kRate));
            samples[size_t(i) * 2] = value;
            samples[size_t(i) * 2 + 1] = value;
        }
        position_ += kFrames;
        // 3840 bytes is the raw size of one tick (480 frames × 2 channels × 4 bytes), used as the
        // encoder's output limit.
        noxa::Bytes opus(3840);
        const int length = opus_encode_float(encoder_, samples.data(), kFrames, opus.data(), int(opus.size()));
        // On an encoder error the tick sends nothing, but position_ has already moved on, leaving
        // a gap in the tone.
        if (length <= 0) return;
        opus.resize(size_t(length));
        record = viewer::encodeRemoteAudioData(opus, kFrames, kFrames * 2 * 4);
    }
    // Sent outside the lock, to the viewer captured when the stream started.
    agent_.sendTo(listener, P::kModuleMessage, viewer::encodeRemoteAudioMessage(P::kAudioData, record));
}

}  // namespace devpeer
