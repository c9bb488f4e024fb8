/*
 * Text helpers for form values, XML, booleans, e-mail checks, shell-like word splitting and CSV
 * fragments. The encoding-aware escaper builds on TextEncoding: filterSymbolsForEncoding drops
 * what the code page lacks, encodeText gives the bytes, and each byte is then kept or written as
 * %XX by appendPercentEscaped. The Unicode-aware checks decode with utf8::decodeDroppingInvalid,
 * so they ignore ill-formed bytes instead of refusing them.
 */
#include "noxautils/strings/TextUtils.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Unicode.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace {

// Always two upper-case digits: byte 0x0A gives "%0A".
void appendPercentEscaped(std::string& text, uint8_t byte) { text += fmt::format("%{:02X}", byte); }

bool isOneOf(char32_t codePoint, std::string_view characters) {
    // The below-0x80 test stops the char cast from making a false match; U+0126, for example,
    // would otherwise truncate to '&'.
    return codePoint < 0x80 && characters.find(static_cast<char>(codePoint)) != std::string_view::npos;
}

bool isAsciiAlphanumeric(uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

}  // namespace

bool hasContent(std::string_view text) {
    const auto codePoints = utf8::decodeDroppingInvalid(text);
    // Empty text, or text made only of invalid bytes, gives no code points; all_of is then true,
    // so the result is false.
    return !std::all_of(codePoints.begin(), codePoints.end(), unicode::isBlank);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position without moving forward, so it does nothing.
    if (from.empty()) return;
    // The next search starts after the inserted text, so a `to` that contains `from` (such as "a"
    // to "aa") is not scanned again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::optional<std::string> base64DecodedStringUsingEncoding(std::string_view base64, TextEncoding encoding) {
    // Dash also accepts "=" padding; a base64 failure and a text-decoding failure both give
    // nullopt.
    const auto bytes = base64Decode(base64, Base64Padding::Dash);
    if (!bytes) return std::nullopt;
    return decodeText(*bytes, encoding);
}

bool boolValue(std::string_view text) {
    size_t at = text.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos) return false;
    // Example: " -007" skips the blank, the sign and two zeros and reaches '7', so it is true;
    // "000" runs out and is false.
    if (text[at] == '+' || text[at] == '-') ++at;
    while (at < text.size() && text[at] == '0') ++at;
    if (at >= text.size()) return false;
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool isValidEmail(std::string_view text) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The uint8_t cast turns bytes of 0x80 and above into large code points, which isOneOf
    // rejects, so non-ASCII never passes.
    const auto isLocal = [&](char c) { return isLetter(c) || isDigit(c) || isOneOf(static_cast<uint8_t>(c), "._%+-"); };
    const auto isDomain = [&](char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '-'; };

    // Neither part may hold "@", so the pattern has exactly one; the top
    // level holds no ".", so it follows the last one.
    const size_t at = text.find('@');
    // An empty local part fails here; an empty top level fails the size test below.
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view local = text.substr(0, at);
    const std::string_view domain = text.substr(at + 1);
    const size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view host = domain.substr(0, dot);
    const std::string_view top = domain.substr(dot + 1);
    return std::all_of(local.begin(), local.end(), isLocal) && std::all_of(host.begin(), host.end(), isDomain) &&
           top.size() >= 2 && top.size() <= 64 && std::all_of(top.begin(), top.end(), isLetter);
}

std::optional<Bytes> convertToUnsignedCharBuffer(std::string_view text) {
    if (!hasContent(text)) {
        log::info("TextUtils::convertToUnsignedCharBuffer - String is empty...");
        return std::nullopt;
    }
    // Any non-ASCII text makes encodeText fail, and value_or then leaves only the terminating
    // zero.
    Bytes buffer = encodeText(text, TextEncoding::ASCII).value_or(Bytes());
    buffer.push_back(0);
    return buffer;
}

std::string xmlSimpleEscape(std::string_view text) {
    std::string escaped(text);
    // "&" must come first; done later, it would also rewrite the "&" of the entities already
    // written.
    replaceAll(escaped, "&", "&amp;");
    replaceAll(escaped, "\"", "&quot;");
    replaceAll(escaped, "'", "&#x27;");
    replaceAll(escaped, ">", "&gt;");
    replaceAll(escaped, "<", "&lt;");
    return escaped;
}

