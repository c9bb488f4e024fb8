#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct UserData;

// The main window's tabs by tag.
enum ConsoleTab : int64_t {
    kRequestsTab = 0,
    kDevicesTab = 1,
    kHistoryTab = 2,
    kInboxTab = 3,
    kTechListTab = 4,
    kSettingsTab = 5,
};

// One tab of the main window: its tag, the language key of its tooltip and
// its image name.
struct TabSpec {
    int64_t tag = 0;
    std::string tooltipKey;
    std::string image;
};

// The tabs an account sees, in the order the tab bar shows them: requests,
// devices and settings always; history, inbox and online technicians when
// the sign-in answer gave their page.
std::vector<TabSpec> TabPlan(const UserData& userData);

// The tab a newly built main window selects: the stored default, unless the
// account cannot see it (then none).
std::optional<int64_t> tabToSelect(const std::vector<TabSpec>& plan, int64_t storedDefault);

// An internal path "noxa://<target>" or "noxa://<target>?<name>=<value>".
struct AppPath {
    std::string target;
    std::string name;
    std::string value;
};

std::string appPath(std::string_view target);
std::string appPath(std::string_view target, std::string_view name, std::string_view value);
// None for a text that is not such a path.
std::optional<AppPath> parseAppPath(std::string_view path);

}  // namespace console
