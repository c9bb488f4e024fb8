#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/MainQueue.h"
#include "viewer/codec/VuPacketDecoder.h"

struct OpusEncoder;

namespace fixtures {
class FakeAgent;
}

namespace devpeer {

// The agent's audio module: two endpoints (the default one and one with a
// name beyond ASCII), a 48 kHz stereo float format for whichever endpoint
// is asked for, and a tone in 10 ms Opus packets once the viewer accepts
// the format; each endpoint has its own pitch, so a switch can be heard.
//
// Threads: packets on the network thread, the stream's timer on the main
// queue; the state is guarded by a mutex.
class PeerRemoteAudio {
public:
    // What the agent's session information adds so that the viewer offers
    // remote audio; `missingDriver` also reports the capture driver absent.
    static std::string sessionInformation(bool missingDriver);

    PeerRemoteAudio(fixtures::FakeAgent& agent, platform::MainQueue& main);
    ~PeerRemoteAudio();
    PeerRemoteAudio(const PeerRemoteAudio&) = delete;
    PeerRemoteAudio& operator=(const PeerRemoteAudio&) = delete;

    // Answers one packet of remote audio (512 to 514); others are not its.
    void answer(const viewer::VuPacket& packet);

    // The identifiers of the two endpoints, as the list carries them.
    static std::string defaultEndpointID();
    static std::string secondEndpointID();
    // The endpoint the viewer asked for last; empty for the default.
    std::string capturedEndpoint() const;

private:
    void sendTenMilliseconds();

    fixtures::FakeAgent& agent_;
    platform::MainQueue& main_;
    mutable std::mutex mutex_;  // guards the fields below
    OpusEncoder* encoder_ = nullptr;
    std::string endpoint_;
    double hertz_ = 440;
    uint64_t position_ = 0;
    // The agent's viewer the stream was started for; a later viewer does
    // not get it.
    size_t viewer_ = 0;
    platform::Timer stream_;
};

}  // namespace devpeer
