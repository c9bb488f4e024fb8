/*
 * Decrypts base64 text with RC4 under the ASCII form of FKey. The plain text holds 8 leading
 * bytes, 8 hex characters of an Adler-32 checksum, and then the UTF-8 payload. The payload is
 * returned only when the checksum matches; otherwise the empty text comes back.
 */
#include "noxautils/security/PHPSecureString.h"

#include <charconv>

#include <openssl/crypto.h>

#include "noxautils/security/VuRC4.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"

namespace noxa {

namespace {

constexpr size_t kChecksumOffset = 8;
constexpr size_t kChecksumSize = 8;
constexpr size_t kPayloadOffset = kChecksumOffset + kChecksumSize;
constexpr uint32_t kAdlerModulus = 65521;

// The eight checksum characters as a number; nothing unless all are hex
// digits (an unsigned parse takes no sign).
std::optional<uint32_t> readChecksum(ByteView field) {
    const auto* begin = reinterpret_cast<const char*>(field.data());
    const auto* end = begin + field.size();
    uint32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, 16);
    // A parse that stops early fails: "00ab12zz" stops at 'z'.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

PHPSecureString::~PHPSecureString() { OPENSSL_cleanse(FKey.data(), FKey.size()); }

std::string PHPSecureString::DecryptString(std::string_view base64) const {
    const auto cipherText = base64Decode(base64, Base64Padding::Dash);
    auto key = encodeText(FKey, TextEncoding::ASCII);
    if (!cipherText || !key) return {};
    auto rc4 = VuRC4::initWithKeyBuf(*key);
    // The encoded key is wiped as soon as RC4 has taken it.
    OPENSSL_cleanse(key->data(), key->size());
    if (!rc4) return {};
    // RC4 only XORs a keystream into the data, so this same call deciphers.
    Bytes plain = rc4->encryptData(*cipherText);
    std::string payload;
    // Fewer than 16 bytes cannot hold the header and give the empty text.
    if (plain.size() >= kPayloadOffset) {
        const ByteView rest = ByteView(plain).subspan(kPayloadOffset);
        const auto checksum = readChecksum(ByteView(plain).subspan(kChecksumOffset, kChecksumSize));
        if (checksum && *checksum == adler32(rest)) payload = decodeText(rest, TextEncoding::UTF8).value_or("");
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return payload;
}

uint32_t PHPSecureString::adler32(ByteView data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        // Both sums stay below the modulus. For the single byte 0x61 (97), a = 98 and b = 98, so
        // the result is 0x00620062.
        a = (a + byte) % kAdlerModulus;
        b = (b + a) % kAdlerModulus;
    }
    return b << 16 | a;
}

}  // namespace noxa
