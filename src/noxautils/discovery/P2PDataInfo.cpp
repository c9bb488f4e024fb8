/*
 * Builds the discovery query datagram, checks each answer datagram before it becomes a
 * P2PDataInfo, and tests whether an IPv4 address is on the local network. readDiscoveryAnswer runs
 * its checks from cheapest to costliest: first the size, then the sender's address, and only then
 * the XML search for the port. A datagram that is too long, or that comes from a sender whose
 * address is not IPv4, is therefore dropped without being parsed.
 */
#include "noxautils/discovery/P2PDataInfo.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "noxautils/log/Log.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/xml/VuSimpleXML.h"

namespace noxa {

namespace {

// Five digits at most, so the value cannot overflow before the range test.
constexpr size_t kMaxPortDigits = 5;

// Only plain digits reach stoul, because stoul would also accept a leading '+' or whitespace. For
// example, "8080" is a port, while "0", "65536" and " 80" are not.
bool isTcpPort(std::string_view text) {
    if (text.empty() || text.size() > kMaxPortDigits) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const unsigned long value = std::stoul(std::string(text));
    return value >= 1 && value <= 65535;
}

// inet_pton with AF_INET accepts only the four-part dotted decimal form, so host names and IPv6
// texts give false.
bool isDottedIPv4(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

}  // namespace

Bytes discoveryQuery(std::string_view serverUID) {
    std::string hash = SHA256HexDigest(serverUID);
    // The cast to unsigned char keeps toupper defined for every char value of the hex digest.
    std::transform(hash.begin(), hash.end(), hash.begin(), 
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const std::string text = "<query><cmd>tcp_p2p_discovery</cmd><shuid>" + hash + "</shuid></query>";
    return Bytes(text.begin(), text.end());
}

std::optional<P2PDataInfo> readDiscoveryAnswer(ByteView datagram, const std::string& fromHost,
                                               std::string_view caller) {
    if (datagram.size() > kMaxDiscoveryAnswerSize) {
        log::error("{} - Dropped answer of {} bytes from {}: longer than {}", caller, datagram.size(), fromHost,
                         kMaxDiscoveryAnswerSize);
        return std::nullopt;
    }
    // Checked before the XML search, so a datagram from a named or IPv6 sender is never parsed.
    if (!isDottedIPv4(fromHost)) {
        log::error("{} - Dropped answer from a sender that is not an IPv4 address", caller);
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    std::string port;
    VuSimpleXML::FindVariableString(text, "port", port, "", false);
    if (!isTcpPort(port)) {
        log::error("{} - Dropped answer from {}: no valid port", caller, fromHost);
        return std::nullopt;
    }
    return P2PDataInfo{fromHost, port};
}

bool isLocalNetworkAddress(const std::string& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    const uint32_t value = ntohl(parsed.s_addr);
    const auto within = [value](uint32_t network, int bits) { return (value >> (32 - bits)) == (network >> (32 - bits)); };
    return within(0x0A000000, 8) || within(0xAC100000, 12) || within(0xC0A80000, 16) || within(0xA9FE0000, 16) ||
           within(0x7F000000, 8);
}

}  // namespace noxa
