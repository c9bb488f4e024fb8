/*
 * Picks the local port a tunnel rule listens on. It uses the rule's own range, or the default one
 * when a bound is 0, and tries the rule's earlier port first, then scans upwards. Every answer
 * passes through one check that turns numbers outside 1 to 65535 into nothing and logs the choice.
 * The caller supplies the probe, so the search itself binds nothing.
 */
#include "noxautils/tcptunnel/TunnelPortChoice.h"

#include <algorithm>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

constexpr int64_t kLowestPort = 1;
constexpr int64_t kHighestPort = 65535;

bool isUsablePort(int64_t port) { return port >= kLowestPort && port <= kHighestPort; }

// Checks and logs each answer: for example 65536, the port above a full range ending at 65535,
// gives nothing, while 40001 is returned as it is.
std::optional<uint16_t> usablePort(int64_t port) {
    if (!isUsablePort(port)) {
        noxa::log::error("NoxaTcpTunelServer::findFreePortForSetting - No usable port: {}", port);
        return std::nullopt;
    }
    noxa::log::info("NoxaTcpTunelServer::findFreePortForSetting - Using port: {}", port);
    return static_cast<uint16_t>(port);
}

}  // namespace

std::optional<uint16_t> chooseTunnelPort(const TunnelRule& rule, const std::function<bool(uint16_t)>& canListen) {
    const int64_t low = rule.localLowPort != 0 ? rule.localLowPort : kTunnelDefaultLowPort;
    const int64_t high = rule.localHighPort != 0 ? rule.localHighPort : kTunnelDefaultHighPort;
    // An upside-down range is answered with its low bound, unprobed: a stored range of 500 to 100
    // gives 500.
    if (low > high) return usablePort(low);

    int64_t start = low;
    const int64_t previous = rule.localPort;
    // An earlier port outside the range, or 0, is ignored, and the scan starts at the low bound.
    if (previous != 0 && previous >= low && previous <= high) {
        if (isUsablePort(previous) && canListen(static_cast<uint16_t>(previous))) {
            noxa::log::info("NoxaTcpTunelServer::findFreePortForSetting - Using previously selected port: {}",
                            previous);
            return static_cast<uint16_t>(previous);
        }
        // The scan then starts at the busy earlier port itself, so ports below it in the range are
        // not tried.
        start = previous;
    }
    // Only real port numbers are tried, whatever bounds a stored rule has.
    for (int64_t port = std::max(start, kLowestPort); port <= std::min(high, kHighestPort); ++port) {
        if (canListen(static_cast<uint16_t>(port))) return usablePort(port);
    }
    // No port was free, so the port just above the range is returned, untried: 30000 to 40000
    // gives 40001.
    return usablePort(high + 1);
}

}  // namespace noxa
