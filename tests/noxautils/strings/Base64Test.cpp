/*
 * Checks base64Encode and base64Decode in three padding forms. Equals writes "=" and reads only
 * "=". Dash and HelloDash write "-" and read either pad. The tables pin exact output, list what
 * each form refuses, and run a round trip for every length from 0 to 39.
 */
#include <gtest/gtest.h>

#include <string>

#include "noxautils/strings/Base64.h"

using noxa::Base64Padding;
using noxa::base64Decode;
using noxa::base64Encode;
using noxa::Bytes;

namespace {

using noxa::bytesCopyOf;

// One input with its expected text under "=" padding and under "-" padding. HelloDash is expected
// to give the dash text.
struct EncodeCase {
    Bytes bytes;
    const char* equals;
    const char* dash;
};

}  // namespace

TEST(Base64, WritesEachPaddingForm) {
    const EncodeCase cases[] = {
        {{}, "", ""},
        {{0xFF}, "/w==", "/w--"},
        {{0xFF, 0xFE}, "//4=", "//4-"},
        {{0xFF, 0xFE, 0xFD}, "//79", "//79"},
        {bytesCopyOf("a"), "YQ==", "YQ--"},
        {bytesCopyOf("ab"), "YWI=", "YWI-"},
        {bytesCopyOf("abc"), "YWJj", "YWJj"},
        {bytesCopyOf("\xfb\xff"), "+/8=", "+/8-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes, Base64Padding::Equals), c.equals);
        EXPECT_EQ(base64Encode(c.bytes, Base64Padding::Dash), c.dash);
        EXPECT_EQ(base64Encode(c.bytes, Base64Padding::HelloDash), c.dash);
    }
}

TEST(Base64, HelloFieldsHaveTheirFixedLengths) {
    // 97 bytes are 32 groups plus 1 byte, so 33 quartets and 132 characters. 64 bytes are 21
    // groups plus 1, so 22 quartets and 88 characters.
    EXPECT_EQ(base64Encode(Bytes(97, 0x04), Base64Padding::HelloDash).size(), 132u);
    EXPECT_EQ(base64Encode(Bytes(64, 0x5A), Base64Padding::HelloDash).size(), 88u);
}

TEST(Base64, ReadsWhatEachFormAccepts) {
    struct Case {
        const char* text;
        Base64Padding padding;
        std::optional<Bytes> bytes;
    };
    const Bytes ff{0xFF};
    // Dash decoding takes "--", "==" and even a mixed "-="; Equals decoding rejects dashes.
    const Case cases[] = {
        {"", Base64Padding::Dash, Bytes{}},
        {"/w--", Base64Padding::Dash, ff},
        {"/w==", Base64Padding::Dash, ff},
        {"/w-=", Base64Padding::Dash, ff},
        {"//4-", Base64Padding::Dash, Bytes{0xFF, 0xFE}},
        {"YWI-", Base64Padding::Dash, bytesCopyOf("ab")},
        {"/w==", Base64Padding::Equals, ff},
        {"/w--", Base64Padding::Equals, std::nullopt},
        {"/w--", Base64Padding::HelloDash, ff},
        {"/w==", Base64Padding::HelloDash, ff},
        // Neither form lets "-" or "=" stand for data, nor three pads.
        {"A-==", Base64Padding::HelloDash, std::nullopt},
        {"A===", Base64Padding::Dash, std::nullopt},
        {"AB=C", Base64Padding::Dash, std::nullopt},
        {"-w==", Base64Padding::Dash, std::nullopt},
        {"YWJj-", Base64Padding::Dash, std::nullopt},
        // Nothing outside the alphabet, white space included, and whole
        // quartets only.
        {"YWJj\nYWJj", Base64Padding::Dash, std::nullopt},
        {"YW Jj", Base64Padding::Dash, std::nullopt},
        {"YWJ", Base64Padding::Dash, std::nullopt},
        {"YWJ_", Base64Padding::Equals, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Decode(c.text, c.padding), c.bytes) << c.text;
    }
}

TEST(Base64, EveryLengthSurvivesARoundTripInEveryForm) {
    Bytes bytes;
    for (int length = 0; length < 40; ++length) {
        for (auto padding : {Base64Padding::Equals, Base64Padding::Dash, Base64Padding::HelloDash}) {
            EXPECT_EQ(base64Decode(base64Encode(bytes, padding), padding), bytes) << length;
        }
        // Each byte is length * 37 + 11 truncated to 8 bits. The round trips therefore see varied
        // bytes at every length remainder modulo 3.
        bytes.push_back(static_cast<uint8_t>(length * 37 + 11));
    }
}
