/*
 * Picks the editor for each value type and checks and converts what is typed into the editors. The
 * number editor keeps its text as decimal whichever base the field shows. The binary editor's hex
 * pairs turn back into Windows-1252 data text. YelmRegEditNumValueScenario runs acceptCandidate on
 * each change, formattedString to redraw the field, and resultText when editing ends.
 * setValueRepresentation changes only what formattedString shows, because decimalString and
 * hexString convert between the two bases on the way in and out.
 */
#include "viewer/admin/YelmRegEditValuesScenario.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "noxautils/strings/TextEncoding.h"

namespace viewer {

namespace {

// Reads the whole text as an unsigned 64-bit decimal. It answers none when the text is empty, when
// anything follows the digits ("42x"), when it carries a sign, or when it overflows, as
// 18446744073709551616 does.
std::optional<uint64_t> decimalNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An empty text passes, which is how an emptied field gets past the character check.
bool allOf(std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

constexpr std::string_view kDecimalDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

}  // namespace

// Only the two number editors set a maximum; the others leave it at 0.
std::optional<RegEditEditorKind> YelmRegEditValuesScenario::editorFor(uint64_t type) {
    switch (type) {
        case REG_SZ: return RegEditEditorKind{RegEditEditorKind::PlainString, "String", 0};
        case REG_MULTI_SZ: return RegEditEditorKind{RegEditEditorKind::MultiString, "Multi String", 0};
        case REG_EXPAND_SZ: return RegEditEditorKind{RegEditEditorKind::PlainString, "Exp String", 0};
        case REG_DWORD:
            return RegEditEditorKind{RegEditEditorKind::Integer, "DWORD (32-bit number)",
                                     std::numeric_limits<uint32_t>::max()};
        case REG_BINARY: return RegEditEditorKind{RegEditEditorKind::Binary, "Binary", 0};
        case REG_QWORD:
            return RegEditEditorKind{RegEditEditorKind::Integer, "QWORD (64-bit number)",
                                     std::numeric_limits<uint64_t>::max()};
        default: return std::nullopt;
    }
}

// The digit check runs first, so a sign, a space or a letter outside the base is refused before
// any number is read. A hex candidate goes through decimalString, which refuses more than 16
// digits, and the decimal result is then bounded by the maximum. With a DWORD maximum, hex
// "FFFFFFFF" is kept as "4294967295", while "100000000" reads 4294967296 and is refused. A decimal
// candidate is kept as typed, leading zeros included.
bool YelmRegEditNumValueScenario::acceptCandidate(std::string_view candidate) {
    if (!allOf(candidate, representation_ == Hexadecimal ? kHexDigits : kDecimalDigits)) return false;
    std::string decimal = candidate.empty() ? std::string("0") : std::string(candidate);
    if (representation_ == Hexadecimal) {
        const auto converted = decimalString(decimal);
        if (!converted) return false;
        decimal = *converted;
    }
    const auto number = decimalNumber(decimal);
    if (!number || *number > maximum_) return false;
    value_ = decimal;
    return true;
}

std::string YelmRegEditNumValueScenario::formattedString() const {
    return representation_ == Hexadecimal ? hexString(value_) : value_;
}

std::optional<uint64_t> YelmRegEditNumValueScenario::number() const {
    const auto number = decimalNumber(value_);
    if (!number || *number > maximum_) return std::nullopt;
    return number;
}

std::optional<std::string> YelmRegEditNumValueScenario::resultText(uint64_t type) const {
    const auto read = number();
    if (!read) return std::nullopt;
    // QWORDs are written unsigned whatever their size; DWORDs keep their
    // signed 32-bit reading, which is what the agent takes for them.
    if (type == REG_QWORD) return fmt::format("{}", *read);
    // The low 32 bits are read as signed: 4294967295 becomes "-1" and 2147483648 becomes
    // "-2147483648".
    return fmt::format("{}", static_cast<int32_t>(static_cast<uint32_t>(*read)));
}

// Sixteen hex digits always fit in 64 bits, so the conversion's error result need not be checked.
// "FF" gives "255", and sixteen Fs give "18446744073709551615".
std::optional<std::string> YelmRegEditNumValueScenario::decimalString(std::string_view hex) {
    if (hex.empty() || hex.size() > 16 || !allOf(hex, kHexDigits)) return std::nullopt;
    uint64_t value = 0;
    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    return fmt::format("{}", value);
}

// from_chars stops at the first non-digit and leaves value at 0 when no digit is read. "255" gives
// "FF", "12abc" gives "C" and "abc" gives "0".
std::string YelmRegEditNumValueScenario::hexString(std::string_view decimal) {
    uint64_t value = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    return fmt::format("{:X}", value);
}

std::optional<std::string> regEditBinaryDataFromHex(std::string_view hex) {
    noxa::Bytes bytes;
    // pending holds a byte's high digit until its low digit arrives; -1 means no digit is waiting.
    int pending = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // White space may stand between bytes but not inside one: "4 1" is refused, while "41
            // 42" gives the bytes 0x41 and 0x42.
            if (pending >= 0) return std::nullopt;
            continue;
        }
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return std::nullopt;
        if (pending < 0) {
            pending = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    // An odd count of digits leaves a high digit without its pair, so the whole text is refused.
    if (pending >= 0) return std::nullopt;
    return noxa::decodeText(bytes, noxa::TextEncoding::WindowsCP1252);
}

bool regEditNameEncodable(std::string_view text) {
    // Succeeds only when every character of the name has a Windows-1252 byte.
    return noxa::encodeText(text, noxa::TextEncoding::WindowsCP1252).has_value();
}

}  // namespace viewer
