/*
 * Converts UTF-8 text to and from the wire encodings. UTF-8 is only validated and UTF-16LE is
 * coded by hand here. Every single-byte encoding goes through a CodePage, which is a 256-entry
 * byte-to-code-point table with a reverse map. The ASCII, Latin-1 and Windows-1252 pages are built
 * in code, and the others are probed byte by byte through iconv and cached on first use.
 * encodeText, decodeText and filterSymbolsForEncoding all get their page from codePage.
 */
#include "noxautils/strings/TextEncoding.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Utf8.h"

namespace noxa {

namespace {

// Lies above U+10FFFF, so no real code point can collide with it, and finish() leaves it out of
// the reverse map.
constexpr char32_t kUnassigned = 0xFFFFFFFF;

// The upper half of Windows-1252 from 0x80 to 0x9F, as the WHATWG index has
// it: the five bytes the code page leaves unassigned map to the C1 control
// of the same number, so no byte is lost on its way through a text.
constexpr std::array<char32_t, 32> kWindows1252C1 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// A single-byte code page: the character of every byte (or kUnassigned) and
// the way back.
struct CodePage {
    std::array<char32_t, 256> toUnicode{};
    // Built by finish() from toUnicode, so it must only be read after finish() has run.
    std::unordered_map<char32_t, uint8_t> fromUnicode;

    // emplace never replaces an entry, so when two bytes share a code point, encoding uses the
    // lower byte.
    void finish() {
        for (size_t byte = 0; byte < toUnicode.size(); ++byte) {
            if (toUnicode[byte] != kUnassigned) fromUnicode.emplace(toUnicode[byte], static_cast<uint8_t>(byte));
        }
    }
};

CodePage makeAscii() {
    CodePage page;
    // Bytes 0x80 and above stay unassigned, so decoding refuses them and encoding refuses every
    // code point above U+007F.
    page.toUnicode.fill(kUnassigned);
    for (char32_t byte = 0; byte < 0x80; ++byte) page.toUnicode[byte] = byte;
    page.finish();
    return page;
}

CodePage makeLatin1() {
    CodePage page;
    // Byte n is code point n, so all 256 bytes are assigned and decoding never fails.
    for (char32_t byte = 0; byte < 0x100; ++byte) page.toUnicode[byte] = byte;
    page.finish();
    return page;
}

CodePage makeWindows1252() {
    CodePage page;
    for (char32_t byte = 0; byte < 0x100; ++byte) page.toUnicode[byte] = byte;
    // Overwrites only 0x80 to 0x9F; everything else keeps the Latin-1 identity mapping.
    for (size_t i = 0; i < kWindows1252C1.size(); ++i) page.toUnicode[0x80 + i] = kWindows1252C1[i];
    page.finish();
    return page;
}

// The other code pages come from the C library's converter, one byte at a
// time; nullopt when it does not know the code page.
std::optional<CodePage> makeFromIconv(const char* name) {
    // UTF-32LE output makes each character exactly four little-endian bytes, which are put back
    // together below.
    const iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    CodePage page;
    for (size_t byte = 0; byte < page.toUnicode.size(); ++byte) {
        char in = static_cast<char>(byte);
        std::array<unsigned char, 4> out{};
        char* inPointer = &in;
        auto* outPointer = reinterpret_cast<char*>(out.data());
        size_t inLeft = 1;
        size_t outLeft = out.size();
        // Resets the converter's shift state before each byte, so a failed byte cannot affect the
        // next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // A byte counts only when it was consumed and produced exactly four bytes, that is, one
        // character; no output, or more than one character, makes it unassigned.
        const bool converted = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1) &&
                               inLeft == 0 && outLeft == 0;
        // Assembles the four little-endian bytes; for example, output bytes 20 AC 00 00 give
        // U+AC20.
        page.toUnicode[byte] = converted ? (char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 |
                                            char32_t{out[3]} << 24)
                                         : kUnassigned;
    }
    iconv_close(converter);
    page.finish();
    return page;
}

// The list of code pages taken from iconv; filterSymbolsForEncoding also uses a null here to
// refuse an encoding.
const char* iconvName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::ISOLatin2: return "ISO-8859-2";
        case TextEncoding::WindowsCP1250: return "CP1250";
        case TextEncoding::WindowsCP1251: return "CP1251";
        case TextEncoding::WindowsCP1253: return "CP1253";
        case TextEncoding::WindowsCP1254: return "CP1254";
        default: return nullptr;
    }
}

// The code page of a single-byte encoding, built once; nullptr for UTF-8,
// for an unknown number and for a code page the C library lacks.
const CodePage* codePage(TextEncoding encoding) {
    // Function-local statics are built once on the first call, and C++ makes that first
    // initialisation thread-safe.
    static const CodePage ascii = makeAscii();
    static const CodePage latin1 = makeLatin1();
    static const CodePage windows1252 = makeWindows1252();
    switch (encoding) {
        case TextEncoding::ASCII: return &ascii;
        case TextEncoding::ISOLatin1: return &latin1;
        case TextEncoding::WindowsCP1252: return &windows1252;
        default: break;
    }
    const char* name = iconvName(encoding);
    if (name == nullptr) return nullptr;
    // The mutex guards the cache map, which any thread may add to.
    static std::mutex mutex;
    static std::map<TextEncoding, std::optional<CodePage>> others;
    const std::lock_guard lock(mutex);
    auto found = others.find(encoding);
    // A code page iconv lacks is cached as nullopt too, so iconv is asked only once per encoding.
    if (found == others.end()) found = others.emplace(encoding, makeFromIconv(name)).first;
    // The returned pointer stays valid because map nodes never move and entries are never erased.
    return found->second ? &*found->second : nullptr;
}

