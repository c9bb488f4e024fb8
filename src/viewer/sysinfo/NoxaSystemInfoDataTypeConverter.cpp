/*
 * Maps data types 0 to 14 to a static table row holding their request, export and event names,
 * language key, icon, and the permission that switches them off. It answers lookups in both
 * directions. The array is indexed by type, so its row order must match the SystemInfoDataType
 * constants, and kCount sizes it. Platform support rests on a numeric range of Windows-only types.
 * The permission check reads each row's member pointer.
 */
#include "viewer/sysinfo/NoxaSystemInfoDataTypeConverter.h"

#include <array>

namespace viewer {

namespace {

using P = SessionPermissions;

// Indexed by data type. The security-events export name is ours; the agent
// never sees it, it only heads the suggested file name.
constexpr std::array<SystemInfoDataTypeEntry, SystemInfoDataType::kCount> kDataTypes = {{
    {"applist", "applicationslist", "Applications", "system_options_3", "icon-applications", nullptr},
    {"dash", "dashboard", "Dashboard", "system_options", "icon-dashboard", nullptr},
    {"proclist", "processeslist", "Processes", "system_options_1", "icon-processes", nullptr},
    {"network", "network", "Network", "system_options_2", "icon-network", nullptr},
    {"servlist", "serviceslist", "Services", "system_options_4", "icon-services", nullptr},
    {"driverlist", "driverslist", "Drivers", "system_options_5", "icon-drivers", &P::DisableSystemInfoDrivers},
    {"startlist", "startlist", "Start List", "system_options_6", "icon-startup", &P::DisableSystemInfoStartup},
    {"userpriv", "userinteractive", "User privileges", "system_options_7", "icon-interactive_users",
     &P::DisableSystemInfoInteractiveUser},
    {"appevents", "applicationevents", "Events - Applications", "system_options_9", "icon-events",
     &P::DisableSystemInfoEvents},
    {"sysevents", "systemevents", "Events - System", "system_options_11", "icon-events", &P::DisableSystemInfoEvents},
    {"secevents", "securityevents", "Events - Security", "system_options_10", "icon-events",
     &P::DisableSystemInfoEvents},
    {"systemhealth", "systemhealth", "System health", "system_options_12", "icon-system_health",
     &P::DisableSystemHealth},
    {"windowsupdatesinstalled", "windowsupdatesinstalled", "Windows Updates Installed", "system_options_14",
     "icon-windows_updates", &P::DisableSystemInfoWindowsUpdates},
    {"windowsupdatespending", "windowsupdatespending", "Windows Updates Pending", "system_options_15",
     "icon-windows_updates", &P::DisableSystemInfoWindowsUpdates},
    {"windowsupdatespendingoptional", "windowsupdatesoptional", "Windows Updates Pending Optional",
     "system_options_16", "icon-windows_updates", &P::DisableSystemInfoWindowsUpdates},
}};

// Every type from kDrivers (5) up to kCount counts as Windows-only, which relies on those types
// being numbered together at the end.
constexpr int64_t kFirstWindowsOnly = SystemInfoDataType::kDrivers;
constexpr int64_t kWindowsPlatform = 0;

}  // namespace

const SystemInfoDataTypeEntry* NoxaSystemInfoDataTypeConverter::entryForDataType(int64_t type) {
    // This bounds check keeps -1 (groups) and any out-of-range value from indexing the array.
    if (type < 0 || type >= SystemInfoDataType::kCount) return nullptr;
    return &kDataTypes[static_cast<size_t>(type)];
}

std::optional<std::string> NoxaSystemInfoDataTypeConverter::rawValueForDataType(int64_t type) {
    const auto* entry = entryForDataType(type);
    if (!entry) return std::nullopt;
    return entry->requestName;
}

std::optional<std::string> NoxaSystemInfoDataTypeConverter::exportRawValueForDataType(int64_t type) {
    const auto* entry = entryForDataType(type);
    if (!entry) return std::nullopt;
    return entry->exportName;
}

int64_t NoxaSystemInfoDataTypeConverter::dataTypeForRawValue(std::string_view text) {
    // This is a linear scan of 15 rows with an exact byte comparison, so "applist" gives 0 but
    // "Applist" gives -1.
    for (size_t i = 0; i < kDataTypes.size(); ++i) {
        if (text == kDataTypes[i].requestName) return static_cast<int64_t>(i);
    }
    // -1 doubles as the not-found value, so an unknown name reads the same as the group type.
    return SystemInfoDataType::kGroup;
}

bool isSystemInfoDataTypeSupported(int64_t type, int64_t remotePlatform) {
    // Types below 5, and values outside 0 to 14 including -1, pass on every platform; for example,
    // (5, 1) gives false while (3, 1) gives true.
    if (type < kFirstWindowsOnly || type >= SystemInfoDataType::kCount) return true;
    return remotePlatform == kWindowsPlatform;
}

bool isSystemInfoDataTypePermitted(int64_t type, const SessionPermissions& permissions) {
    const auto* entry = NoxaSystemInfoDataTypeConverter::entryForDataType(type);
    if (!entry) return false;
    // A null member pointer means no switch exists; otherwise the flag is read from the session's
    // permissions through the pointer, and a set flag refuses the type, so type 5 is refused while
    // DisableSystemInfoDrivers is true.
    return entry->permission == nullptr || !(permissions.*(entry->permission));
}

}  // namespace viewer
