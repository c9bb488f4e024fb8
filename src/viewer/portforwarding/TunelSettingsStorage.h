#pragma once

#include <optional>
#include <string>

namespace platform {
class UserDefaults;
}

namespace viewer {

// Where the rule manager keeps the rules of the computer in session: the
// session coordinator answers for its computer.
class TunelSettingsStorage {
public:
    virtual ~TunelSettingsStorage() = default;
    // The stored text, or nothing when none is stored.
    virtual std::optional<std::string> readTunelSettingsFromSettings() = 0;
    virtual void saveTunelInSettings(const std::string& text) = 0;
};

// The rules of one computer in the viewer preferences, under
// `composeTunelKey` of its server UID.
class TunelSettingsPreferences final : public TunelSettingsStorage {
public:
    TunelSettingsPreferences(platform::UserDefaults& preferences, std::string serverUid);

    // "tcptunel" and the upper-case hexadecimal MD5 of the UID's UTF-8 bytes
    // (the UID itself when it is empty).
    static std::string composeTunelKey(const std::string& serverUid);

    // Nothing for an empty UID or when no text with content is stored.
    std::optional<std::string> readTunelSettingsFromSettings() override;
    // Written at once; nothing for an empty UID or a text without content.
    void saveTunelInSettings(const std::string& text) override;

private:
    platform::UserDefaults& preferences_;
    const std::string serverUid_;
};

}  // namespace viewer
