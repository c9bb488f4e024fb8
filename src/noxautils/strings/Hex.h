#pragma once

#include <string>
#include <string_view>

#include "noxautils/Bytes.h"

namespace noxa {

// Two digits a byte, high half first, from a 16-digit table.
std::string hexStringWithHexChars(ByteView bytes, std::string_view digits);
std::string uppercaseHexString(ByteView bytes);
std::string lowercaseHexString(ByteView bytes);

// length / 2 bytes (an odd last character is ignored); each pair is read as
// strtol reads base 16 (leading blanks and a sign allowed, reading stops at
// the first other character, nothing read is 0), keeping the low 8 bits.
Bytes dataWithHexString(std::string_view text);

}  // namespace noxa
