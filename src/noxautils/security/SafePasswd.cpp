/*
 * Stores a text under a password as a fresh random salt followed by the base64 of an RC4
 * VuSecureString keyed from salt and password; decryptString splits the salt off by length and
 * rebuilds the same key. Each call makes its own VuSecureString, so the RC4 state starts freshly
 * keyed.
 */
#include "noxautils/security/SafePasswd.h"

#include <openssl/crypto.h>

#include "noxautils/security/Digest.h"
#include "noxautils/security/RandomText.h"

namespace noxa {

std::unique_ptr<VuSecureString> SafePasswd::secureStringObjWithSalt(std::string_view salt, std::string_view password) {
    std::string material;
    material.reserve(salt.size() + password.size());
    material.append(salt).append(password);
    auto key = md5(bytesOf(material));
    // The joined salt and password are wiped as soon as the digest is taken, whether or not MD5
    // succeeded.
    OPENSSL_cleanse(material.data(), material.size());
    if (!key) return nullptr;
    auto secure = std::make_unique<VuSecureString>(*key, VuSecureString::kCipherRC4);
    // MD5's 16 bytes fit RC4's 1..256 key range; the key is wiped once the cipher holds its own
    // state.
    OPENSSL_cleanse(key->data(), key->size());
    return secure;
}

std::optional<std::string> SafePasswd::encryptString(std::string_view text, std::string_view password,
                                                     size_t saltLength) {
    if (text.empty() || password.empty() || saltLength == 0) return std::nullopt;
    const std::string salt = randomStringWithSymbolsOfLen(saltLength);
    const auto secure = secureStringObjWithSalt(salt, password);
    if (!secure || !secure->SaveToString(text, 0)) return std::nullopt;
    return salt + secure->GetSecureTextBase64();
}

std::optional<std::string> SafePasswd::decryptString(std::string_view protectedText, std::string_view password,
                                                     size_t saltLength) {
    if (protectedText.empty() || password.empty() || saltLength == 0) return std::nullopt;
    if (protectedText.size() < saltLength) return std::string();
    const auto secure = secureStringObjWithSalt(protectedText.substr(0, saltLength), password);
    if (!secure || !secure->LoadFromBase64(protectedText.substr(saltLength))) return std::string();
    return secure->GetText();
}

}  // namespace noxa
