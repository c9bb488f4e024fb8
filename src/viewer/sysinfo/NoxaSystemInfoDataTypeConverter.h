#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/session/SessionRecords.h"

namespace viewer {

// The kinds of system data the agent can be asked for, 0 to 14; -1 marks a
// category group and never goes on the wire.
namespace SystemInfoDataType {
inline constexpr int64_t kGroup = -1;
inline constexpr int64_t kApplications = 0;
inline constexpr int64_t kDashboard = 1;
inline constexpr int64_t kProcesses = 2;
inline constexpr int64_t kNetwork = 3;
inline constexpr int64_t kServices = 4;
inline constexpr int64_t kDrivers = 5;
inline constexpr int64_t kStartList = 6;
inline constexpr int64_t kUserInteractive = 7;
inline constexpr int64_t kEventsApplication = 8;
inline constexpr int64_t kEventsSystem = 9;
inline constexpr int64_t kEventsSecurity = 10;
inline constexpr int64_t kSystemHealth = 11;
inline constexpr int64_t kUpdatesInstalled = 12;
inline constexpr int64_t kUpdatesPending = 13;
inline constexpr int64_t kUpdatesOptional = 14;
inline constexpr int64_t kCount = 15;
}  // namespace SystemInfoDataType

// What each data type names: the request name sent to the agent, the name
// that heads an exported file, the session event text recorded when its
// data arrives, its language key and icon, and the session permission that
// switches it off (none for the types every session may see).
struct SystemInfoDataTypeEntry {
    const char* requestName;
    const char* exportName;
    const char* eventText;
    const char* languageKey;
    const char* imageName;
    bool SessionPermissions::*permission;
};

class NoxaSystemInfoDataTypeConverter {
public:
    // The entry of types 0 to 14; nothing for any other value.
    static const SystemInfoDataTypeEntry* entryForDataType(int64_t type);
    // The request name of types 0 to 14; nothing for any other value.
    static std::optional<std::string> rawValueForDataType(int64_t type);
    static std::optional<std::string> exportRawValueForDataType(int64_t type);
    // The type whose request name is exactly `text` (case-sensitive); -1
    // for any other text.
    static int64_t dataTypeForRawValue(std::string_view text);
};

// Types 5 to 14 exist only on a Windows agent (remote platform 0); the
// others on every agent.
bool isSystemInfoDataTypeSupported(int64_t type, int64_t remotePlatform);
// Groups are never permitted; 0 to 4 always; 5 to 14 while their
// permission flag is clear.
bool isSystemInfoDataTypePermitted(int64_t type, const SessionPermissions& permissions);

}  // namespace viewer
