/*
 * Keeps the viewer's preferences as text in a user-defaults store, with a cache map and a set of
 * changed-but-unstored keys in front of it, both guarded by one mutex. Readers go to the store
 * first, either for one key or for the fixed global list, and copy values with content into the
 * cache unless that key has a pending local change. Writers put the pair in the cache, mark the
 * key unwritten, and on request store every unwritten key one at a time before clearing the set.
 * Per-computer keys join a preference name to a digest of the server UID. Integer readings share
 * one helper, and text that does not parse becomes 0.
 */
#include "viewer/app/config/ConfigFileModel.h"

#include <array>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/security/TextDigests.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/xml/TextScan.h"
#include "platform/UserDefaults.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The global keys that are re-read before every `getValueForKey`.
constexpr std::array<const char*, 20> kLoadedKeys = {
    ConfigFileModel::kDisableShowRemoteCursor,
    ConfigFileModel::kEnableUnicodeKeyTranslation,
    ConfigFileModel::kShowShortcutHelpInitialMessage,
    ConfigFileModel::kSessionInactivityTimeout,
    ConfigFileModel::kWindowX,
    ConfigFileModel::kWindowY,
    ConfigFileModel::kWindowWidth,
    ConfigFileModel::kWindowHeight,
    ConfigFileModel::kSysShellTheme,
    ConfigFileModel::kWindowsKeyboardMappingDontShow,
    ConfigFileModel::kKeyboardMappingMode,
    ConfigFileModel::kVideoChatLogLevel,
    ConfigFileModel::kVideoChatBitrate,
    ConfigFileModel::kQuilWarningDontShow,
    ConfigFileModel::kOptionKeyInfoShowAgain,
    ConfigFileModel::kControlMode,
    ConfigFileModel::kAlwaysOnTop,
    ConfigFileModel::kAutoHideBars,
    ConfigFileModel::kOpenSystemDetails,
    ConfigFileModel::kConfirmSessionEnd,
};

// Maps the four menu codes to their switch keys, for example 49 to "preferences_auto_hide_bars";
// nullptr makes both menu-code callers do nothing.
const char* switchKeyForMenuCode(int64_t menuCode) {
    switch (menuCode) {
        case ConfigFileModel::kMenuAlwaysOnTop:
            return ConfigFileModel::kAlwaysOnTop;
        case ConfigFileModel::kMenuAutoHideBars:
            return ConfigFileModel::kAutoHideBars;
        case ConfigFileModel::kMenuOpenSystemDetails:
            return ConfigFileModel::kOpenSystemDetails;
        case ConfigFileModel::kMenuConfirmSessionEnd:
            return ConfigFileModel::kConfirmSessionEnd;
        default:
            return nullptr;
    }
}

// For example, name "size" gives "size" followed by the digest text. A blank UID or a failed
// digest gives nothing, so no key is built.
std::optional<std::string> composeKey(const char* name, const std::string& uid) {
    if (!noxa::hasContent(uid)) return std::nullopt;
    const auto digest = noxa::md5HexDigest(uid);
    if (!digest) return std::nullopt;
    return std::string(name) + *digest;
}

// An empty optional and a value without content both count as absent.
bool present(const std::optional<std::string>& text) { return text && noxa::hasContent(*text); }

// The store's value of a key; nothing when absent or unreadable.
std::optional<std::string> storedValue(platform::UserDefaults& store, const std::string& key, const char* operation) {
    // Store exceptions are logged under the caller's operation name and then treated as an absent
    // value.
    try {
        return store.string(key);
    } catch (const std::exception& exception) {
        log::info("ConfigFileModel::{} - Exception - {}", operation, exception.what());
        return std::nullopt;
    }
}

}  // namespace

ConfigFileModel::ConfigFileModel() : ConfigFileModel(platform::UserDefaults::standard()) {}

ConfigFileModel::ConfigFileModel(platform::UserDefaults& store) : store_(store) { readDefaultValues(); }

ConfigFileModel::~ConfigFileModel() {
    // The store writes each change through to its file, so nothing is left
    // to flush after this.
    writeDefaultValues();
    // Runs after the final write so that pending keys are stored before the cache goes.
    std::lock_guard lock(mutex_);
    values.clear();
}

void ConfigFileModel::readDefaultValues() {
    // The store is read without holding the mutex and the results are merged afterwards, so other
    // threads are not blocked while the store is read.
    std::map<std::string, std::string> read;
    for (const char* key : kLoadedKeys) {
        auto value = storedValue(store_, key, "readDefaultValues");
        if (present(value)) read.emplace(key, std::move(*value));
    }
    std::lock_guard lock(mutex_);
    for (auto& [key, value] : read) {
        // A value set here and not stored yet is newer than the store's.
        if (!unwritten_.contains(key)) values[key] = std::move(value);
    }
}

