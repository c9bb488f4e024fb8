/*
 * Formats MD5 and SHA-256 digests of texts as hex strings, each function preparing the bytes its
 * own way before hashing.
 */
#include "noxautils/security/TextDigests.h"

#include "noxautils/Bytes.h"
#include "noxautils/security/Digest.h"
#include "noxautils/strings/Hex.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

std::optional<std::string> md5HexDigest(std::string_view text) {
    if (!utf8::decode(text)) return std::nullopt;
    // find gives npos when there is no zero byte, and substr then keeps the whole text; ab\0cd
    // hashes as ab.
    const std::string_view untilZero = text.substr(0, text.find('\0'));
    const auto digest = md5(bytesOf(untilZero));
    if (!digest) return std::nullopt;
    return uppercaseHexString(*digest);
}

std::string SHA256HexDigest(std::string_view text) {
    const Bytes bytes = encodeText(text, TextEncoding::WindowsCP1252).value_or(Bytes());
    const auto digest = sha256(bytes);
    return digest ? lowercaseHexString(*digest) : std::string();
}

}  // namespace noxa
