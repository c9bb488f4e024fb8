#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/security/VuSecureString.h"

namespace noxa {

// A text protected under a password for storage: a random salt of printable
// ASCII characters, then the base64 form of an RC4 secure string of the
// text (answer mode 0) keyed with the MD5 of salt and password. The layout
// of stored settings; nothing new should pick it.
//
// Thread safety: stateless.
class SafePasswd {
public:
    static constexpr size_t kSaltLength = 4;

    // Salt and base64; nothing when the text or the password is empty, the
    // salt length is 0, or the text cannot be protected.
    static std::optional<std::string> encryptString(std::string_view text, std::string_view password,
                                                    size_t saltLength = kSaltLength);
    // The text; the empty text when it does not check out (a protected text
    // shorter than its salt among them); nothing when the protected text or
    // the password is empty or the salt length is 0.
    static std::optional<std::string> decryptString(std::string_view protectedText, std::string_view password,
                                                    size_t saltLength = kSaltLength);
    // The RC4 secure string keyed with the MD5 of the salt's and the
    // password's bytes (UTF-8, so ASCII as it is); nothing when MD5 fails.
    static std::unique_ptr<VuSecureString> secureStringObjWithSalt(std::string_view salt, std::string_view password);
};

}  // namespace noxa
