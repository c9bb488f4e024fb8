/*
 * Stores one text per computer in the platform preferences, under a fixed prefix plus the MD5 hex
 * digest of the server UID, so the UID itself does not appear in the key. Reads and writes do
 * nothing for an empty UID, and only texts with content pass either way.
 */
#include "viewer/portforwarding/TunelSettingsStorage.h"

#include "noxautils/security/Digest.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/UserDefaults.h"

namespace viewer {

TunelSettingsPreferences::TunelSettingsPreferences(platform::UserDefaults& preferences, std::string serverUid)
    : preferences_(preferences), serverUid_(std::move(serverUid)) {}

std::string TunelSettingsPreferences::composeTunelKey(const std::string& serverUid) {
    return "tcptunel" + (serverUid.empty() ? serverUid : noxa::VuMD5::md5HexDigestString(serverUid));
}

std::optional<std::string> TunelSettingsPreferences::readTunelSettingsFromSettings() {
    if (serverUid_.empty()) return std::nullopt;
    auto text = preferences_.string(composeTunelKey(serverUid_));
    if (!text || !noxa::hasContent(*text)) return std::nullopt;
    return text;
}

void TunelSettingsPreferences::saveTunelInSettings(const std::string& text) {
    if (serverUid_.empty() || !noxa::hasContent(text)) return;
    preferences_.set(composeTunelKey(serverUid_), text);
}

}  // namespace viewer
