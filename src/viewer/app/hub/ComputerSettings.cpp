/*
 * Forwards each setting to the shared config store. It calls serverUID_ again on every
 * per-computer read or write, so each call uses whatever UID the session has at that moment. A
 * null store turns saves into no-ops and makes reads return the store's unset constants. Tunnels
 * bypass the store and use the user's defaults, keyed by the same UID.
 */
#include "viewer/app/hub/ComputerSettings.h"

#include "platform/UserDefaults.h"
#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/portforwarding/TunelSettingsStorage.h"

namespace viewer {

ComputerSettings::ComputerSettings(std::shared_ptr<ConfigFileModel> store, std::function<std::string()> serverUID)
    : store_(std::move(store)), serverUID_(std::move(serverUID)) {}

void ComputerSettings::save(const std::string& key, const std::string& value) const {
    if (store_) store_->setKey(key, value, true);
}

std::string ComputerSettings::get(const std::string& key) const {
    return store_ ? store_->getValueForKey(key) : std::string();
}

int32_t ComputerSettings::readColorMode() const {
    // Without a store this returns the ConfigFileModel::kNoColorMode constant.
    return store_ ? store_->readColorModeForUID(serverUID_()) : ConfigFileModel::kNoColorMode;
}

void ComputerSettings::saveColorMode(int32_t mode) const {
    if (store_) store_->saveColorModeForUID(mode, serverUID_());
}

int64_t ComputerSettings::readSize() const {
    // Without a store this returns the ConfigFileModel::kNoStoredValue constant.
    return store_ ? store_->readSizeForUID(serverUID_()) : ConfigFileModel::kNoStoredValue;
}

void ComputerSettings::saveSize(int64_t size) const {
    if (store_) store_->saveSizeForUID(size, serverUID_());
}

int64_t ComputerSettings::readClipboardStatus() const {
    return store_ ? store_->readClipboardStatusForUID(serverUID_()) : ConfigFileModel::kNoStoredValue;
}

void ComputerSettings::saveClipboardStatus(int64_t status) const {
    if (store_) store_->saveClipboardStatusForUID(status, serverUID_());
}

void ComputerSettings::saveClearClipboardOnEndMode(int64_t mode) const {
    if (store_) store_->saveClearClipboardOnEndModeForUID(mode, serverUID_());
}

void ComputerSettings::saveStartSessionTab(int64_t tab) const {
    if (store_) store_->saveStartSessionTabForUID(tab, serverUID_());
}

void ComputerSettings::saveDefaultClipboardStatus(int64_t status) const {
    // This status is not keyed by the server UID; it applies to every computer.
    if (store_) store_->saveDefaultClipboardStatus(status);
}

bool ComputerSettings::readMainMenuPreference(int64_t type) const {
    if (!store_) return false;
    // A missing value reads false, as does a stored value that settingIsTrue rejects.
    const auto stored = store_->readPreferencesWithMainMenuItemType(type);
    return stored && ConfigFileModel::settingIsTrue(*stored);
}

void ComputerSettings::toggleMainMenuPreference(int64_t type) const {
    // Reads the current switch and writes its opposite as "0" or "1": an unset switch reads false,
    // so the first toggle writes "1".
    if (store_) store_->savePreferencesWithMainMenuItemType(type, readMainMenuPreference(type) ? "0" : "1");
}

std::optional<std::string> ComputerSettings::readTunnels() const {
    // Does not check store_, so tunnels are read and saved even when there is no config store;
    // each call builds a new preferences object for the current UID.
    return TunelSettingsPreferences(platform::UserDefaults::standard(), serverUID_()).readTunelSettingsFromSettings();
}

void ComputerSettings::saveTunnels(const std::string& text) const {
    TunelSettingsPreferences(platform::UserDefaults::standard(), serverUID_()).saveTunelInSettings(text);
}

}  // namespace viewer
