#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace noxa {

// What the tunnel server needs of one port-forwarding rule: the local port
// range it listens on and the host and port, as seen from the remote
// computer, that each accepted connection is forwarded to. The viewer's
// rule extends it with its switches and texts.
//
// Thread safety: the server writes `localPort` (the port chosen within the
// range) while windows read it, so that field is atomic; the others are set
// before a rule is handed to the server and not changed afterwards.
class TunnelRule {
public:
    TunnelRule() = default;
    TunnelRule(const TunnelRule& other);
    TunnelRule& operator=(const TunnelRule& other);
    virtual ~TunnelRule() = default;

    // Two rules are equal when they forward the same local range to the same
    // remote host and port; the port in use and the switch do not count.
    bool operator==(const TunnelRule& other) const;

    bool enable = true;
    std::atomic<int64_t> localPort{0};
    int64_t localLowPort = 0;
    int64_t localHighPort = 0;
    std::optional<std::string> remoteHost = std::string("127.0.0.1");
    int64_t remotePort = 0;
};

}  // namespace noxa
