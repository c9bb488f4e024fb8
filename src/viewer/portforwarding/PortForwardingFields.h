#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/portforwarding/NoxaTunelSettingItem.h"

namespace viewer {

// The texts and switches of the rule editor, and the checks that decide
// whether they make a rule. Language keys of the messages:
inline constexpr const char* kErrorInvalidLocalPortFormat = "ERROR_INVALID_LOCAL_PORT_FORMAT";
inline constexpr const char* kErrorLowerPort = "ERROR_PLEASE_SPECIFY_VALID_LOWER_PORT_IN_RANGE";
inline constexpr const char* kErrorUpperPort = "ERROR_PLEASE_SPECIFY_VALID_UPPER_PORT_IN_RANGE";
inline constexpr const char* kErrorRemoteHost = "ERROR_PLEASE_SPECIFY_THE_REMOTE_HOST";
inline constexpr const char* kErrorRemotePort = "ERROR_PLEASE_SPECIFY_VALID_REMOTE_PORT";
inline constexpr const char* kWarningRandomPort = "WARNING_CREATE_PERMANENT_TUNNEL_WITH_RANDOM_PORT";
inline constexpr const char* kWarningFtpTunnel = "WARNING_CREATE_FTP_TUNNEL";

struct PortForwardingFields {
    // "80" for a single port, "80-90" for a range.
    std::string localPort;
    std::string remoteHost;
    std::string remotePort;
    std::string runApplication;
    std::string runApplicationParams;
    bool remember = false;
    bool enable = true;
    std::string description;

    // What the editor shows for a rule.
    static PortForwardingFields of(const NoxaTunelSettingItem& rule);

    struct Outcome {
        // The first failing check's message key; the rule is then unchanged.
        std::optional<std::string> error;
        // Messages to show once the rule is taken, in order.
        std::vector<std::string> warnings;
    };
    // Checks the fields in the editor's order and, when all pass, takes them
    // into `rule`: the port in use moves to the low port when it falls
    // outside the new range.
    Outcome readInto(NoxaTunelSettingItem& rule) const;
};

}  // namespace viewer
