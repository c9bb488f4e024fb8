#include "console/app/TabPlan.h"

#include <algorithm>

#include "console/signin/UserData.h"

namespace console {

std::vector<TabSpec> TabPlan(const UserData& userData) {
    std::vector<TabSpec> plan;
    // Requests, devices and settings are added unconditionally, so a plan always holds at least
    // three tabs.
    plan.push_back({kRequestsTab, "requests", "remote_session_20"});
    plan.push_back({kDevicesTab, "COMPUTERS_TITLE", "workstation_20"});
    if (userData.CanAccessSessionHistory()) plan.push_back({kHistoryTab, "history", "history_20"});
    if (userData.CanAccessTicketBox()) plan.push_back({kInboxTab, "inbox", "email_20"});
    if (userData.canAccessOnlineTechnitians()) {
        plan.push_back({kTechListTab, "ACTIVE_USERS_TITLE", "section_support_20"});
    }
    plan.push_back({kSettingsTab, "settings", "section_settings_20"});
    return plan;
}

std::optional<int64_t> tabToSelect(const std::vector<TabSpec>& plan, int64_t storedDefault) {
    // A stored default naming a hidden tab, for example kInboxTab for an account without inbox
    // access, yields none rather than some other tab.
    const bool shown = std::any_of(plan.begin(), plan.end(), [&](const TabSpec& tab) { return tab.tag == storedDefault; });
    return shown ? std::optional<int64_t>(storedDefault) : std::nullopt;
}

namespace {
constexpr std::string_view kScheme = "noxa://";
}

std::string appPath(std::string_view target) { return std::string(kScheme) + std::string(target); }

std::string appPath(std::string_view target, std::string_view name, std::string_view value) {
    return appPath(target) + "?" + std::string(name) + "=" + std::string(value);
}

std::optional<AppPath> parseAppPath(std::string_view path) {
    // The scheme is compared case-sensitively.
    if (!path.starts_with(kScheme)) return std::nullopt;
    path.remove_prefix(kScheme.size());
    AppPath parsed;
    const size_t question = path.find('?');
    parsed.target = std::string(path.substr(0, question));
    if (parsed.target.empty() || parsed.target.find('/') != std::string::npos) return std::nullopt;
    if (question != std::string_view::npos) {
        const std::string_view pair = path.substr(question + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        parsed.name = std::string(pair.substr(0, equals));
        parsed.value = std::string(pair.substr(equals + 1));
    }
    return parsed;
}

}  // namespace console
