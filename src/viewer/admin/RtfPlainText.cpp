#include "viewer/admin/RtfPlainText.h"

#include <array>
#include <cstdint>
#include <vector>

#include "noxautils/strings/TextEncoding.h"

namespace viewer {

namespace {

// Destinations whose text is not part of the document's body.
constexpr std::array<std::string_view, 14> kSkippedDestinations = {
    "fonttbl", "colortbl", "stylesheet", "info",   "pict",     "header",   "footer",
    "object",  "listtable", "listoverridetable", "generator", "themedata", "datastore", "filetbl"};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for any non-hex character, which callers treat as a malformed escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Codes reaching here never exceed 0xFFFF, so three bytes suffice: 0xE9 becomes C3 A9, and 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        // Surrogates and the like have no character of their own here.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

void appendCodePage(std::string& out, uint8_t byte) {
    const noxa::Bytes one{byte};
    // If the byte cannot be decoded, nothing is appended.
    out += noxa::decodeText(one, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
}

struct Group {
    bool skipped = false;
    // Characters to skip after a Unicode escape.
    int unicodeSkip = 1;
};

}  // namespace

std::optional<std::string> rtfPlainText(std::string_view rtf) {
    const size_t start = rtf.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || rtf.substr(start, 5) != "{\\rtf") return std::nullopt;
    std::string out;
    std::vector<Group> groups;
    Group current;
    // Fallback characters still to skip after a Unicode escape.
    int pendingSkip = 0;
    const auto emit = [&](auto&& append) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!current.skipped) append();
    };
    size_t i = start;
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            if (groups.size() == kRtfMaxDepth) return std::nullopt;
            groups.push_back(current);
            pendingSkip = 0;
            ++i;
            continue;
        }
        if (c == '}') {
            // A closing brace with no open group ends the document; anything after it is ignored.
            if (groups.empty()) break;
            current = groups.back();
            groups.pop_back();
            pendingSkip = 0;
            ++i;
            continue;
        }
        // Raw line breaks in RTF are not text; only `\par` and its kin, or an escaped line break,
        // give a line feed.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            emit([&] { out.push_back(c); });
            ++i;
            continue;
        }
        // A control word or symbol.
        ++i;
        if (i >= rtf.size()) break;
        const char next = rtf[i];
        if (!isLetter(next)) {
            ++i;
            if (next == '\'') {
                const int high = i < rtf.size() ? hexValue(rtf[i]) : -1;
                const int low = i + 1 < rtf.size() ? hexValue(rtf[i + 1]) : -1;
                // An escape with invalid hex digits outputs nothing and leaves those characters to
                // be read as ordinary text.
                if (high >= 0 && low >= 0) {
                    i += 2;
                    emit([&] { appendCodePage(out, static_cast<uint8_t>(high * 16 + low)); });
                }
            } else if (next == '*') {
                // `\*` marks the rest of the current group as skipped, since its destination may
                // be unknown.
                current.skipped = true;
            } else if (next == '\\' || next == '{' || next == '}') {
                emit([&] { out.push_back(next); });
            } else if (next == '~') {
                emit([&] { out.push_back(' '); });
            } else if (next == '\n' || next == '\r') {
                emit([&] { out.push_back('\n'); });
            }
            continue;
        }
        const size_t wordStart = i;
        while (i < rtf.size() && isLetter(rtf[i])) ++i;
        const std::string_view word = rtf.substr(wordStart, i - wordStart);
        bool negative = false;
        if (i < rtf.size() && rtf[i] == '-') {
            negative = true;
            ++i;
        }
        bool hasNumber = false;
        int64_t number = 0;
        while (i < rtf.size() && isDigit(rtf[i])) {
            // Digits beyond the cap still get consumed but no longer grow the number, which keeps
            // it far from overflow.
            if (number < 100000000) number = number * 10 + (rtf[i] - '0');
            hasNumber = true;
            ++i;
        }
        if (negative) number = -number;
        if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiter belongs to the word

        if (word == "par" || word == "line" || word == "sect" || word == "page") {
            emit([&] { out.push_back('\n'); });
        } else if (word == "tab") {
            emit([&] { out.push_back('\t'); });
        } else if (word == "uc" && hasNumber) {
            current.unicodeSkip = static_cast<int>(number < 0 ? 0 : (number > 16 ? 16 : number));
        } else if (word == "u" && hasNumber) {
            // Negative values stand for the upper half of 16 bits.
            const uint32_t code = static_cast<uint32_t>(number < 0 ? number + 65536 : number) & 0xFFFF;
            pendingSkip = 0;
            emit([&] { appendUtf8(out, code); });
            pendingSkip = current.unicodeSkip;
        } else {
            // Any other control word is dropped; a destination name marks its group skipped,
            // wherever it appears in that group.
            for (const auto& skipped : kSkippedDestinations) {
                if (word == skipped) current.skipped = true;
            }
        }
    }
    // Groups still open at the end of the input do not make the result none.
    return out;
}

}  // namespace viewer
