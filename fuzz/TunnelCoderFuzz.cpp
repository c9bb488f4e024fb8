// The agent's port-forwarding packets (open, open error, data, close and the
// query's answer) as the tunnel server receives them, and the data frame's
// decoder on its own: a frame it takes must come back from the encoder as
// it was sent, but for the four reserved bytes and anything after the
// payload.
//
// Input: a byte choosing the packet type, then the packet.

#include <algorithm>

#include "FuzzTarget.h"
#include "noxautils/tcptunnel/NoxaTcpTunelServer.h"
#include "noxautils/tcptunnel/NoxaTunnelDataCoder.h"
#include "platform/Clock.h"
#include "platform/net/NetworkThread.h"

namespace {

using noxa::NoxaTcpTunelServer;
using noxa::NoxaTunnelDataCoder;

NoxaTcpTunelServer& server() {
    static auto* network = new platform::NetworkThread(std::make_shared<platform::FakeClock>());
    static auto* shared = [] {
        auto* made = new NoxaTcpTunelServer(*network);
        made->setSendBlock([](uint32_t, noxa::Bytes) {});
        return made;
    }();
    return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const uint32_t type = NoxaTcpTunelServer::kPacketOpen + input.byte() % 5;
    const noxa::ByteView packet = input.rest();
    if (type == NoxaTcpTunelServer::kPacketData) {
        if (const auto decoded = NoxaTunnelDataCoder::decodeBuf(packet)) {
            const noxa::Bytes again = NoxaTunnelDataCoder::encodeBuf(decoded->data, decoded->magicId);
            fuzz::check(again.size() <= packet.size(), "the frame grew on its way back");
            fuzz::check(std::equal(again.begin(), again.begin() + 4, packet.begin()) &&
                            std::equal(again.begin() + 8, again.end(), packet.begin() + 8),
                        "the frame changed on its way back");
        }
    }
    server().processRemotePacket(type, packet);
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, uint32_t type, noxa::ByteView packet) {
        fuzz::Records input;
        input.byte(uint8_t(type - NoxaTcpTunelServer::kPacketOpen)).bytes(packet);
        return fuzz::Seed{name, input.take()};
    };
    const noxa::Bytes payload = noxa::bytesCopyOf("GET / HTTP/1.1\r\nHost: intranet\r\n\r\n");
    return {
        seed("data", NoxaTcpTunelServer::kPacketData, NoxaTunnelDataCoder::encodeBuf(payload, "20240305140709123-17")),
        seed("data-without-payload", NoxaTcpTunelServer::kPacketData, NoxaTunnelDataCoder::encodeBuf({}, "id")),
        seed("open", NoxaTcpTunelServer::kPacketOpen, noxa::bytesOf("<magicid>20240305140709123-17</magicid>")),
        seed("close", NoxaTcpTunelServer::kPacketClose, noxa::bytesOf("<magicid>20240305140709123-17</magicid>")),
        seed("open-error", NoxaTcpTunelServer::kPacketOpenError, noxa::bytesOf("<magicid>x</magicid>")),
        seed("query-answer", NoxaTcpTunelServer::kPacketQuery,
             noxa::bytesOf("<is_tcp_tunnel_allowed>TRUE</is_tcp_tunnel_allowed>")),
    };
}
