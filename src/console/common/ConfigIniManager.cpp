/*
 * Implements the console's settings store: preferences read and written straight through user
 * defaults, credentials and device tokens through an asynchronous secret store, and two switches
 * forwarded to pluggable services. The services are installed into a process-wide slot under a
 * mutex. Each instance copies them when it is built, filling a missing secret store with an
 * in-memory one that later instances share, and a missing uploader switch with one over the same
 * user defaults. All users' device tokens share one JSON item, so storing a token is a
 * read-modify-write done inside the secret store's completion.
 */
#include "console/common/ConfigIniManager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "noxautils/Bytes.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/Digest.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/Paths.h"

namespace console {

namespace {

// User defaults.
constexpr const char* kDefaultTabKey = "default_tab";
constexpr const char* kUseLastOpenTabKey = "use_last_open_tab";
constexpr const char* kStartMinimizedKey = "start_minimized";
constexpr const char* kLanguageKey = "language";
constexpr const char* kHideOfflineServersKey = "hide_offline_servers";
constexpr const char* kWakeOnLanKey = "wol_defaults_key";
constexpr const char* kTrayNotificationKey = "try_notification_on_request";
constexpr const char* kSoundOnRequestKey = "sound_on_request";
constexpr const char* kSignInAutomaticallyKey = "sign_in_automatically";
constexpr const char* kViewerColorDepthKey = "viewer_color_depth";
constexpr const char* kVideoUploaderEnabledKey = "videoUploaderEnabledKey";

// Secret items.
constexpr const char* kUsernameItem = "username";
constexpr const char* kPasswordItem = "password";
constexpr const char* kDeviceTokenItem = "device_token";

constexpr const char* kLogsFolder = "/Farlink/YelmConsole/";

// Guards the installed services; it is held only while they are copied or replaced.
std::mutex servicesMutex;
ConfigIniManager::Services& installedServices() {
    // A function-local static, so the slot is built on first use whatever order static objects are
    // initialised in.
    static ConfigIniManager::Services services;
    return services;
}

ConfigIniManager::Services currentServices() {
    std::lock_guard lock(servicesMutex);
    // Copies under the lock, so the caller works on a snapshot that a later install cannot change.
    auto services = installedServices();
    if (!services.keychain) {
        noxa::log::error("ConfigIniManager - no secret store installed; secrets are kept in memory only");
        services.keychain = std::make_shared<platform::MemorySecretStore>();
        // The memory store is written back, so every later instance uses the same one and secrets
        // written through one instance can be read through another.
        installedServices().keychain = services.keychain;
    }
    return services;
}

void setOptionalText(platform::UserDefaults& defaults, const char* key, const std::optional<std::string>& text) {
    if (text) {
        defaults.set(key, *text);
    } else {
        defaults.remove(key);
    }
}

using TokenTable = std::map<std::string, std::string>;

// The tokens of a "device_token" item: none, logged, when it is not one
// object of texts.
std::optional<TokenTable> unarchiveTokens(const std::string& data) {
    // Parses without exceptions; bad input gives a discarded value, which is checked next.
    const auto json = nlohmann::json::parse(data, nullptr, false);
    std::string problem;
    if (json.is_discarded()) {
        problem = "the item is not JSON";
    } else if (!json.is_object()) {
        problem = "the item is not an object";
    } else {
        TokenTable tokens;
        for (const auto& [key, value] : json.items()) {
            if (!value.is_string()) {
                problem = "an entry is not a text";
                // One non-text value rejects the whole item; the other entries are not kept.
                break;
            }
            tokens.emplace(key, value.get<std::string>());
        }
        if (problem.empty()) return tokens;
    }
    noxa::log::error("Can't unarchive data: {}", problem);
    return std::nullopt;
}

std::optional<std::string> archiveTokens(const TokenTable& tokens) {
    try {
        // dump throws on text that is not valid UTF-8; that case gives none instead.
        return nlohmann::json(tokens).dump();
    } catch (const nlohmann::json::exception&) {
        noxa::log::error("Can't archive data: {}", "a token is not UTF-8 text");
        return std::nullopt;
    }
}

}  // namespace

// MARK: - Helpers

std::string deviceTokenUserKey(std::string_view userName) {
    // Windows-1252 comes first; when the name can't be encoded, its own bytes are digested
    // unchanged.
    const auto windows1252 = noxa::encodeText(userName, noxa::TextEncoding::WindowsCP1252);
    const noxa::Bytes bytes = windows1252 ? *windows1252 : noxa::Bytes(userName.begin(), userName.end());
    const auto digest = noxa::sha256(bytes);
    // Gives an empty text when no digest can be made.
    if (!digest) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest->size() * 2);
    for (const uint8_t byte : *digest) {
        // High nibble, then low nibble: the byte 0xA7 gives "a7", so a 32-byte digest becomes 64
        // digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

bool DefaultsVideoUploaderSwitch::videoUploaderEnabled() {
    if (!defaults_.contains(kVideoUploaderEnabledKey)) {
        // The first read of an absent flag also stores it as on, so later reads find it set.
        defaults_.set(kVideoUploaderEnabledKey, true);
        return true;
    }
    return defaults_.boolean(kVideoUploaderEnabledKey, true);
}

void DefaultsVideoUploaderSwitch::setVideoUploaderEnabled(bool enabled) {
    defaults_.set(kVideoUploaderEnabledKey, enabled);
}

// MARK: - Instances

void ConfigIniManager::install(Services services) {
    std::lock_guard lock(servicesMutex);
    // Replaces every service at once; instances already built keep their copies.
    installedServices() = std::move(services);
}

ConfigIniManager& ConfigIniManager::shared() {
    // Built on the first call with whatever services are installed then; later installs don't
    // reach it.
    static ConfigIniManager manager;
    return manager;
}

// Delegates with currentServices, so a missing secret store is already filled here.
ConfigIniManager::ConfigIniManager() : ConfigIniManager(platform::UserDefaults::standard(), currentServices()) {}

ConfigIniManager::ConfigIniManager(platform::UserDefaults& defaults, Services services)
    : defaults_(defaults), services_(std::move(services)) {
    // Covers an instance built with explicit services that lack a secret store.
    if (!services_.keychain) services_.keychain = currentServices().keychain;
    // The default switch writes to the same user defaults as this instance.
    if (!services_.videoUploader) services_.videoUploader = std::make_shared<DefaultsVideoUploaderSwitch>(defaults_);
}

// MARK: - Preferences

int64_t ConfigIniManager::defaultTab() { return defaults_.integer(kDefaultTabKey, 0); }
void ConfigIniManager::setDefaultTab(int64_t tab) { defaults_.set(kDefaultTabKey, tab); }

bool ConfigIniManager::openLastSelectedTab() { return defaults_.boolean(kUseLastOpenTabKey); }
// Stored as the integer 1 or 0, while the other flags are stored as booleans.
void ConfigIniManager::setOpenLastSelectedTab(bool on) { defaults_.set(kUseLastOpenTabKey, on ? 1 : 0); }

bool ConfigIniManager::startMinimized() { return defaults_.boolean(kStartMinimizedKey); }
void ConfigIniManager::setStartMinimized(bool on) { defaults_.set(kStartMinimizedKey, on); }

std::optional<std::string> ConfigIniManager::language() { return defaults_.string(kLanguageKey); }
void ConfigIniManager::setLanguage(const std::optional<std::string>& code) {
    // None removes the key, so a later read gives none again.
    setOptionalText(defaults_, kLanguageKey, code);
}

bool ConfigIniManager::hideOfflineServers() { return defaults_.boolean(kHideOfflineServersKey); }
void ConfigIniManager::setHideOfflineServers(bool on) { defaults_.set(kHideOfflineServersKey, on); }

bool ConfigIniManager::trayNotificationOnRequest() { return defaults_.boolean(kTrayNotificationKey); }
void ConfigIniManager::setTrayNotificationOnRequest(bool on) { defaults_.set(kTrayNotificationKey, on); }

bool ConfigIniManager::soundOnRequest() { return defaults_.boolean(kSoundOnRequestKey); }
void ConfigIniManager::setSoundOnRequest(bool on) { defaults_.set(kSoundOnRequestKey, on); }

bool ConfigIniManager::signInAutomatically() { return defaults_.boolean(kSignInAutomaticallyKey); }
void ConfigIniManager::setSignInAutomatically(bool on) { defaults_.set(kSignInAutomaticallyKey, on); }

std::optional<std::string> ConfigIniManager::viewerColorDepth() { return defaults_.string(kViewerColorDepthKey); }
void ConfigIniManager::setViewerColorDepth(const std::optional<std::string>& depth) {
    setOptionalText(defaults_, kViewerColorDepthKey, depth);
}

// MARK: - Forwarders

bool ConfigIniManager::videoUploaderEnabled() { return services_.videoUploader->videoUploaderEnabled(); }
void ConfigIniManager::setVideoUploaderEnabled(bool enabled) {
    services_.videoUploader->setVideoUploaderEnabled(enabled);
}

// A missing switch reads as off without logging; only setting it logs.
bool ConfigIniManager::startOnLogin() { return services_.startAtLogin && services_.startAtLogin->isEnabled(); }

void ConfigIniManager::setStartOnLogin(bool on) {
    if (!services_.startAtLogin) {
        noxa::log::error("ConfigIniManager::setStartOnLogin - starting at login is not available");
        return;
    }
    if (on) {
        // The switch reports no result, so the caller learns nothing of success.
        services_.startAtLogin->enable();
    } else {
        services_.startAtLogin->disable();
    }
}

// MARK: - Credentials

void ConfigIniManager::username(TextCompletion completion) {
    // The completion is passed through untouched and runs whenever the secret store calls it.
    services_.keychain->read(kUsernameItem, std::move(completion));
}

void ConfigIniManager::setUsername(const std::optional<std::string>& name, DoneCompletion completion) {
    if (name) {
        services_.keychain->write(kUsernameItem, *name, std::move(completion));
    } else {
        services_.keychain->remove(kUsernameItem, std::move(completion));
    }
}

void ConfigIniManager::password(TextCompletion completion) {
    services_.keychain->read(kPasswordItem, std::move(completion));
}

void ConfigIniManager::setPassword(const std::optional<std::string>& password, bool remember,
                                   DoneCompletion completion) {
    // A password without remember removes the item, so turning remember off clears a password
    // saved earlier.
    if (password && remember) {
        services_.keychain->write(kPasswordItem, *password, std::move(completion));
    } else {
        services_.keychain->remove(kPasswordItem, std::move(completion));
    }
}

// MARK: - Device tokens

void ConfigIniManager::storeDeviceToken(const std::optional<std::string>& token,
                                        const std::optional<std::string>& userName, DoneCompletion completion) {
    if (!token || !userName) {
        // A missing token or name reports not stored, without touching the store.
        if (completion) completion(false);
        return;
    }
    // The completion holds its own reference to the store, so the store stays alive until the read
    // answers and the write is issued.
    auto keychain = services_.keychain;
    // The user key is computed now, before the read, so the completion only has to update the
    // table.
    keychain->read(kDeviceTokenItem, [keychain, key = deviceTokenUserKey(*userName), token = *token,
                                      completion = std::move(completion)](std::optional<std::string> data) mutable {
        TokenTable tokens;
        if (data) {
            // An absent or unreadable item starts an empty table, so the write below drops any
            // other users' tokens it held.
            if (auto stored = unarchiveTokens(*data)) tokens = std::move(*stored);
        }
        // Replaces any earlier token of the same user.
        tokens[key] = token;
        const auto archived = archiveTokens(tokens);
        if (!archived) {
            // When archiving fails, nothing is written and the previous item stays.
            if (completion) completion(false);
            return;
        }
        keychain->write(kDeviceTokenItem, *archived, std::move(completion));
    });
}

void ConfigIniManager::deviceTokenForUserName(const std::string& userName, TextCompletion completion) {
    services_.keychain->read(kDeviceTokenItem, [key = deviceTokenUserKey(userName), completion = std::move(completion)](
                                                   std::optional<std::string> data) {
        std::optional<std::string> token;
        if (data) {
            if (auto tokens = unarchiveTokens(*data)) {
                // An unreadable item and an unknown user both give none.
                if (const auto found = tokens->find(key); found != tokens->end()) token = found->second;
            }
        }
        if (completion) completion(std::move(token));
    });
}

// MARK: - Wake-on-LAN

void ConfigIniManager::setDefaultUID(const std::optional<std::string>& chosenDevice, const std::string& targetDevice) {
    // An absent choices dictionary starts as an empty JSON object.
    auto choices = defaults_.dictionary(kWakeOnLanKey).value_or(nlohmann::json::object());
    if (chosenDevice) choices[targetDevice] = *chosenDevice;
    else choices.erase(targetDevice);
    // Writes the whole dictionary back; other targets' choices are carried over from the read.
    defaults_.set(kWakeOnLanKey, std::move(choices));
}

std::optional<std::string> ConfigIniManager::defaultUIDForDevice(const std::string& targetDevice) {
    const auto choices = defaults_.dictionary(kWakeOnLanKey);
    if (!choices) return std::nullopt;
    const auto found = choices->find(targetDevice);
    // A target whose entry is not text reads as having no choice.
    if (found == choices->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// MARK: - Logs

std::string ConfigIniManager::logsFolder() { return kLogsFolder; }

// Built from path parts, so it has no final separator, unlike logsFolder.
std::filesystem::path ConfigIniManager::fullLogsPath() { return platform::Paths::logs() / "Farlink" / "YelmConsole"; }

}  // namespace console
