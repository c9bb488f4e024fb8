/*
 * Enciphers and deciphers short texts with AES-128-CBC through OpenSSL, encoded as lowercase hex.
 * encryptString draws a fresh random key and IV on each call, appends the IV after the cipher text
 * and hands the key back separately. decryptString checks the lengths and hex strictly and splits
 * the IV off the end. It accepts the result only when the padding checks out and the bytes form
 * valid UTF-8.
 */
#include "console/uploader/NoxaVideoUploaderConfigEncryption.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "noxautils/strings/Hex.h"

namespace console {

namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kIvSize = 16;
constexpr size_t kLongKeySize = 28;

// Owns one cipher context for the length of one call.
struct EvpContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using EvpContext = std::unique_ptr<EVP_CIPHER_CTX, EvpContextFree>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whole pairs of hex digits only; anything else is refused.
std::optional<std::vector<uint8_t>> strictHex(std::string_view text) {
    // Example: "0a" gives the single byte 10, while "0" (odd length) or "0g" (not a digit) is
    // refused.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool validUtf8(const std::vector<uint8_t>& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = bytes[i];
        size_t extra = 0;
        if (lead < 0x80) extra = 0;
        else if ((lead & 0xE0) == 0xC0 && lead >= 0xC2) extra = 1;
        else if ((lead & 0xF0) == 0xE0) extra = 2;
        else if ((lead & 0xF8) == 0xF0 && lead <= 0xF4) extra = 3;
        else return false;
        // A sequence cut off by the end of the data is refused: C3 alone fails, while C3 A9 passes
        // as one two-byte character.
        if (i + extra >= bytes.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> NoxaVideoUploaderConfigEncryption::encryptString(std::string_view text, std::string& key) {
    uint8_t keyBytes[kKeySize];
    uint8_t iv[kIvSize];
    if (RAND_bytes(keyBytes, sizeof keyBytes) != 1 || RAND_bytes(iv, sizeof iv) != 1) return std::nullopt;
    EvpContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, iv) != 1) {
        return std::nullopt;
    }
    // CBC padding adds 1 to 16 bytes, so the text size plus 32 always has room. Example: a 5-byte
    // text gives 16 cipher bytes plus 16 IV bytes, 64 hex characters in all.
    std::vector<uint8_t> out(text.size() + kKeySize + kIvSize);
    int written = 0;
    int last = 0;
    if (EVP_EncryptUpdate(context.get(), out.data(), &written, reinterpret_cast<const uint8_t*>(text.data()),
                          static_cast<int>(text.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(written + last));
    out.insert(out.end(), iv, iv + kIvSize);
    // key is written only once everything has succeeded, so a failed call leaves the caller's
    // string untouched.
    key = noxa::lowercaseHexString(noxa::ByteView(keyBytes, kKeySize));
    return noxa::lowercaseHexString(out);
}

std::optional<std::string> NoxaVideoUploaderConfigEncryption::decryptString(std::string_view cipherHex,
                                                                            std::string_view keyHex) {
    // Lengths are checked before any hex is decoded, which bounds the work done on oversized
    // input.
    if (cipherHex.size() > kMaxCipherHexLength || keyHex.size() > kLongKeySize * 2) return std::nullopt;
    auto key = strictHex(keyHex);
    if (!key) return std::nullopt;
    // A 28-byte key carries 12 bytes before the key proper.
    if (key->size() == kLongKeySize) key->erase(key->begin(), key->begin() + (kLongKeySize - kKeySize));
    if (key->size() != kKeySize) return std::nullopt;
    const auto sealed = strictHex(cipherHex);
    // There must be at least the IV plus one whole block, and the cipher part must be a multiple
    // of the 16-byte block, as CBC output always is.
    if (!sealed || sealed->size() < kIvSize + 16 || (sealed->size() - kIvSize) % 16 != 0) return std::nullopt;
    const size_t dataSize = sealed->size() - kIvSize;
    const uint8_t* iv = sealed->data() + dataSize;

    EvpContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key->data(), iv) != 1) {
        return std::nullopt;
    }
    // The extra block gives EVP_DecryptUpdate the room it may need beyond the input size.
    std::vector<uint8_t> plain(dataSize + 16);
    int written = 0;
    int last = 0;
    if (EVP_DecryptUpdate(context.get(), plain.data(), &written, sealed->data(), static_cast<int>(dataSize)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last) != 1) {
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(written + last));
    if (!validUtf8(plain)) return std::nullopt;
    return std::string(plain.begin(), plain.end());
}

}  // namespace console