std::string xmlSimpleUnescape(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 8> kEntities = {{
        {"&amp;", '&'},
        {"&quot;", '"'},
        {"&#x27;", '\''},
        {"&#x39;", '\''},
        {"&#x92;", '\''},
        {"&#x96;", '\''},
        {"&gt;", '>'},
        {"&lt;", '<'},
    }};
    // One scan from the left: what an entity produced is never read again,
    // so "&amp;lt;" stays the text "&lt;" that was escaped.
    std::string unescaped;
    unescaped.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '&') {
            const auto entity = std::find_if(kEntities.begin(), kEntities.end(), [&](const auto& candidate) {
                // substr stops at the end of the text, so an entity cut off at the end compares
                // unequal and its "&" is copied as it is.
                return text.substr(at, candidate.first.size()) == candidate.first;
            });
            if (entity != kEntities.end()) {
                unescaped += entity->second;
                at += entity->first.size();
                continue;
            }
        }
        unescaped += text[at++];
    }
    return unescaped;
}

std::string stringByAddingPercentEncodingForRFC3986(std::string_view text) {
    std::string encoded;
    for (char32_t codePoint : utf8::decodeDroppingInvalid(text)) {
        // Letters and digits of any script stay as UTF-8: "é" is kept, a space becomes "%20" and
        // "€" becomes "%E2%82%AC".
        if (unicode::isAlphanumeric(codePoint) || isOneOf(codePoint, "-._~")) {
            utf8::append(encoded, codePoint);
            continue;
        }
        std::string character;
        utf8::append(character, codePoint);
        // Each byte of the character's UTF-8 form gets its own %XX.
        for (char byte : character) appendPercentEscaped(encoded, static_cast<uint8_t>(byte));
    }
    return encoded;
}

std::optional<std::string> stringByEscapingForEncoding(std::string_view text, TextEncoding encoding, bool formField) {
    // Characters the code page cannot hold are dropped instead of failing the value.
    const auto filtered = filterSymbolsForEncoding(text, encoding);
    if (!filtered) return std::nullopt;
    // Only a UTF-8 text that is not valid UTF-8 fails here.
    const auto bytes = encodeText(*filtered, encoding);
    if (!bytes) return std::nullopt;
    std::string escaped;
    for (uint8_t byte : *bytes) {
        const bool delimiter = byte == '&' || byte == '=' || byte == '+';
        // Bytes of 0x80 and above are always escaped. Example in Windows-1252 with formField:
        // "a+é" gives the bytes 61 2B E9 and then "a%2B%E9"; without formField the "+" stays.
        if (isAsciiAlphanumeric(byte) || (isOneOf(byte, "!$&'()*+,-./:;=?@_~") && !(formField && delimiter))) {
            escaped += static_cast<char>(byte);
        } else {
            appendPercentEscaped(escaped, byte);
        }
    }
    return escaped;
}

// The cast keeps the two's-complement bits: -1 gives "0xffffffff".
std::string intToHexString(int32_t value) { return fmt::format("0x{:08x}", static_cast<uint32_t>(value)); }

std::vector<std::string> splitCommandLineArguments(std::string_view text) {
    // Blanks split words; single quotes keep everything literally; double
    // quotes keep everything but a backslash before $ ` " \ or a line
    // feed; outside quotes a backslash keeps the next character. A
    // backslash before a line feed joins the lines. Nothing is expanded.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // clear() after the move, because a moved-from string is not guaranteed to be empty.
            word.clear();
            inWord = false;
            continue;
        }
        // A quote also starts a word, so `""` on its own yields one empty word.
        inWord = true;
        if (c == '\\') {
            // A backslash as the last character gives an empty list.
            if (++i == text.size()) return {};
            if (text[i] != '\n') word += text[i];
        } else if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return {};
            word.append(text.substr(i + 1, close - i - 1));
            // Jumps to the closing quote, and the loop's ++i then steps past it.
            i = close;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size()) return {};
                if (text[i] == '"') break;
                // Any other backslash inside double quotes is kept: "a\b" in double quotes gives
                // a\b.
                if (text[i] == '\\' && i + 1 < text.size() && isOneOf(static_cast<uint8_t>(text[i + 1]), "$`\"\\\n")) {
                    // A backslash followed by a line feed adds nothing.
                    if (text[++i] != '\n') word += text[i];
                } else {
                    word += text[i];
                }
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

void safeAppendCSVString(std::string& text, std::string_view value) {
    if (!hasContent(value)) return;
    // The trailing ", " is left to the caller: the values "a" and "b" give "a, b, ".
    text += value;
    text += ", ";
}

void appendNewline(std::string& text) { text += '\n'; }

std::vector<std::string> componentsSeparatedBy(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Example: "a,b," with ',' gives "a" and "b" here, and the part after the loop adds the final
    // empty part.
    for (size_t found = text.find(separator); found != std::string_view::npos; found = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, found - start));
        start = found + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

}  // namespace noxa
