#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace console {

class ConfigIniManager;

// The settings tab's lists and selections, without a window.
namespace SettingsTabRules {

// The start-screen entry meaning "the last opened tab".
inline constexpr int64_t kLastOpenedTab = std::numeric_limits<int64_t>::max();

struct StartScreenEntry {
    const char* titleKey;
    int64_t tag;
};
// Every tab, whatever the account may see, then the last-opened entry.
const std::vector<StartScreenEntry>& startScreenEntries();
// The five colour depths; each key is also its stored value.
const std::vector<std::string>& colorDepthKeys();

// The language list's selection: "en" first, then each code in list order
// that `language` contains, the last match winning.
size_t languageIndex(const std::vector<std::string>& codes, const std::string& language);
// The stored depth's entry, else the first.
size_t colorDepthIndex(const std::optional<std::string>& stored);
// The entry of the last opened tab when that is on, else of the stored
// default tab; none when no entry has it.
std::optional<size_t> startScreenIndex(bool useLastOpenTab, int64_t defaultTab);
// Stores a start-screen choice: the last-opened entry switches that on and
// keeps the default tab; any other switches it off and stores its tag.
void storeStartScreen(ConfigIniManager& settings, int64_t tag);

}  // namespace SettingsTabRules

}  // namespace console
