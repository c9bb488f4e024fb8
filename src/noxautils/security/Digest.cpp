/*
 * Computes MD5 and SHA-256 with OpenSSL's one-shot EVP_Digest through one template per output
 * length. The hex helpers turn any failure into the empty text.
 */
#include "noxautils/security/Digest.h"

#include "noxautils/log/Log.h"
#include "noxautils/security/OpenSsl.h"
#include "noxautils/strings/Hex.h"

namespace noxa {

namespace {

template <size_t N>
std::optional<std::array<uint8_t, N>> digest(const EVP_MD* method, ByteView data, const char* name) {
    std::array<uint8_t, N> out;
    // A null method, when OpenSSL does not offer the algorithm, fails the same way as a refused
    // digest. N must match the method's output size, because EVP_Digest writes that many bytes.
    if (method == nullptr || EVP_Digest(data.data(), data.size(), out.data(), nullptr, method, nullptr) != 1) {
        log::error("noxa::digest - {} failed: {}", name, openssl::takeError());
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<Md5Digest> md5(ByteView data) { return digest<16>(openssl::md5Method(), data, "MD5"); }

std::optional<Sha256Digest> sha256(ByteView data) { return digest<32>(openssl::sha256Method(), data, "SHA-256"); }

std::string sha256UpperHex(ByteView data) {
    const auto digest = sha256(data);
    return digest ? uppercaseHexString(*digest) : std::string();
}

std::string VuMD5::md5HexDigestData(ByteView data) {
    const auto digest = md5(data);
    return digest ? uppercaseHexString(*digest) : std::string();
}

std::string VuMD5::md5HexDigestString(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is kept; "ab\0cd" is digested as "ab".
    text = text.substr(0, text.find('\0'));
    return md5HexDigestData(ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace noxa