std::optional<std::string> ConfigFileModel::readValueWithKey(const std::string& key) {
    // An empty key gives "" rather than nothing, and the store is not touched.
    if (key.empty()) return std::string();
    auto value = storedValue(store_, key, "readValueWithKey");
    if (present(value)) {
        std::lock_guard lock(mutex_);
        // A blank value is still returned to the caller but is never cached.
        if (!unwritten_.contains(key)) values[key] = *value;
    }
    return value;
}

void ConfigFileModel::writeDefaultValues() {
    std::lock_guard lock(mutex_);
    writeLocked();
}

void ConfigFileModel::writeLocked() {
    for (const std::string& key : unwritten_) {
        const auto found = values.find(key);
        // A key marked unwritten should always have a cached value; the check skips one that does
        // not.
        if (found == values.end()) continue;
        try {
            store_.set(key, found->second);
        } catch (const std::exception& exception) {
            log::info("ConfigFileModel::writeDefaultValues - Exception - {}", exception.what());
        }
    }
    // The set is cleared even when a store call threw, so a failed key is not retried until it is
    // set again.
    unwritten_.clear();
}

void ConfigFileModel::setKey(const std::string& key, const std::string& value, bool writeImmediately) {
    std::lock_guard lock(mutex_);
    if (noxa::hasContent(key) && noxa::hasContent(value)) {
        values[key] = value;
        unwritten_.insert(key);
    }
    // This runs even when the pair was rejected, so a call with a blank value still stores other
    // pending keys.
    if (writeImmediately) writeLocked();
}

std::string ConfigFileModel::getValueForKey(const std::string& key) {
    if (key.empty()) return std::string();
    // Every lookup re-reads all 20 global keys from the store, even for a key outside that list.
    readDefaultValues();
    return cachedValue(key).value_or(std::string());
}

std::optional<std::string> ConfigFileModel::cachedValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::optional<int64_t> ConfigFileModel::readIntegerWithKey(const std::optional<std::string>& key) {
    // A nullopt key here means the UID was blank, so the reading falls back to the caller's unset
    // value.
    if (!key) return std::nullopt;
    const auto text = readValueWithKey(*key);
    if (!present(text)) return std::nullopt;
    // Stored text that does not parse reads as 0, not as unset: "abc" gives 0, while a missing
    // value gives nothing.
    return noxa::scanInteger<int64_t>(*text).value_or(0);
}

// MARK: - Per-computer preferences

std::optional<std::string> ConfigFileModel::composeClipboardStatusKey(const std::string& uid) {
    return composeKey(kClipboardStatus, uid);
}
std::optional<std::string> ConfigFileModel::composeClearClipboardOnEndKey(const std::string& uid) {
    return composeKey(kClearClipboardOnEnd, uid);
}
std::optional<std::string> ConfigFileModel::composeStartSessionTabKey(const std::string& uid) {
    return composeKey(kStartSessionTab, uid);
}
std::optional<std::string> ConfigFileModel::composeSizeKey(const std::string& uid) { return composeKey(kSize, uid); }
std::optional<std::string> ConfigFileModel::composeColorModeKey(const std::string& uid) {
    return composeKey(kColorMode, uid);
}
std::optional<std::string> ConfigFileModel::composeTunelSettingsKey(const std::string& uid) {
    return composeKey(kTunnels, uid);
}

void ConfigFileModel::saveClipboardStatusForUID(int64_t status, const std::string& uid) {
    if (const auto key = composeClipboardStatusKey(uid)) setKey(*key, std::to_string(status), true);
}

int64_t ConfigFileModel::readClipboardStatusForUID(const std::string& uid) {
    // When the computer has no status, the global default is used, and that falls back to 3 when
    // it is also unset.
    if (const auto status = readIntegerWithKey(composeClipboardStatusKey(uid))) return *status;
    return readDefaultClipboardStatus();
}

void ConfigFileModel::saveClearClipboardOnEndModeForUID(int64_t mode, const std::string& uid) {
    if (const auto key = composeClearClipboardOnEndKey(uid)) setKey(*key, std::to_string(mode), true);
}

int64_t ConfigFileModel::readClearClipboardOnEndModeForUID(const std::string& uid) {
    // When nothing is stored this answers INT64_MAX, so callers must compare against
    // kNoStoredValue.
    return readIntegerWithKey(composeClearClipboardOnEndKey(uid)).value_or(kNoStoredValue);
}

void ConfigFileModel::saveStartSessionTabForUID(int64_t tab, const std::string& uid) {
    if (const auto key = composeStartSessionTabKey(uid)) setKey(*key, std::to_string(tab), true);
}

