#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace noxa {

// MD5 of the UTF-8 bytes up to the first zero byte, 32 upper-case hex
// digits; nullopt for a text that is not valid UTF-8.
std::optional<std::string> md5HexDigest(std::string_view text);
// SHA-256 of the Windows-1252 bytes, 64 lower-case hex digits; a text that
// Windows-1252 cannot hold is hashed as no bytes.
std::string SHA256HexDigest(std::string_view text);

}  // namespace noxa
