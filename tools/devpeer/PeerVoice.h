#pragma once

#include "viewer/codec/VuPacketDecoder.h"

namespace fixtures {
class FakeAgent;
}

namespace devpeer {

// The remote user's side of a voice call: every call is taken at once,
// the technician's speech comes straight back, and a hang-up is answered
// with one of the agent's own.
class PeerVoice {
public:
    // What the agent's session information adds so that the viewer offers
    // calls.
    static constexpr const char* kSessionInformation = "<server_supports_voip>true</server_supports_voip>";

    // Answers one packet of the voice call (288 to 290); others are not its.
    static void answer(fixtures::FakeAgent& agent, const viewer::VuPacket& packet);
};

}  // namespace devpeer
