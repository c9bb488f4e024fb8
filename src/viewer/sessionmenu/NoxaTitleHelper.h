#pragma once

#include <cstdint>
#include <string>

#include "viewer/sessionmenu/YelmMenuItemModel.h"

namespace viewer {

// What the session window's title is built from.
struct NoxaTitleState {
    // 0 connecting, 1 disconnected, 2 connected; other values show no word.
    uint32_t sessionStatus = 0;
    // The launch flavour's session type.
    int64_t sessionType = 0;
    // The session data's `DeviceName`.
    std::string deviceName;
    std::string requestID;
    bool isApplet = false;
    // The remote user has administrator rights (`UserHasAdmin`).
    bool isAdmin = false;
    // `RequestedPrivileges`; it does not change the title.
    bool hasPrivileges = false;
    // The session data's `ComputerName` and the request's computer domain.
    std::string serverName;
    std::string serverDomain;
    // Seconds since the session started.
    uint64_t sessionDuration = 0;
};

// The session window's title, e.g. "PC-7 - Connected[v1.2.0][#482][0:01:02] [+]":
// the computer, the status word, the program version, the request number,
// the session's age in days, hours and minutes, and a mark for applet
// sessions (administrator or not) and for the flavours that need one.
//
// Threads: any; it has no state.
class NoxaTitleHelper {
public:
    static std::string applicationTitle(const NoxaTitleState& state, const std::string& appVersion,
                                        const LanguageLookup& lookup);
};

}  // namespace viewer
