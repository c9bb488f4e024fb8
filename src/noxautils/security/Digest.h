#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// MD5 and SHA-256 as the published digests (RFC 1321, FIPS 180-4), supplied
// by OpenSSL. A digest that OpenSSL refuses (for instance MD5 under a FIPS
// provider) answers nothing, with a log line.
//
// Thread safety: stateless.
using Md5Digest = std::array<uint8_t, 16>;
using Sha256Digest = std::array<uint8_t, 32>;

std::optional<Md5Digest> md5(ByteView data);
std::optional<Sha256Digest> sha256(ByteView data);

// Upper-case hex of the SHA-256; the empty text when the digest fails.
std::string sha256UpperHex(ByteView data);

class VuMD5 {
public:
    // 32 upper-case hex digits of the MD5; the empty text when it fails.
    static std::string md5HexDigestData(ByteView data);
    // The same over the text up to its first NUL: the agent digests its
    // texts as C strings, so bytes after a NUL never count.
    static std::string md5HexDigestString(std::string_view text);
};

}  // namespace noxa
