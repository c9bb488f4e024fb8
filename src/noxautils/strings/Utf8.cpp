/*
 * Validates, decodes and encodes UTF-8. readSequence checks one sequence at a time, and decodeInto
 * walks the text with it, either stopping or skipping a byte when a sequence fails. decode and
 * decodeDroppingInvalid are the two modes of decodeInto. append and encode write the shortest form
 * of each code point.
 */
#include "noxautils/strings/Utf8.h"

namespace noxa::utf8 {

namespace {

// Length of a well-formed sequence at `at` and its code point, or 0.
size_t readSequence(std::string_view text, size_t at, char32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, min = 0x10000;
    } else {
        // Continuation bytes 0x80 to 0xBF, and leads of 0xF8 and above, match no branch and fail.
        return 0;
    }
    // A sequence cut off at the end of the text fails instead of reading past it.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it fails. Surrogates
    // and values above U+10FFFF fail as well.
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

// Decodes the text; on an ill-formed byte, stops with false when `drop` is
// false and skips the byte otherwise.
bool decodeInto(std::string_view text, bool drop, std::u32string& codePoints) {
    // Every code point takes at least one byte, so the text length is an upper bound on the count.
    codePoints.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const size_t length = readSequence(text, at, codePoint);
        if (length == 0) {
            if (!drop) return false;
            // Skipping a single byte lets decoding pick up again; any continuation bytes after a
            // bad lead are then rejected and skipped one by one.
            ++at;
            continue;
        }
        codePoints += codePoint;
        at += length;
    }
    return true;
}

}  // namespace

std::optional<std::u32string> decode(std::string_view text) {
    std::u32string codePoints;
    if (!decodeInto(text, false, codePoints)) return std::nullopt;
    return codePoints;
}

std::u32string decodeDroppingInvalid(std::string_view text) {
    std::u32string codePoints;
    decodeInto(text, true, codePoints);
    return codePoints;
}

void append(std::string& out, char32_t codePoint) {
    // The thresholds pick the shortest form, which matches the min checks readSequence applies.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string encode(std::u32string_view codePoints) {
    std::string out;
    out.reserve(codePoints.size());
    for (char32_t codePoint : codePoints) append(out, codePoint);
    return out;
}

}  // namespace noxa::utf8
