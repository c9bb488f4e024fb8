/*
 * Builds the vault window's frame texts by running one row of a fixed key table through the
 * viewer's language lookup. It also maps the program's fixed English texts through a table; in
 * that table each entry's text equals its key.
 */
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"

#include <array>
#include <utility>

namespace viewer {

YelmCredentialsStoreScreenDescription YelmCredentialsStoreScreenDescription::composedFromScreenType(
    uint32_t screenType, const YelmLanguageLookup& language) {
    struct Keys {
        const char* title;
        const char* description;
        const char* action;
    };
    static constexpr std::array<Keys, 4> kKeys{{
        {"secret-vault.list.masterpasswd.title", "secret-vault.list.masterpasswd.description",
         "secret-vault.button.title.insert"},
        {"secret-vault.list.oscredentials.title", "secret-vault.list.view.description",
         "secret-vault.button.title.insert"},
        {"secret-vault.list.view.title", "secret-vault.list.view.description", "secret-vault.button.title.view"},
        {"secret-vault.list.insert.title", "secret-vault.list.title.description", "secret-vault.button.title.insert"},
    }};
    // Types 0, 1 and 2 pick their own row; any larger type, such as 7, falls to row 3.
    const Keys& keys = kKeys[screenType < 3 ? screenType : 3];
    // With an empty lookup, each key is used as its own text.
    const auto text = [&](const char* key) { return language ? language(key) : std::string(key); };
    return {text(keys.title), text(keys.description), text(keys.action)};
}

std::string yelmVaultText(std::string_view english) {
    // One table for the program's own fixed texts; the viewer ships them
    // in English.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTexts{{
        {"Secret Vaults", "Secret Vaults"},
        {"Vaults", "Vaults"},
        {"Loading Vaults...", "Loading Vaults..."},
        {"Never", "Never"},
        {"Please fill the form", "Please fill the form"},
        {"Wrong Password", "Wrong Password"},
        {"Vault password is not provided", "Vault password is not provided"},
        {"Credentials could not be sent to the remote computer", "Credentials could not be sent to the remote computer"},
        {"User name and password must be ASCII characters", "User name and password must be ASCII characters"},
        {"The vault cannot be opened: this session was started without the technician's user name or login key.",
         "The vault cannot be opened: this session was started without the technician's user name or login key."},
    }};
    // Linear search over the ten entries; an unmatched text is returned unchanged.
    for (const auto& [key, text] : kTexts) {
        if (key == english) return std::string(text);
    }
    return std::string(english);
}

}  // namespace viewer
