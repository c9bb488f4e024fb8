#pragma once

#include <cstdint>
#include <string>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// The texts of the network statistics popover, apart from its widgets.
struct NoxaNetworkStatisticsTexts {
    // "P2P TCP" for a direct connection, else "GW TCP <-> TCP".
    static std::string modeText(bool isPeer2Peer);
    // The gateway's "address:port" while the gateway carries the session,
    // else the "not applicable" text.
    static std::string addressText(bool gatewayConnectionActive, const ServerInfo& serverInfo);
    // "<response text> - 42 ms".
    static std::string pingValueText(double milliseconds);
    // "<download text> - 5 B/s", "<upload text> - ...".
    static std::string downloadValueText(uint64_t bytesPerSecond);
    static std::string uploadValueText(uint64_t bytesPerSecond);
    // The charts' smallest and largest values: "42 ms", or a whole-byte rate
    // ("5 B/s" for 5.7).
    static std::string pingExtremeText(double milliseconds);
    static std::string rateExtremeText(double bytesPerSecond);
};

}  // namespace viewer
