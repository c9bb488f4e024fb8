/*
 * Builds the display strings of the network statistics popover from plain values: the connection
 * mode, the gateway address, and the ping and rate lines. The label words come from the localized
 * table through `VuLanguage::get`, and byte figures go through the shared human-readable byte
 * formatter. The functions keep no state and do not depend on one another.
 */
#include "viewer/app/hub/NoxaNetworkStatisticsTexts.h"

#include <fmt/format.h>

#include "noxautils/strings/Util.h"
#include "viewer/app/config/VuLanguage.h"

namespace viewer {

std::string NoxaNetworkStatisticsTexts::modeText(bool isPeer2Peer) {
    return isPeer2Peer ? "P2P TCP" : "GW TCP <-> TCP";
}

std::string NoxaNetworkStatisticsTexts::addressText(bool gatewayConnectionActive, const ServerInfo& serverInfo) {
    if (!gatewayConnectionActive) return VuLanguage::get("network.statistics.popover.label.notapply");
    // A missing gateway IP or TCP port is shown as the literal "(null)", so a server info with
    // only a port gives "(null):443".
    return fmt::format("{}:{}", serverInfo.GatewayIP.value_or("(null)"), serverInfo.GatewayTCPPort.value_or("(null)"));
}

std::string NoxaNetworkStatisticsTexts::pingValueText(double milliseconds) {
    // The `{:.0f}` format rounds to whole milliseconds, so 41.6 is shown as "42 ms".
    return fmt::format("{} - {:.0f} ms", VuLanguage::get("network.statistics.popover.response"), milliseconds);
}

std::string NoxaNetworkStatisticsTexts::downloadValueText(uint64_t bytesPerSecond) {
    return fmt::format("{} - {}", VuLanguage::get("network.statistics.popover.download"),
                       noxa::Util::convertBytesToHumanReadable(static_cast<int64_t>(bytesPerSecond)));
}

std::string NoxaNetworkStatisticsTexts::uploadValueText(uint64_t bytesPerSecond) {
    return fmt::format("{} - {}", VuLanguage::get("network.statistics.popover.upload"),
                       noxa::Util::convertBytesToHumanReadable(static_cast<int64_t>(bytesPerSecond)));
}

std::string NoxaNetworkStatisticsTexts::pingExtremeText(double milliseconds) {
    return fmt::format("{:.0f} ms", milliseconds);
}

std::string NoxaNetworkStatisticsTexts::rateExtremeText(double bytesPerSecond) {
    // Rates are never negative; the guard keeps the conversion defined.
    const auto whole = bytesPerSecond > 0 ? static_cast<uint64_t>(bytesPerSecond) : uint64_t{0};
    // The guard above also maps NaN to 0, since NaN > 0 is false. The cast drops the fraction, so
    // 5.7 is formatted as 5 bytes per second.
    return noxa::Util::convertBytesToHumanReadable(static_cast<int64_t>(whole));
}

}  // namespace viewer
