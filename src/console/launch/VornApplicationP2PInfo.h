#pragma once

#include <optional>
#include <string>

namespace console {

// Where a discovery found the remote device's agent on the local network:
// its dotted IPv4 address and the TCP port it named, handed to the viewer
// for a direct connection.
struct VornApplicationP2PInfo {
    std::string ipAddress;
    std::string port;

    // None when the port text is empty.
    static std::optional<VornApplicationP2PInfo> infoWithAddress(std::string address, std::string port) {
        if (port.empty()) return std::nullopt;
        return VornApplicationP2PInfo{std::move(address), std::move(port)};
    }
};

}  // namespace console
