/*
 * Table-driven checks for the string, hex and Util helpers. Each case pairs an input with its
 * exact output. The tables record edge behaviour, such as which characters count as blank, which
 * stay unescaped, and how malformed input is treated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "noxautils/strings/Base64.h"
#include "noxautils/strings/Hex.h"
#include "noxautils/strings/TextUtils.h"
#include "noxautils/strings/Util.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"

using namespace noxa;

TEST(TextUtils, HasContent) {
    // Spaces, tabs and Unicode spaces such as the no-break and ideographic spaces count as blank.
    // A newline or carriage return counts as content.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {" \t \t", false}, {"\u00A0\u3000\u2009", false}, {"\n", true},
        {" x ", true}, {"\r", true}, {"\t\u2003a", true},
    };
    for (const auto& [text, content] : cases) EXPECT_EQ(hasContent(text), content) << text;
}

TEST(TextUtils, Base64TextsDecodeInTheGivenEncoding) {
    // "YWI-" decodes with dash padding to "ab". "6Q==" is the single byte 0xE9, which is é in
    // Windows-1252.
    EXPECT_EQ(base64DecodedStringUsingEncoding("YWI-", TextEncoding::WindowsCP1252), "ab");
    EXPECT_EQ(base64DecodedStringUsingEncoding("6Q==", TextEncoding::WindowsCP1252), "\u00E9");
    EXPECT_EQ(base64DecodedStringUsingEncoding("6Q--", TextEncoding::UTF8), std::nullopt);  // 0xE9 is no UTF-8
    EXPECT_EQ(base64DecodedStringUsingEncoding("not base64", TextEncoding::UTF8), std::nullopt);
}

TEST(TextUtils, EmailPattern) {
    // The last domain part must be letters only, 2 to 64 of them. Non-ASCII local parts and a
    // trailing newline are refused.
    const std::pair<const char*, bool> cases[] = {
        {"jane.doe+tag@example.co.uk", true}, {"a_b%c-d@sub-domain.example.com", true},
        {"x@y.zz", true},                     {"jane doe@example.com", false},
        {"jane@example.c", false},            {"jane@example", false},
        {"@example.com", false},              {"jane@.com", false},
        {"jane@@example.com", false},         {"jane@example.c0m", false},
        {"j\u00E9@example.com", false},       {"", false},
        {"jane@example.com\n", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(isValidEmail(text), valid) << text;
    EXPECT_TRUE(isValidEmail("a@b." + std::string(64, 'x')));
    EXPECT_FALSE(isValidEmail("a@b." + std::string(65, 'x')));
}

TEST(TextUtils, UnsignedCharBufferHoldsAsciiAndAZero) {
    LogCapture log;
    EXPECT_EQ(convertToUnsignedCharBuffer("ab"), (Bytes{'a', 'b', 0}));
    // Text with a non-ASCII character gives only the terminator byte. Blank text gives nullopt and
    // a log line.
    EXPECT_EQ(convertToUnsignedCharBuffer("a\u00E9"), Bytes{0});
    EXPECT_EQ(convertToUnsignedCharBuffer(" \t"), std::nullopt);
    EXPECT_TRUE(log.contains("String is empty..."));
}

TEST(TextUtils, XmlEscapingAndItsOrder) {
    // "&" is escaped before the other characters, so the entities it produces are not escaped
    // again, and an existing entity is escaped as plain text.
    EXPECT_EQ(xmlSimpleEscape("a&b\"c'd>e<f"), "a&amp;b&quot;c&#x27;d&gt;e&lt;f");
    EXPECT_EQ(xmlSimpleEscape("&lt;"), "&amp;lt;");
    EXPECT_EQ(xmlSimpleEscape(""), "");
    EXPECT_EQ(xmlSimpleUnescape(xmlSimpleEscape("x < y & 'z'")), "x < y & 'z'");
}

TEST(TextUtils, XmlUnescapingReadsEachEntityOnce) {
    struct Case {
        const char* escaped;
        const char* text;
    };
    // Besides "&#x27;", the entities "&#x39;", "&#x92;" and "&#x96;" also decode to an apostrophe.
    const std::vector<Case> cases = {
        {"a&amp;b&quot;c&#x27;d&#x39;e&#x92;f&#x96;g&gt;h&lt;i", "a&b\"c'd'e'f'g>h<i"},
        // What "&amp;" gives is text, not the start of another entity.
        {"&amp;lt;", "&lt;"},
        {"&amp;gt;&amp;quot;&amp;#x27;", "&gt;&quot;&#x27;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;&amp;", "&&"},
        {"&lt;&amp;&gt;", "<&>"},
        // Unknown or cut entities stay as they are.
        {"&nbsp; & &am &lt", "&nbsp; & &am &lt"},
        {"&&lt;", "&<"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xmlSimpleUnescape(c.escaped), c.text) << c.escaped;
    // The exact inverse of the escaping, for text that looks escaped too.
    for (const char* text : {"&lt;", "a &amp; b", "<&quot;>", "&#x27;'"}) {
        EXPECT_EQ(xmlSimpleUnescape(xmlSimpleEscape(text)), text) << text;
    }
}

TEST(TextUtils, PercentEncodings) {
    // Unreserved ASCII stays as it is and reserved ASCII is escaped. é, Ж and U+0663 are left raw,
    // while € becomes its three UTF-8 bytes.
    EXPECT_EQ(stringByAddingPercentEncodingForRFC3986("a-b._~c d/e?f=g&h+\u00E9\u0416\u0663"),
              "a-b._~c%20d%2Fe%3Ff%3Dg%26h%2B\u00E9\u0416\u0663");
    EXPECT_EQ(stringByAddingPercentEncodingForRFC3986("\u20AC!"), "%E2%82%AC%21");

    struct Case {
        const char* text;
        TextEncoding encoding;
        const char* escaped;
    };
    // Text is first put into the given encoding. Characters it cannot hold vanish (Ж in
    // Windows-1252, € in Latin-1), and every non-ASCII byte is escaped.
    const Case cases[] = {
        {"a b#c&d=e+f", TextEncoding::WindowsCP1252, "a%20b%23c&d=e+f"},
        {"!$'()*,-./:;?@_~", TextEncoding::WindowsCP1252, "!$'()*,-./:;?@_~"},
        {"%\"<>[]\\^`{}|\x7F\n", TextEncoding::WindowsCP1252, "%25%22%3C%3E%5B%5D%5C%5E%60%7B%7D%7C%7F%0A"},
        {"\u00E9\u20AC\u0416", TextEncoding::WindowsCP1252, "%E9%80"},
        {"\u00E9\u20AC", TextEncoding::ISOLatin1, "%E9"},
        {"\u00E9", TextEncoding::UTF8, "%C3%A9"},
    };
    for (const auto& c : cases) EXPECT_EQ(stringByEscapingForEncoding(c.text, c.encoding), c.escaped) << c.text;
    EXPECT_EQ(stringByEscapingForEncoding("x", TextEncoding::ASCII), std::nullopt);
    // A form field cannot end itself or add another.
    EXPECT_EQ(stringByEscapingForEncoding("a b#c&d=e+f", TextEncoding::WindowsCP1252, true), "a%20b%23c%26d%3De%2Bf");
}

TEST(TextUtils, IntegersAsHex) {
    EXPECT_EQ(intToHexString(1), "0x00000001");
    // Negative values print as their 32-bit two's complement.
    EXPECT_EQ(intToHexString(-1), "0xffffffff");
    EXPECT_EQ(intToHexString(0x7ABCDEF0), "0x7abcdef0");
}

TEST(TextUtils, CommandLinesSplitWithoutRunningOrExpandingAnything) {
    // A command substitution would create this file.
    const auto witness = platform::Paths::home() / "ran";
    const std::string touch = "touch " + witness.string();
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // Quotes and backslashes group and escape words as in a shell. $, backticks, ~ and globs stay
    // literal, and operators do not split words. An unterminated quote or a trailing backslash
    // gives no words at all.
    const Case cases[] = {
        {"-s 123  -bu\tjohn", {"-s", "123", "-bu", "john"}},
        {"a 'b c' \"d e\" f\\ g", {"a", "b c", "d e", "f g"}},
        {"x$(" + touch + ")y", {"x$(touch", witness.string() + ")y"}},
        {"\"$(" + touch + ")\"", {"$(" + touch + ")"}},
        {"`" + touch + "` $HOME ~ * ${PATH}", {"`touch", witness.string() + "`", "$HOME", "~", "*", "${PATH}"}},
        {"'$(" + touch + ")'", {"$(" + touch + ")"}},
        {"\"a\\\"b\\\\c\\$d\\`e\\x\"", {"a\"b\\c$d`e\\x"}},
        {"'it''s' \"\" ''", {"its", "", ""}},
        {"a\\\nb c\n d", {"ab", "c", "d"}},
        {"a;b|c&d<e>(f)", {"a;b|c&d<e>(f)"}},
        {"  ", {}},
        {"'unterminated", {}},
        {"\"unterminated", {}},
        {"trailing\\", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitCommandLineArguments(c.text), c.words) << c.text;
    EXPECT_FALSE(std::filesystem::exists(witness));
}

TEST(TextUtils, CsvAndNewlines) {
    std::string text;
    // The exact result, with the comma inside "b,c" left unquoted, fixes how separators and blank
    // values combine.
    safeAppendCSVString(text, "a");
    safeAppendCSVString(text, " ");
    safeAppendCSVString(text, "b,c");
    appendNewline(text);
    EXPECT_EQ(text, "a, b,c, \n");
}

TEST(Hex, WritesAndReads) {
    const Bytes bytes{0x00, 0x0A, 0xFF, 0x7B};
    EXPECT_EQ(uppercaseHexString(bytes), "000AFF7B");
    EXPECT_EQ(lowercaseHexString(bytes), "000aff7b");
    // The 16 given characters serve as the digits 0..15, so 0x1F maps to index 1 ("y") and index
    // 15 ("k").
    EXPECT_EQ(hexStringWithHexChars(Bytes{0x1F}, "zyxwvutsrqponmlk"), "yk");
    EXPECT_EQ(lowercaseHexString(Bytes{}), "");

    // Parsing does not fail on bad input. An odd trailing digit is dropped, and characters that
    // are not hex digits still yield a byte.
    const std::pair<const char*, Bytes> cases[] = {
        {"0aFf", {0x0A, 0xFF}}, {"0aF", {0x0A}}, {"", {}},          {"zz", {0x00}}, {"a", {}},
        {" f", {0x0F}},         {"-1", {0xFF}},  {"1z", {0x01}},   {"0x", {0x00}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(dataWithHexString(text), expected) << text;
}

TEST(Util, NamesUrlsNumbersAndRates) {
    EXPECT_TRUE(Util::FileNameIsValid("report 2024.txt"));
    EXPECT_FALSE(Util::FileNameIsValid(""));
    // The brackets are part of the string, so "[" and "]" are checked as forbidden too.
    for (char forbidden : std::string("[\\/:*?\"<>|]")) {
        EXPECT_FALSE(Util::FileNameIsValid(std::string("a") + forbidden + "b")) << forbidden;
    }

    // Only the lower-case http and https schemes pass.
    EXPECT_TRUE(Util::URL_is_valid("https://example.com"));
    EXPECT_TRUE(Util::URL_is_valid("http://x"));
    EXPECT_FALSE(Util::URL_is_valid("HTTPS://example.com"));
    EXPECT_FALSE(Util::URL_is_valid("ftp://example.com"));

    // The empty string and non-ASCII digits count as numeric, but a sign or a decimal point does
    // not.
    EXPECT_TRUE(Util::isNumeric(""));
    EXPECT_TRUE(Util::isNumeric("0123\u0663"));
    EXPECT_FALSE(Util::isNumeric("12a"));
    EXPECT_FALSE(Util::isNumeric("-1"));
    EXPECT_FALSE(Util::isNumeric("1.5"));

    // Below 10 the rate stays in B/s. Up to 10^9 it is divided by 1024 (10 gives 0.01 kB/s), and
    // from 10^9 by 1024^3 (10^9 gives 0.93 gB/s), with two decimals. From 10^12 the text is empty.
    const std::pair<int64_t, const char*> rates[] = {
        {0, "0 B/s"},
        {9, "9 B/s"},
        {10, "0.01 kB/s"},
        {5'000'000, "4882.81 kB/s"},
        {999'999'999, "976562.50 kB/s"},
        {1'000'000'000, "0.93 gB/s"},
        {999'999'999'999, "931.32 gB/s"},
        {1'000'000'000'000, ""},
    };
    for (const auto& [rate, text] : rates) EXPECT_EQ(Util::convertBytesToHumanReadable(rate), text) << rate;
}

TEST(TextUtils, ComponentsSeparatedByKeepEmptyParts) {
    // Each separator splits, so n separators give n + 1 parts, empty ones included. The empty
    // string gives one empty part.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"401 AUTH_REQ_CHLNG 9f3a", {"401", "AUTH_REQ_CHLNG", "9f3a"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
        {" ", {"", ""}},
        {"", {""}},
    };
    for (const auto& [text, parts] : cases) EXPECT_EQ(noxa::componentsSeparatedBy(text, ' '), parts) << text;
}
