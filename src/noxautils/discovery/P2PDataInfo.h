#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// The local discovery protocol, spoken by the console before it starts a
// viewer and by the viewer itself: one query goes to each port of a fixed
// range of UDP ports, and an agent that hears it answers with the TCP port
// on which it takes direct session connections.

// The query goes to every port from this one on.
constexpr uint16_t kDiscoveryFirstPort = 43212;
constexpr int kDiscoveryPortCount = 16;
// An agent's answer is a few dozen bytes; longer datagrams are not answers.
constexpr size_t kMaxDiscoveryAnswerSize = 4096;

// One answer: the sender's dotted IPv4 address and the decimal TCP port it
// named.
struct P2PDataInfo {
    std::string IPAddress;
    std::string Port;
};

// "<query><cmd>tcp_p2p_discovery</cmd><shuid>%@</shuid></query>" with the
// server UID's SHA-256 (of its Windows-1252 bytes) in upper-case hex; no
// terminator follows.
Bytes discoveryQuery(std::string_view serverUID);

// The answer of one datagram: the text of its first `port` element (tag in
// any case) and the sender's address. Nothing, logged under `caller`, when
// the datagram is too long, the sender's address is not dotted IPv4 or the
// port is missing or not a TCP port (1 to 65535 in decimal digits).
std::optional<P2PDataInfo> readDiscoveryAnswer(ByteView datagram, const std::string& fromHost,
                                               std::string_view caller);

// True for a dotted IPv4 address of the local network: private
// (10/8, 172.16/12, 192.168/16), link-local (169.254/16) or loopback
// (127/8). An agent found by broadcast sits on one of these.
bool isLocalNetworkAddress(const std::string& address);

}  // namespace noxa
