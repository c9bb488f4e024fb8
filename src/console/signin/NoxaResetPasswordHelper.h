#pragma once

#include <string>

namespace console {

// Opens the product's password-reset page for an address in the desktop's
// browser; nothing goes to the back end.
class NoxaResetPasswordHelper {
public:
    // The page's address with the query item "email" (encoded) added.
    static std::string resetPasswordURLForEmail(const std::string& email);
    static void resetPasswordForEmail(const std::string& email);
};

}  // namespace console
