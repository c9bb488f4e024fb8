/*
 * Stateless lookups for the session window's system commands. They map an alert index to its
 * message key and command code, and append the encrypted-disk warning to alert text. They also map
 * a command code to the disconnection the hub should expect and decide rights before the remote
 * desktop is entered. The fixed Windows-key record sequences are exposed as spans over constant
 * arrays.
 */
#include "viewer/app/sessionwindow/SystemCommandRules.h"

#include <array>

#include "viewer/feature/SystemCommandRecord.h"

namespace viewer {

namespace {

using R = SystemCommandRecord;
using Key = SystemCommandRules::KeyRecord;

constexpr uint32_t kKeyDown = 1;
constexpr uint32_t kKeyUp = 3;
constexpr uint32_t kLeftWindowsKey = 91;
constexpr uint32_t kKeyC = 67;
constexpr uint32_t kKeyX = 88;

constexpr std::array<Key, 2> kWinStart{{{kKeyDown, kLeftWindowsKey}, {kKeyUp, kLeftWindowsKey}}};
constexpr std::array<Key, 3> kWinCharm{{{kKeyDown, kLeftWindowsKey}, {kKeyDown, kKeyC}, {kKeyUp, kLeftWindowsKey}}};
constexpr std::array<Key, 3> kWinAdvanced{
    {{kKeyDown, kLeftWindowsKey}, {kKeyDown, kKeyX}, {kKeyUp, kLeftWindowsKey}}};

}  // namespace

SystemCommandRules::RestartAlert SystemCommandRules::restartAlertFor(int64_t index) {
    switch (index) {
        case 0: return {"emergency_reboot_warning", R::kEmergencyRestart};
        case 1: return {"restart_and_reconnect_alert_msg", R::kRestartAndReconnect};
        case 2: return {"restart_safe_mode_alert_msg", R::kRestartSafeMode};
        case 3: return {"shutdown_alert_msg", R::kShutdown};
        // An unknown index, such as 4 or -1, still yields a restart-and-reconnect code; callers
        // can tell it apart only by the empty message key.
        default: return {"", R::kRestartAndReconnect};
    }
}

std::string SystemCommandRules::restartAlertText(const std::string& message, bool encryptedDisk,
                                                 const std::string& encryptedDiskWarning) {
    if (!encryptedDisk) return message;
    // Example: message "Restart?" with an encrypted disk gives "Restart?", a blank line, then the
    // warning.
    return message + "\n\n" + encryptedDiskWarning;
}

SystemCommandRules::ExpectedEnd SystemCommandRules::expectedEndFor(uint32_t code) {
    switch (code) {
        case R::kRestartAndReconnect:
        // A restart and reconnect is announced to the hub the same way as an emergency restart.
        case R::kEmergencyRestart: return ExpectedEnd::EmergencyRestart;
        case R::kShutdown: return ExpectedEnd::Shutdown;
        case R::kRestartSafeMode: return ExpectedEnd::SafeMode;
        default: return ExpectedEnd::None;
    }
}

// Checked in order. With privileges requested, enter, and settle only if the user is an
// administrator. Otherwise an administrator enters and settles. Otherwise, with UAC off, enter
// unsettled. Example: no request, no administrator and UAC on gives {false, false}, so the window
// asks.
SystemCommandRules::EnterDecision SystemCommandRules::checkForExtendedPrevileges(const RightsFacts& facts) {
    if (facts.requestedPrivileges) return {true, facts.userHasAdmin};
    if (facts.userHasAdmin) return {true, true};
    if (!facts.uacEnabled) return {true, false};
    return {false, false};
}

bool SystemCommandRules::keyboardBlockNeedsRights(bool userHasAdmin, bool uacEnabled) {
    return !userHasAdmin && uacEnabled;
}

// The spans view the namespace-scope constant arrays, so they stay valid for the whole program.
std::span<const SystemCommandRules::KeyRecord> SystemCommandRules::winStart() { return kWinStart; }
std::span<const SystemCommandRules::KeyRecord> SystemCommandRules::winCharm() { return kWinCharm; }
std::span<const SystemCommandRules::KeyRecord> SystemCommandRules::winAdvanced() { return kWinAdvanced; }

}  // namespace viewer
