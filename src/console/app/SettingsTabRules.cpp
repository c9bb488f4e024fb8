/*
 * Holds the settings tab's lists and turns stored settings into list selections and back again.
 * The start-screen and colour-depth lists are static tables built on first use. The index
 * functions search these tables and fall back to the first entry, or to none, when nothing
 * matches. storeStartScreen writes a choice made in the start-screen list back to the
 * configuration.
 */
#include "console/app/SettingsTabRules.h"

#include <algorithm>

#include "console/common/ConfigIniManager.h"

namespace console::SettingsTabRules {

const std::vector<StartScreenEntry>& startScreenEntries() {
    // Tags 0 to 5 match the ConsoleTab values. The last entry uses kLastOpenedTab, which no tab
    // uses.
    static const std::vector<StartScreenEntry> entries = {
        {"Rask_TEXT_SETTINGS_CONSOLE_DEFAULT_VIEW_SESSIONS", 0},
        {"COMPUTERS_TITLE", 1},
        {"history", 2},
        {"inbox", 3},
        {"ACTIVE_USERS_TITLE", 4},
        {"settings", 5},
        {"SETTINGS_CONSOLE_DEFAULT_VIEW_LAST_OPENED", kLastOpenedTab},
    };
    return entries;
}

const std::vector<std::string>& colorDepthKeys() {
    static const std::vector<std::string> keys = {"DEFAULT_COLOR_DEPTH_AUTO_MODE", "DEFAULT_COLOR_DEPTH_LOW_COLOR",
                                                  "DEFAULT_COLOR_DEPTH_MEDIUM_COLOR", "DEFAULT_COLOR_DEPTH_HIGH_COLOR",
                                                  "DEFAULT_COLOR_DEPTH_TRUE_COLOR"};
    return keys;
}

size_t languageIndex(const std::vector<std::string>& codes, const std::string& language) {
    const auto english = std::find(codes.begin(), codes.end(), "en");
    // The starting selection is the position of "en", or 0 when the list has no "en".
    size_t index = english == codes.end() ? 0 : static_cast<size_t>(english - codes.begin());
    for (size_t i = 0; i < codes.size(); ++i) {
        // A code matches when it occurs anywhere in `language`, and later matches overwrite
        // earlier ones. With codes {"en","de"} and language "de-AT", the index goes from 0 to 1.
        // Empty codes are skipped because an empty string would match every language.
        if (!codes[i].empty() && language.find(codes[i]) != std::string::npos) index = i;
    }
    return index;
}

size_t colorDepthIndex(const std::optional<std::string>& stored) {
    // An unset value and an unknown value both select entry 0, the auto mode.
    if (!stored) return 0;
    const auto& keys = colorDepthKeys();
    const auto found = std::find(keys.begin(), keys.end(), *stored);
    return found == keys.end() ? 0 : static_cast<size_t>(found - keys.begin());
}

std::optional<size_t> startScreenIndex(bool useLastOpenTab, int64_t defaultTab) {
    // When last-open is on, the stored default tab is ignored.
    const int64_t wanted = useLastOpenTab ? kLastOpenedTab : defaultTab;
    const auto& entries = startScreenEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].tag == wanted) return i;
    }
    return std::nullopt;
}

void storeStartScreen(ConfigIniManager& settings, int64_t tag) {
    // Choosing the last-opened entry leaves the stored default tab as it was.
    if (tag == kLastOpenedTab) {
        settings.setOpenLastSelectedTab(true);
        return;
    }
    settings.setOpenLastSelectedTab(false);
    settings.setDefaultTab(tag);
}

}  // namespace console::SettingsTabRules
