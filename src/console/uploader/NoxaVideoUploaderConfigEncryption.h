#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// Enciphers one credential text of the uploader's configuration file under a
// fresh key: AES-128-CBC with PKCS#7 padding, the 16-byte initialisation
// vector appended to the enciphered bytes, everything as lower-case hex. The
// key is written beside the value, so this keeps credentials from being read
// at a glance, not from someone who holds the file.
class NoxaVideoUploaderConfigEncryption {
public:
    // Longest enciphered text accepted, in hex digits: far above any
    // credential, so a damaged file cannot make us allocate without bound.
    static constexpr size_t kMaxCipherHexLength = 64 * 1024;

    // The hex of the enciphered text and the hex of its new 16-byte key in
    // `key`; none (and `key` untouched) when the cipher library fails.
    static std::optional<std::string> encryptString(std::string_view text, std::string& key);
    // The plain text; none for a key that is neither 16 bytes nor 28 bytes
    // (whose last 16 are the key), a text that is not whole hex pairs or is
    // shorter than one block after the initialisation vector, bad padding,
    // or a result that is not UTF-8.
    static std::optional<std::string> decryptString(std::string_view cipherHex, std::string_view keyHex);
};

}  // namespace console
