/*
 * Converts between a rule and the editor's texts and switches, and validates them. `of` writes the
 * local range as "low" or "low-high". `readInto` parses the local range, then checks the low and
 * high ports, the host and the remote port in that order. It stops at the first failure with that
 * message key, and only after every check passes does it write each field into the rule and add
 * warnings for a random local port or an FTP remote port.
 */
#include "viewer/portforwarding/PortForwardingFields.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace viewer {

namespace {

constexpr int64_t kHighestPort = 65535;
// A range's high port, when it differs from the low one, starts here.
constexpr int64_t kLowestHighPort = 2;
constexpr int64_t kLowestRemotePort = 1;
constexpr int64_t kFtpPort = 21;
// Digit strings are read up to this value; anything longer is out of range
// for every check, so it need not be exact.
constexpr int64_t kReadLimit = 1'000'000'000;

// A whole number written with digits only, or nothing.
std::optional<int64_t> wholeNumber(std::string_view text) {
    // "" gives nothing, and so do "8a", "+80" and " 80", since any character that is not a digit
    // fails.
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kReadLimit);
    }
    return value;
}

struct PortRange {
    int64_t low;
    int64_t high;
};

std::optional<PortRange> localRange(std::string_view text) {
    // Splits at the first dash: "80-90" gives {80, 90}; "90-80", "-5" and "80-90-100" give
    // nothing. Without a dash, low and high are the same port.
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        const auto port = wholeNumber(text);
        if (!port) return std::nullopt;
        return PortRange{*port, *port};
    }
    const auto low = wholeNumber(text.substr(0, dash));
    const auto high = wholeNumber(text.substr(dash + 1));
    if (!low || !high || *high < *low) return std::nullopt;
    return PortRange{*low, *high};
}

}  // namespace

PortForwardingFields PortForwardingFields::of(const NoxaTunelSettingItem& rule) {
    PortForwardingFields fields;
    // Equal low and high ports print once, as in "80". A remote port of 0 prints as "0".
    fields.localPort = rule.localLowPort == rule.localHighPort
                           ? fmt::format("{}", rule.localLowPort)
                           : fmt::format("{}-{}", rule.localLowPort, rule.localHighPort);
    fields.remoteHost = rule.remoteHost.value_or("");
    fields.remotePort = fmt::format("{}", rule.remotePort);
    fields.runApplication = rule.runApplication.value_or("");
    fields.runApplicationParams = rule.runApplicationParams.value_or("");
    fields.remember = rule.remember;
    fields.enable = rule.enable;
    fields.description = rule.userDescription.value_or("");
    return fields;
}

PortForwardingFields::Outcome PortForwardingFields::readInto(NoxaTunelSettingItem& rule) const {
    const auto range = localRange(localPort);
    if (!range) return {kErrorInvalidLocalPortFormat, {}};
    // A low port of 0 is allowed; it brings the random-port warning at the end.
    if (range->low < 0 || range->low > kHighestPort) return {kErrorLowerPort, {}};
    if (range->high != range->low && (range->high < kLowestHighPort || range->high > kHighestPort)) {
        return {kErrorUpperPort, {}};
    }
    if (remoteHost.empty()) return {kErrorRemoteHost, {}};
    // Empty or non-digit text reads as 0 and fails the next check.
    const int64_t remote = wholeNumber(remotePort).value_or(0);
    if (remote < kLowestRemotePort || remote > kHighestPort) return {kErrorRemotePort, {}};

    rule.localLowPort = range->low;
    rule.localHighPort = range->high;
    // The port in use stays when it is still inside the new range. For example, 85 stays in 80-90,
    // but with a new range of 100-110 it moves to 100.
    if (rule.localPort < range->low || rule.localPort > range->high) rule.localPort = range->low;
    rule.remoteHost = remoteHost;
    rule.remotePort = remote;
    rule.runApplication = runApplication;
    rule.runApplicationParams = runApplicationParams;
    rule.remember = remember;
    rule.enable = enable;
    rule.userDescription = description;

    Outcome outcome;
    // Warnings come in this order: the random-port one first, then the FTP one.
    if (range->low == 0) outcome.warnings.push_back(kWarningRandomPort);
    if (remote == kFtpPort) outcome.warnings.push_back(kWarningFtpTunnel);
    return outcome;
}

}  // namespace viewer
