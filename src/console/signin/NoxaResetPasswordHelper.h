#pragma once

#include <string>

#include "platform/URLOpener.h"

namespace console {

// Opens the product's password-reset page for an address in the desktop's
// browser; nothing goes to the back end.
class NoxaResetPasswordHelper {
public:
    // The page's address with the query item "email" (encoded) added.
    static std::string resetPasswordURLForEmail(const std::string& email);
    // `notOpened` runs when no browser takes the page.
    static void resetPasswordForEmail(const std::string& email, platform::URLOpener::NotOpened notOpened = nullptr);
};

}  // namespace console
