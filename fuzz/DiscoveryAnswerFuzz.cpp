// A datagram answering the local discovery query of the console or the
// viewer: anyone on the local network can send one. Read with the sender's
// address as the socket reports it; the console then keeps only senders of
// the local network.
//
// Input: a byte choosing the sender's address, then the datagram.

#include <array>

#include "FuzzTarget.h"
#include "noxautils/discovery/P2PDataInfo.h"

namespace {

constexpr std::array<const char*, 6> kSenders = {"192.168.1.20", "10.0.0.7", "::1", "not an address", "8.8.8.8",
                                                 "172.32.0.1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string sender = kSenders[input.byte() % kSenders.size()];
    if (const auto answer = noxa::readDiscoveryAnswer(input.rest(), sender, "DiscoveryAnswerFuzz")) {
        fuzz::check(answer->IPAddress == sender, "the answer names another sender");
        const int port = std::stoi(answer->Port);
        fuzz::check(port >= 1 && port <= 65535, "the answer's port is no TCP port");
        const bool local = noxa::isLocalNetworkAddress(answer->IPAddress);
        fuzz::check(local == (sender == kSenders[0] || sender == kSenders[1]), "a sender's locality is misjudged");
    }
    return 0;
}

std::vector<fuzz::Seed> fuzz::seeds() {
    const auto seed = [](const char* name, uint8_t sender, std::string_view text) {
        fuzz::Records input;
        input.byte(sender).text(text);
        return fuzz::Seed{name, input.take()};
    };
    // The agent answers the query below with its direct connection port.
    const noxa::Bytes query = noxa::discoveryQuery("server-uid-1");
    return {
        seed("answer", 0, "<answer><cmd>tcp_p2p_discovery</cmd><port>43001</port></answer>"),
        seed("upper-case-tag", 1, "<PORT>65535</PORT>"),
        seed("query-echoed", 0, fuzz::textOf(query)),
        seed("from-ipv6", 2, "<port>1</port>"),
        seed("from-public", 4, "<port>4000</port>"),
        seed("from-outside-private-range", 5, "<port>4000</port>"),
    };
}
