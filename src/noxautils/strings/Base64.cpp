#include "noxautils/strings/Base64.h"

#include <array>

namespace noxa {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int8_t kNotInAlphabet = -1;

constexpr std::array<int8_t, 256> makeDecodeTable() {
    std::array<int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kDecodeTable = makeDecodeTable();

// How many of the last characters may carry "-" in place of "=".
size_t dashPlaces(Base64Padding padding) {
    switch (padding) {
        case Base64Padding::Equals: return 0;
        case Base64Padding::Dash: return 2;
        case Base64Padding::HelloDash: return 3;
    }
    return 0;
}

}  // namespace

std::string base64Encode(ByteView bytes, Base64Padding padding) {
    const char pad = padding == Base64Padding::Equals ? '=' : '-';
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : pad;
        text += pad;
    }
    return text;
}

std::optional<Bytes> base64Decode(std::string_view text, Base64Padding padding) {
    if (text.size() % 4 != 0) return std::nullopt;
    const size_t places = dashPlaces(padding);

    // Counts the padding at the end: "=" (or "-" where the form allows it)
    // stands in at most the last two places, and nowhere else. A text that
    // passed the length test is empty or has four characters or more, so the
    // Dash form's "longer than two" rule holds by itself.
    auto isPad = [&](size_t index) {
        const char c = text[index];
        return c == '=' || (c == '-' && index + places >= text.size());
    };
    size_t padCount = 0;
    while (padCount < 2 && padCount < text.size() && isPad(text.size() - 1 - padCount)) ++padCount;

    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    const size_t dataLength = text.size() - padCount;
    uint32_t group = 0;
    int bits = 0;
    for (size_t i = 0; i < dataLength; ++i) {
        const int8_t value = kDecodeTable[static_cast<uint8_t>(text[i])];
        if (value == kNotInAlphabet) return std::nullopt;
        group = (group << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(group >> bits));
        }
    }
    // A quartet with two padding characters must still hold one byte.
    if (padCount > 0 && dataLength % 4 < 2) return std::nullopt;
    return bytes;
}

}  // namespace noxa
