/*
 * Decides which launch flavour the process runs and pushes that choice into the shared endpoints
 * manager. The constructor, `setSessionType`, `ProcessSessionType` and `ProcessUID` all end in
 * `updateURLS`, so the endpoints always follow the latest flavour. `ProcessUID` either sets the
 * region from an eight-part server identifier or overrides the flavour with a device-management
 * one. The name methods map the flavour to display names.
 */
#include "viewer/app/config/CommunicationManager.h"

#include <vector>

#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// A server identifier split on '-' has eight parts when it carries a region, and six parts in the
// standalone and end-user launch shape; in both the region is at index 2.
constexpr size_t kRegionalUidParts = 8;
constexpr size_t kLaunchUidParts = 6;
constexpr size_t kRegionPart = 2;
constexpr const char* kStagingDeviceManagementTag = "Quenda farlink-viewer for Hubfold";

}  // namespace

// The flavour is still kUndecided here, so the endpoints start in the remote-support host family.
CommunicationManager::CommunicationManager(noxa::NoxaEndpointsManager& endpoints) : endpoints_(endpoints) {
    updateURLS();
}

void CommunicationManager::setSessionType(int64_t type) {
    sessionType_ = type;
    updateURLS();
}

bool CommunicationManager::isHubfold() const {
    const int64_t type = sessionType_;
    return type == kDeviceManagement || type == kDeviceManagementLegacy || type == kDeviceManagementStaging;
}

bool CommunicationManager::reportsToLaunchingProduct(int64_t flavour) {
    return flavour == kDeviceManagement || flavour == kDeviceManagementStaging || flavour == kMonitoring ||
           flavour == kDeviceManagementLegacy;
}

bool CommunicationManager::isListedSession(int64_t flavour) {
    return flavour == kEndUser || reportsToLaunchingProduct(flavour);
}

// Only the monitoring flavour and the three device-management flavours select the other host
// family; every other value, kUndecided included, selects the remote-support one.
void CommunicationManager::updateURLS() { endpoints_.setIsHubfold(sessionType_ == kMonitoring || isHubfold()); }

void CommunicationManager::ProcessSessionType() {
    log::info("CommunicationManager::ProcessSessionType - Called...");
    // Only the staging flavour changes the tag; other flavours keep whatever tag was set before.
    if (sessionType_ == kDeviceManagementStaging) setViewerTag(kStagingDeviceManagementTag);
    updateURLS();
}

bool CommunicationManager::ProcessUID(const std::string& serverUID) {
    if (serverUID.empty()) {
        log::error("CommunicationManager::ProcessUID - Error, unique id is empty or nil!");
        return false;
    }
    const auto parts = noxa::componentsSeparatedBy(serverUID, '-');
    // For "a-b-c-d-e-f-g-h" the region is "c"; with this shape the flavour is left as it was.
    if (parts.size() == kRegionalUidParts) {
        log::info("CommunicationManager::ProcessUID - Checking for region...");
        const std::string& region = parts[kRegionPart];
        // An identifier such as "a-b--d-e-f-g-h" has the right shape but an empty third part, so
        // it fails without touching the endpoints.
        if (region.empty()) {
            log::error("CommunicationManager::ProcessUID - Region not found!!!!");
            return false;
        }
        log::info("CommunicationManager::ProcessUID - Region Found: {}", region);
        endpoints_.setRegion(region);
        updateURLS();
        return true;
    }
    // Any other shape, including the six-part one, replaces the flavour. Whether it becomes
    // staging or legacy depends on the endpoints' staging setting. Only the staging path also goes
    // through `ProcessSessionType` to get its loading tag.
    if (endpoints_.isStaging()) {
        sessionType_ = kDeviceManagementStaging;
        ProcessSessionType();
        log::info("CommunicationManager::ProcessUID - Session is from Hubfold Staging...");
    } else {
        sessionType_ = kDeviceManagementLegacy;
        log::info("CommunicationManager::ProcessUID - Session is from old infrastructure...");
        updateURLS();
    }
    return true;
}

std::string CommunicationManager::appNameBySession() const {
    // Only the end-user and second-brand flavours have their own short names; every other value,
    // kUndecided included, gets the generic one.
    switch (sessionType_) {
        case kEndUser:
            return "End-User Viewer";
        case kSecondBrand:
            return "JW Viewer";
        default:
            return "farlink-viewer";
    }
}

std::string CommunicationManager::detailedAppName() const {
    // The default keeps "Unknown", so kUndecided or any unlisted value gives "Unknown Viewer
    // (macOS)".
    const char* name = "Unknown";
    switch (sessionType_) {
        case kDeviceManagement:
        case kDeviceManagementStaging:
        case kDeviceManagementLegacy:
            name = "Hubfold";
            break;
        case kStandalone:
        case kReserved:
            name = "Steerwell";
            break;
        case kEndUser:
            name = "End-User";
            break;
        case kMonitoring:
            name = "TOVAN";
            break;
        case kSecondBrand:
            name = "JW";
            break;
        default:
            break;
    }
    return std::string(name) + " Viewer (macOS)";
}

std::optional<std::string> NoxaServerUIDDecoder::regionFromServerUID(const std::string& serverUID) {
    const auto parts = noxa::componentsSeparatedBy(serverUID, '-');
    // Unlike `ProcessUID`, only the six-part shape is accepted here; eight parts give none.
    if (parts.size() != kLaunchUidParts) return std::nullopt;
    return parts[kRegionPart];
}

}  // namespace viewer
