/*
 * Converts bytes to hex text and back. Both case-specific writers pass their digit table to
 * hexStringWithHexChars, which writes the high nibble's digit first, and dataWithHexString reads
 * each character pair on its own through strtol.
 */
#include "noxautils/strings/Hex.h"

#include <cstdlib>

namespace noxa {

std::string hexStringWithHexChars(ByteView bytes, std::string_view digits) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

std::string uppercaseHexString(ByteView bytes) { return hexStringWithHexChars(bytes, "0123456789ABCDEF"); }

std::string lowercaseHexString(ByteView bytes) { return hexStringWithHexChars(bytes, "0123456789abcdef"); }

Bytes dataWithHexString(std::string_view text) {
    Bytes bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        // The pair is copied into a zero-terminated buffer because strtol needs a C string, and
        // this keeps it from reading past the two characters.
        bytes[i] = static_cast<uint8_t>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
    return bytes;
}

}  // namespace noxa
