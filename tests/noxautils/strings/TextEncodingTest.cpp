/*
 * Checks encodeText and decodeText between UTF-8 strings and byte encodings, and
 * filterSymbolsForEncoding. Windows-1252 and Latin-1 must map all 256 byte values both ways, while
 * the other code pages come from the C library. Characters an encoding cannot hold, and malformed
 * input, give nullopt rather than a lossy result.
 */
#include <gtest/gtest.h>

#include "noxautils/strings/TextEncoding.h"
#include "support/LogCapture.h"

using noxa::Bytes;
using noxa::decodeText;
using noxa::encodeText;
using noxa::filterSymbolsForEncoding;
using noxa::TextEncoding;

TEST(TextEncoding, EveryByteSurvivesARoundTripThroughWindows1252AndLatin1) {
    Bytes all;
    // Every value 0..255 is included, so both single-byte encodings must map every byte both ways.
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<uint8_t>(byte));
    for (auto encoding : {TextEncoding::WindowsCP1252, TextEncoding::ISOLatin1}) {
        const auto text = decodeText(all, encoding);
        ASSERT_TRUE(text);
        EXPECT_EQ(encodeText(*text, encoding), all);
    }
}

TEST(TextEncoding, Windows1252UpperHalfFollowsTheWebIndex) {
    struct Case {
        uint8_t byte;
        const char* text;
    };
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no Windows-1252 character and decode to the
    // matching C1 control. Those controls encode back to the same byte.
    const Case cases[] = {
        {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8A, "\u0160"}, {0x8D, "\u008D"}, {0x8F, "\u008F"},
        {0x90, "\u0090"}, {0x92, "\u2019"}, {0x9D, "\u009D"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"},
        {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeText(Bytes{c.byte}, TextEncoding::WindowsCP1252), c.text) << int(c.byte);
        EXPECT_EQ(encodeText(c.text, TextEncoding::WindowsCP1252), Bytes{c.byte}) << int(c.byte);
    }
    // Latin-1 reads the same bytes as C1 controls, and has no euro sign.
    EXPECT_EQ(decodeText(Bytes{0x80}, TextEncoding::ISOLatin1), "\u0080");
    EXPECT_EQ(encodeText("\u20AC", TextEncoding::ISOLatin1), std::nullopt);
    // U+0080 has no Windows-1252 byte, because 0x80 there is the euro sign.
    EXPECT_EQ(encodeText("\u0080", TextEncoding::WindowsCP1252), std::nullopt);
}

TEST(TextEncoding, RefusesWhatAnEncodingCannotHold) {
    EXPECT_EQ(encodeText("abc\u0416", TextEncoding::WindowsCP1252), std::nullopt);
    EXPECT_EQ(encodeText("caf\u00E9", TextEncoding::ASCII), std::nullopt);
    // A stray 0xFF is invalid UTF-8, so encoding fails even though "a" and "b" would fit.
    EXPECT_EQ(encodeText("a\xFF" "b", TextEncoding::WindowsCP1252), std::nullopt);
    EXPECT_EQ(encodeText("a\xED\xA0\x80", TextEncoding::UTF8), std::nullopt);  // a surrogate
    EXPECT_EQ(encodeText("\xC0\xAF", TextEncoding::UTF8), std::nullopt);       // overlong "/"
    EXPECT_EQ(decodeText(Bytes{'a', 0xC3}, TextEncoding::UTF8), std::nullopt);
    EXPECT_EQ(decodeText(Bytes{'a', 0x80}, TextEncoding::ASCII), std::nullopt);
    // A value outside the enumeration is refused.
    EXPECT_EQ(encodeText("x", static_cast<TextEncoding>(99)), std::nullopt);
}

TEST(TextEncoding, OtherCodePagesComeFromTheCLibrary) {
    const auto cyrillic = encodeText("\u0416x", TextEncoding::WindowsCP1251);
    EXPECT_EQ(cyrillic, (Bytes{0xC6, 'x'}));
    EXPECT_EQ(decodeText(Bytes{0xC6, 'x'}, TextEncoding::WindowsCP1251), "\u0416x");
    EXPECT_EQ(encodeText("\u0151", TextEncoding::ISOLatin2), Bytes{0xF5});
    // CP1253 leaves 0xAA unassigned.
    EXPECT_EQ(decodeText(Bytes{0xAA}, TextEncoding::WindowsCP1253), std::nullopt);
}

TEST(TextEncoding, FilterDropsWhatTheCodePageCannotHold) {
    struct Case {
        const char* text;
        TextEncoding encoding;
        const char* filtered;
    };
    // Characters that cannot be held are removed with no replacement, so the spaces around them
    // stay. Invalid UTF-8 bytes are dropped as well, except under UTF-8, which returns its input
    // unchanged.
    const Case cases[] = {
        {"Stra\u00DFe \u0416ar \u20AC5", TextEncoding::WindowsCP1252, "Stra\u00DFe ar \u20AC5"},
        {"Stra\u00DFe \u0416ar \u20AC5", TextEncoding::ISOLatin1, "Stra\u00DFe ar 5"},
        {"\u0151 \u20AC \u0416", TextEncoding::ISOLatin2, "\u0151  "},
        {"\u0151 \u20AC \u0416", TextEncoding::WindowsCP1250, "\u0151 \u20AC "},
        {"\u0416 \u20AC \u00E9", TextEncoding::WindowsCP1251, "\u0416 \u20AC "},
        {"\u03A9 \u0416", TextEncoding::WindowsCP1253, "\u03A9 "},
        {"\u011F \u0416", TextEncoding::WindowsCP1254, "\u011F "},
        {"a\xFF" "b\u0416", TextEncoding::WindowsCP1252, "ab"},
        {"\u0416 \xFF", TextEncoding::UTF8, "\u0416 \xFF"},
        {"", TextEncoding::WindowsCP1252, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterSymbolsForEncoding(c.text, c.encoding), c.filtered) << c.text;
    }
}

TEST(TextEncoding, FilterRefusesAnUnsupportedEncodingWithItsNumber) {
    LogCapture log;
    // ASCII has no filter, and the log line names the encoding by its numeric value, 1.
    EXPECT_EQ(filterSymbolsForEncoding("abc", TextEncoding::ASCII), std::nullopt);
    EXPECT_TRUE(log.contains("Encoding '1' isn't supported"));
}
