/*
 * Pure functions that turn rates, launch flavours and session permissions into the bottom bar's
 * texts and button states, so none of them needs a window. The computer menu is chosen in two
 * steps: a flavour maps to a description string, and the description maps to a layout. At open,
 * the menu's entries come from the permissions, the user's admin state and the add-to-my-PCs
 * state. Unknown flavours fall back to the Noxa menu.
 */
#include "viewer/app/sessionwindow/WindowBarsRules.h"

#include <algorithm>
#include <cmath>

#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"
#include "viewer/app/config/CommunicationManager.h"

namespace viewer::WindowBarsRules {

namespace {

// The remote platform of a Windows computer.
constexpr int64_t kBarsWindowsPlatform = 0;

// Works on a copy of `format`, so the caller's string is left unchanged.
std::string filled(std::string format, std::string_view placeholder, const std::string& value) {
    noxa::replaceAll(format, placeholder, value);
    return format;
}

// NaN, infinity and negative rates all become 0, and fractions are floored, so 1536.7 becomes
// 1536. The clamp keeps the cast to int64 within range.
std::string rateText(double bytesPerSecond) {
    // A negative or absent rate shows as nothing moving.
    const double whole = std::isfinite(bytesPerSecond) ? std::max(0.0, std::floor(bytesPerSecond)) : 0.0;
    // Rates beyond what the formatter names give its empty text anyway.
    const auto clamped = static_cast<int64_t>(std::min(whole, 9.0e15));
    return noxa::Util::convertBytesToHumanReadable(clamped);
}

}  // namespace

std::string statisticsTitle(double uploadBytesPerSecond, double downloadBytesPerSecond, uint32_t pingMilliseconds,
                            const std::string& uploadFormat, const std::string& downloadFormat,
                            const std::string& pingFormat) {
    // The three parts are joined by single spaces. For example, (2048, 512, 37) gives "u: <2048
    // formatted> d: <512 formatted> rtt: 37 ms".
    return filled(uploadFormat, "%@", rateText(uploadBytesPerSecond)) + " " +
           filled(downloadFormat, "%@", rateText(downloadBytesPerSecond)) + " " +
           filled(pingFormat, "%d", std::to_string(pingMilliseconds));
}

bool shouldDisplayPing(int64_t flavour) {
    return flavour == CommunicationManager::kStandalone || flavour == CommunicationManager::kEndUser;
}

// Five management flavours get the Vorn menu; every other value, including an unknown one, gets
// the Noxa menu.
std::string computerMenuDescription(int64_t flavour) {
    switch (flavour) {
        case CommunicationManager::kDeviceManagement:
        case CommunicationManager::kEndUser:
        case CommunicationManager::kDeviceManagementStaging:
        case CommunicationManager::kMonitoring:
        case CommunicationManager::kDeviceManagementLegacy:
            return kComputerMenuVorn;
        default:
            return kComputerMenuNoxa;
    }
}

// Only an exact match with the Vorn string drops the add entry. Any other description, including
// an empty one, gets both entries.
ComputerMenuLayout computerMenuLayout(const std::string& description) {
    // Managed devices are already the technician's: their menu has no
    // entry to add the computer.
    if (description == kComputerMenuVorn) return {.hasRequestAdminPrivileges = true, .hasAddToMyPCs = false};
    return {.hasRequestAdminPrivileges = true, .hasAddToMyPCs = true};
}

// True only for platform 0 with an agent that is not a service. An agent running as a service on
// Windows gives false.
bool addToMyPCsEnabledAtStart(bool agentIsService, int64_t platform) {
    return !agentIsService && platform == kBarsWindowsPlatform;
}

ComputerMenuEntries computerMenuEntries(const SessionPermissions& permissions, bool userHasAdmin,
                                        bool addToMyPCsEnabled) {
    // Each disable permission clears its own entry. The admin-privileges entry is offered only
    // when the user lacks admin.
    return {.emergencyRestart = !permissions.DisableEmergencyReboot,
            .restartShutdown = !permissions.DisableRestartShutdown,
            .requestAdminPrivileges = !userHasAdmin,
            .addToMyPCs = addToMyPCsEnabled};
}

BottomBarPermissions bottomBarPermissions(const SessionPermissions& permissions) {
    return {.computerEnabled = !permissions.DenyGeneralTab,
            .remoteDesktopToolsEnabled = !permissions.DenyRemoteDesktopTab};
}

HiddenAtLoad hiddenAtLoad(int64_t flavour) {
    return {.remoteDesktopTools = true, .recordingStatus = flavour == CommunicationManager::kEndUser};
}

}  // namespace viewer::WindowBarsRules
