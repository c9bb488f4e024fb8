#pragma once

#include <cstdint>
#include <string>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// Decisions of the session window's bottom bar that need no window: the
// statistics title, which computer menu a launch flavour gets and what it
// enables, and which bottom-bar buttons the permissions leave usable.
namespace WindowBarsRules {

// The statistics button's title, "u: <rate> d: <rate> rtt: <ms> ms", from
// the current rates in bytes a second (negative counts as 0, fractions are
// dropped) and the last round trip.
std::string statisticsTitle(double uploadBytesPerSecond, double downloadBytesPerSecond, uint32_t pingMilliseconds,
                            const std::string& uploadFormat = "u: %@", const std::string& downloadFormat = "d: %@",
                            const std::string& pingFormat = "rtt: %d ms");

// Whether the bottom bar shows the connection indicator: the standalone
// and end-user flavours.
bool shouldDisplayPing(int64_t flavour);

// The computer menu: its layout by launch flavour, and the entries each
// layout holds besides emergency restart and restart or shut down.
inline constexpr const char* kComputerMenuVorn = "ComputerMenuVorn";
inline constexpr const char* kComputerMenuNoxa = "ComputerMenuNoxa";
std::string computerMenuDescription(int64_t flavour);
struct ComputerMenuLayout {
    bool hasRequestAdminPrivileges = false;
    bool hasAddToMyPCs = false;
};
ComputerMenuLayout computerMenuLayout(const std::string& description);

// "Add to my computers" is offered for a Windows computer whose agent does
// not run as a service.
bool addToMyPCsEnabledAtStart(bool agentIsService, int64_t platform);

// The computer menu's entries as it opens.
struct ComputerMenuEntries {
    bool emergencyRestart = false;
    bool restartShutdown = false;
    bool requestAdminPrivileges = false;
    bool addToMyPCs = false;
    bool operator==(const ComputerMenuEntries&) const = default;
};
ComputerMenuEntries computerMenuEntries(const SessionPermissions& permissions, bool userHasAdmin,
                                        bool addToMyPCsEnabled);

// The bottom-bar buttons the deny permissions govern (device-management
// flavour): the computer button, and the remote desktop's view, commands
// and interactions buttons.
struct BottomBarPermissions {
    bool computerEnabled = true;
    bool remoteDesktopToolsEnabled = true;
    bool operator==(const BottomBarPermissions&) const = default;
};
BottomBarPermissions bottomBarPermissions(const SessionPermissions& permissions);

// What the window hides when it loads, before any flavour shows it: the
// remote desktop's tool buttons always; the recording status for the
// end-user flavour.
struct HiddenAtLoad {
    bool remoteDesktopTools = true;
    bool recordingStatus = false;
};
HiddenAtLoad hiddenAtLoad(int64_t flavour);

}  // namespace WindowBarsRules

}  // namespace viewer