int64_t ConfigFileModel::readStartSessionTabForUID(const std::string& uid) {
    return readIntegerWithKey(composeStartSessionTabKey(uid)).value_or(kNoStoredValue);
}

void ConfigFileModel::saveSizeForUID(int64_t size, const std::string& uid) {
    if (const auto key = composeSizeKey(uid)) setKey(*key, std::to_string(size), true);
}

int64_t ConfigFileModel::readSizeForUID(const std::string& uid) {
    return readIntegerWithKey(composeSizeKey(uid)).value_or(kNoStoredValue);
}

void ConfigFileModel::saveColorModeForUID(int32_t mode, const std::string& uid) {
    if (const auto key = composeColorModeKey(uid)) setKey(*key, std::to_string(mode), true);
}

int32_t ConfigFileModel::readColorModeForUID(const std::string& uid) {
    const auto key = composeColorModeKey(uid);
    if (!key) return kNoColorMode;
    const auto text = readValueWithKey(*key);
    if (!present(text)) return kNoColorMode;
    // Unparsable text gives colour mode 0, while a missing value gives kNoColorMode, which is -1.
    return noxa::scanInteger<int32_t>(*text).value_or(0);
}

void ConfigFileModel::saveTunelSettings(const std::string& settings, const std::string& uid) {
    if (const auto key = composeTunelSettingsKey(uid)) setKey(*key, settings, true);
}

std::optional<std::string> ConfigFileModel::readTunelSettingsForUID(const std::string& uid) {
    const auto key = composeTunelSettingsKey(uid);
    if (!key) return std::nullopt;
    auto text = readValueWithKey(*key);
    // Blank stored text is reported as no settings, just like a missing key.
    if (!present(text)) return std::nullopt;
    return text;
}

// MARK: - Global preferences

void ConfigFileModel::saveDefaultClipboardStatus(int64_t status) {
    // kDefaultClipboardStatus is not in the reloaded global list, so it is read directly by
    // readIntegerWithKey.
    setKey(kDefaultClipboardStatus, std::to_string(status), true);
}

int64_t ConfigFileModel::readDefaultClipboardStatus() {
    return readIntegerWithKey(std::string(kDefaultClipboardStatus)).value_or(kDefaultClipboardStatusValue);
}

void ConfigFileModel::saveWindowParams(const std::optional<WindowFrame>& frame) {
    if (!frame) return;
    // The values are formatted with six decimals. The first three only go into the cache; the
    // height call's write then stores all four keys, since all four are still unwritten.
    setKey(kWindowX, fmt::format("{:f}", frame->x), false);
    setKey(kWindowY, fmt::format("{:f}", frame->y), false);
    setKey(kWindowWidth, fmt::format("{:f}", frame->width), false);
    setKey(kWindowHeight, fmt::format("{:f}", frame->height), true);
}

std::optional<ConfigFileModel::WindowFrame> ConfigFileModel::readWindowParams() {
    // The window keys are in the reloaded list, so after this the cache holds the store's current
    // frame.
    readDefaultValues();
    const auto number = [this](const char* key) -> std::optional<int64_t> {
        const auto text = cachedValue(key);
        if (!present(text)) return std::nullopt;
        return noxa::scanInteger<int64_t>(*text).value_or(0);
    };
    const auto x = number(kWindowX);
    const auto y = number(kWindowY);
    const auto width = number(kWindowWidth);
    const auto height = number(kWindowHeight);
    if (!x || !y || !width || !height) return std::nullopt;
    // For example, x = -5 or width = 0 rejects the whole frame. A missing key does the same,
    // through the check above.
    if (*x < 0 || *y < 0 || *width <= 0 || *height <= 0) return std::nullopt;
    return WindowFrame{static_cast<double>(*x), static_cast<double>(*y), static_cast<double>(*width),
                       static_cast<double>(*height)};
}

std::optional<std::string> ConfigFileModel::readPreferencesWithMainMenuItemType(int64_t menuCode) {
    const char* key = switchKeyForMenuCode(menuCode);
    // An unknown code returns here, before any store read.
    if (key == nullptr) return std::nullopt;
    readDefaultValues();
    return cachedValue(key);
}

void ConfigFileModel::savePreferencesWithMainMenuItemType(int64_t menuCode, const std::string& value) {
    if (const char* key = switchKeyForMenuCode(menuCode)) setKey(key, value, true);
}

// The check is delegated to noxa::boolValue, the same parser that the preference readers use.
bool ConfigFileModel::settingIsTrue(const std::string& setting) { return noxa::boolValue(setting); }

}  // namespace viewer
