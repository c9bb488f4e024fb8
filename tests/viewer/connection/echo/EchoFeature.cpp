/*
 * Builds a feature that registers kAsk under the name "echo" on the chat queue, and answers each
 * received packet with its bytes reversed under kAnswer.
 */
#include "EchoFeature.h"

#include <algorithm>

namespace fixtures {

std::shared_ptr<EchoFeature> EchoFeature::create(viewer::PacketRegistry& registry,
                                                 std::weak_ptr<viewer::PacketSender> session) {
    auto feature = std::make_shared<EchoFeature>(std::move(session));
    registry.registerPackets("echo", {{kAsk, kAsk, viewer::PacketQueue::Chat}}, feature);
    return feature;
}

void EchoFeature::receivePacket(uint32_t, noxa::ByteView data) {
    noxa::Bytes answer(data.rbegin(), data.rend());
    // The session is held weakly, so once it has expired the reversed reply is not sent.
    if (const auto session = session_.lock()) session->sendPacketWithType(kAnswer, std::move(answer));
}

}  // namespace fixtures
