/*
 * Decides the session flavour and the endpoints' region from the server identifier. ProcessUID
 * splits the identifier on "-". For an eight-part identifier it gives the third part to the
 * endpoints as the region. For any other shape it sets a staging or legacy flavour through
 * setSessionType. Both paths end in updateURLS, so the endpoints' device-management switch follows
 * the current flavour and launch flag.
 */
#include "viewer/app/CommunicationManager.h"

#include <vector>

#include "noxautils/log/Log.h"

namespace viewer {

namespace log = noxa::log;

namespace {

constexpr size_t kRegionalUidParts = 8;
constexpr size_t kRegionPart = 2;

// Empty parts are kept: "a--b" gives three parts with an empty middle, and an empty text gives one
// empty part, so the count is always the number of separators plus one.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

void CommunicationManager::setSessionType(int64_t type) {
    sessionType_ = type;
    updateURLS();
}

void CommunicationManager::updateURLS() { endpoints_.setIsHubfold(sessionType_ == kMonitoring || hubfold_); }

bool CommunicationManager::ProcessUID(const std::string& serverUID) {
    if (serverUID.empty()) {
        log::error("CommunicationManager::ProcessUID - Empty server UID");
        return false;
    }
    const auto parts = split(serverUID, '-');
    if (parts.size() == kRegionalUidParts) {
        const std::string& region = parts[kRegionPart];
        if (region.empty()) {
            log::error("CommunicationManager::ProcessUID - Region not found!!!!");
            return false;
        }
        log::info("CommunicationManager::ProcessUID - Region Found: {}", region);
        endpoints_.setRegion(region);
        updateURLS();
        return true;
    }
    // Staging is read from how the endpoints are already set up, not from the identifier.
    if (endpoints_.isStaging()) {
        log::info("CommunicationManager::ProcessUID - Session is from Hubfold Staging...");
        setSessionType(kDeviceManagementStaging);
    } else {
        log::info("CommunicationManager::ProcessUID - Session is from old infrastructure...");
        setSessionType(kDeviceManagementLegacy);
    }
    return true;
}

}  // namespace viewer
