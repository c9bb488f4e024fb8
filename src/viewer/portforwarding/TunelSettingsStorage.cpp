#include "viewer/portforwarding/TunelSettingsStorage.h"

#include <array>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "platform/UserDefaults.h"

namespace viewer {

namespace {

std::string md5UpperHex(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02X}", digest[i]);
    return hex;
}

// A text with something other than spaces and tabs in it.
bool hasContent(const std::string& text) { return text.find_first_not_of(" \t") != std::string::npos; }

}  // namespace

TunelSettingsPreferences::TunelSettingsPreferences(platform::UserDefaults& preferences, std::string serverUid)
    : preferences_(preferences), serverUid_(std::move(serverUid)) {}

std::string TunelSettingsPreferences::composeTunelKey(const std::string& serverUid) {
    return "tcptunel" + (serverUid.empty() ? serverUid : md5UpperHex(serverUid));
}

std::optional<std::string> TunelSettingsPreferences::readTunelSettingsFromSettings() {
    if (serverUid_.empty()) return std::nullopt;
    auto text = preferences_.string(composeTunelKey(serverUid_));
    if (!text || !hasContent(*text)) return std::nullopt;
    return text;
}

void TunelSettingsPreferences::saveTunelInSettings(const std::string& text) {
    if (serverUid_.empty() || !hasContent(text)) return;
    preferences_.set(composeTunelKey(serverUid_), text);
}

}  // namespace viewer
