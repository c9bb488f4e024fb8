#include "PeerVoice.h"

#include "fixtures/FakeAgent.h"

namespace devpeer {

void PeerVoice::answer(fixtures::FakeAgent& agent, const viewer::VuPacket& packet) {
    switch (packet.type) {
        case 288: agent.send(288, noxa::bytesOf("<VOIP_CALL_STARTED/>")); break;  // the remote user takes the call
        case 289: agent.send(289, packet.data); break;  // the technician hears himself
        case 290: agent.send(290, noxa::bytesOf("<VOIP_CALL_STOPPED/>")); break;
        default: break;
    }
}

}  // namespace devpeer
