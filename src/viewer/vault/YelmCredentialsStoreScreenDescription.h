#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace viewer {

// Looks a key up in the viewer's language table; the key itself when the
// table has no text for it.
using YelmLanguageLookup = std::function<std::string(const std::string& key)>;

// The texts of the vault window's frame.
struct YelmCredentialsStoreScreenDescription {
    std::string screenTile;
    std::string screenDescription;
    // The list's action button title until the list's scenario gives its
    // own.
    std::string defaultActionTitle;

    // 0 master passwords, 1 OS credentials, 2 secure notes; any other type
    // gives the texts of the credentials-to-insert screen.
    static YelmCredentialsStoreScreenDescription composedFromScreenType(uint32_t screenType,
                                                                        const YelmLanguageLookup& language);
};

// The vault's few fixed texts, keyed by their English text: "Secret
// Vaults", "Vaults", "Loading Vaults...", "Never", "Please fill the form",
// "Wrong Password". A text the table lacks is the key itself.
std::string yelmVaultText(std::string_view english);

}  // namespace viewer