// Expects the code points utf8::decode gives, so none is a surrogate or above U+10FFFF. Example:
// U+1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00, written low byte
// first.
Bytes encodeUtf16LE(std::u32string_view codePoints) {
    Bytes bytes;
    bytes.reserve(codePoints.size() * 2);
    const auto unit = [&](char32_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    };
    for (char32_t codePoint : codePoints) {
        if (codePoint < 0x10000) {
            unit(codePoint);
        } else {
            unit(0xD800 + ((codePoint - 0x10000) >> 10));
            unit(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    return bytes;
}

std::optional<std::string> decodeUtf16LE(ByteView bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string text;
    text.reserve(bytes.size());
    const auto unit = [&](size_t i) { return char32_t{bytes[2 * i]} | char32_t{bytes[2 * i + 1]} << 8; };
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t codePoint = unit(i);
        // A low surrogate is only valid right after a high one, and that case is consumed below.
        if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) return std::nullopt;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
            // A high surrogate at the end, or one followed by a non-low unit, fails the whole
            // input.
            if (i + 1 == units || unit(i + 1) < 0xDC00 || unit(i + 1) > 0xDFFF) return std::nullopt;
            // Inverse of the encoder: 0xD83D and 0xDE00 give 0x3D << 10 plus 0x200 plus 0x10000,
            // which is U+1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        }
        utf8::append(text, codePoint);
    }
    return text;
}

}  // namespace

std::optional<Bytes> encodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::UTF8) {
        // The text is only validated; the original bytes are returned unchanged.
        if (!utf8::decode(text)) return std::nullopt;
        return Bytes(text.begin(), text.end());
    }
    if (encoding == TextEncoding::UTF16LittleEndian) {
        const auto codePoints = utf8::decode(text);
        if (!codePoints) return std::nullopt;
        return encodeUtf16LE(*codePoints);
    }
    // Every other encoding is single-byte and needs a code page; an unknown number, or one iconv
    // lacks, fails here.
    const CodePage* page = codePage(encoding);
    if (page == nullptr) return std::nullopt;
    const auto codePoints = utf8::decode(text);
    if (!codePoints) return std::nullopt;
    Bytes bytes;
    bytes.reserve(codePoints->size());
    for (char32_t codePoint : *codePoints) {
        const auto found = page->fromUnicode.find(codePoint);
        // A single unmappable character fails the whole text instead of being dropped.
        if (found == page->fromUnicode.end()) return std::nullopt;
        bytes.push_back(found->second);
    }
    return bytes;
}

std::optional<std::string> decodeText(ByteView bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::UTF8) {
        std::string text(bytes.begin(), bytes.end());
        if (!utf8::decode(text)) return std::nullopt;
        return text;
    }
    if (encoding == TextEncoding::UTF16LittleEndian) return decodeUtf16LE(bytes);
    const CodePage* page = codePage(encoding);
    if (page == nullptr) return std::nullopt;
    std::string text;
    text.reserve(bytes.size());
    size_t at = 0;
    while (at < bytes.size()) {
        // Bytes that stand for themselves (ASCII in every page here) are
        // copied a run at a time; the rest go through the page one by one.
        const size_t runStart = at;
        while (at < bytes.size() && bytes[at] < 0x80 && page->toUnicode[bytes[at]] == bytes[at]) ++at;
        // Copies the run straight from the input, since for these bytes the UTF-8 form is the byte
        // itself.
        text.append(reinterpret_cast<const char*>(bytes.data()) + runStart, at - runStart);
        if (at == bytes.size()) break;
        // A byte of 0x80 or above, or a low byte the page maps elsewhere, is looked up one at a
        // time.
        const char32_t codePoint = page->toUnicode[bytes[at++]];
        if (codePoint == kUnassigned) return std::nullopt;
        utf8::append(text, codePoint);
    }
    return text;
}

std::optional<std::string> filterSymbolsForEncoding(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::UTF8) return std::string(text);
    // ASCII and UTF-16 are refused here even though encodeText handles them; only Latin-1,
    // Windows-1252 and the iconv pages pass.
    if (encoding != TextEncoding::ISOLatin1 && encoding != TextEncoding::WindowsCP1252 && iconvName(encoding) == nullptr) {
        log::error("TextEncoding::filterSymbolsForEncoding - Encoding '{}' isn't supported",
                   static_cast<unsigned long>(encoding));
        return std::nullopt;
    }
    const CodePage* page = codePage(encoding);
    // Reached when iconv does not know a code page that iconvName names.
    if (page == nullptr) {
        log::error("TextEncoding::filterSymbolsForEncoding - Error that should never appear.");
        return std::nullopt;
    }
    // Ill-formed bytes are dropped first, and then every code point missing from the page's
    // reverse map is dropped.
    const std::u32string codePoints = utf8::decodeDroppingInvalid(text);
    std::string filtered;
    filtered.reserve(text.size());
    for (char32_t codePoint : codePoints) {
        if (page->fromUnicode.contains(codePoint)) utf8::append(filtered, codePoint);
    }
    return filtered;
}

}  // namespace noxa
