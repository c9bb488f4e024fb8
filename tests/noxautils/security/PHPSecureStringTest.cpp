/*
 * Tests PHPSecureString, whose DecryptString reads base64 text, dash- or equals-padded, of RC4
 * under its key. The plaintext is an 8-byte head, then an 8-character hex Adler-32 of the payload,
 * then the payload. The payload comes back only when the checksum matches and the payload is
 * UTF-8, and any other input, or a different key, yields the empty string. The class's adler32 is
 * checked against zlib's.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include <zlib.h>

#include "noxautils/security/PHPSecureString.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/strings/Base64.h"
#include "support/Hex.h"

using noxa::Base64Padding;
using noxa::Bytes;
using noxa::PHPSecureString;
using noxa::bytesOf;

namespace {

constexpr std::string_view kKey = "k3y-of-the-back-end/42";

// What the back end sends: base64 of RC4 over head, checksum text, payload.
std::string backEndText(std::string_view checksumField, std::string_view payload,
                        Base64Padding padding = Base64Padding::Dash) {
    // The eight head bytes are filler placed ahead of the checksum.
    const std::string plain = "12345678" + std::string(checksumField) + std::string(payload);
    return noxa::base64Encode(noxa::VuRC4::initWithKeyBuf(bytesOf(kKey))->encryptData(bytesOf(plain)), padding);
}

std::string checksumOf(std::string_view payload, const char* format = "%08x") {
    // The buffer holds eight hex digits and the terminator.
    char field[9];
    std::snprintf(field, sizeof field, format, PHPSecureString::adler32(bytesOf(payload)));
    return field;
}

}  // namespace

TEST(PHPSecureString, Adler32IsRfc1950s) {
    // Adler-32 starts with sums 1 and 0, so no bytes give 1.
    EXPECT_EQ(PHPSecureString::adler32({}), 1u);
    EXPECT_EQ(PHPSecureString::adler32(bytesOf("Wikipedia")), 0x11E60398u);
    // Long enough for both sums to wrap many times.
    Bytes data(100000);
    std::mt19937 random(3);
    for (auto& byte : data) byte = uint8_t(random());
    // zlib's adler32 seeded with 1 serves as the reference.
    EXPECT_EQ(PHPSecureString::adler32(data), ::adler32(1, data.data(), uInt(data.size())));
}

TEST(PHPSecureString, DecryptsThePayloadWhenItsChecksumMatches) {
    const PHPSecureString reader{std::string(kKey)};
    for (std::string_view payload : {"<p>s3cret</p>", "caf\u00E9", ""}) {
        EXPECT_EQ(reader.DecryptString(backEndText(checksumOf(payload), payload)), payload);
        // Upper-case hex digits and equals padding are accepted too.
        EXPECT_EQ(reader.DecryptString(backEndText(checksumOf(payload, "%08X"), payload, Base64Padding::Equals)),
                  payload);
    }
}

TEST(PHPSecureString, AnswersTheEmptyTextForAnythingThatDoesNotCheckOut) {
    const PHPSecureString reader{std::string(kKey)};
    const std::string payload = "<p>s3cret</p>";
    const std::string good = checksumOf(payload);
    std::string wrong = good;
    // Switching the last digit between '0' and '1' makes the checksum always differ from the right
    // one.
    wrong[7] = wrong[7] == '0' ? '1' : '0';

    // Each case must be refused: a wrong checksum, non-hex digits, a leading sign, text too short
    // for head and checksum, a non-UTF-8 payload, a string missing its first base64 character, and
    // empty input.
    const std::string cases[] = {
        backEndText(wrong, payload),
        backEndText("0000zz00", payload),
        backEndText("-" + good.substr(1), payload),
        backEndText(good.substr(0, 7), ""),          // 15 bytes: shorter than the head
        backEndText(checksumOf("\xFF"), "\xFF"),     // not UTF-8
        backEndText(good, payload).substr(1),        // not base64
        "",
    };
    for (const std::string& text : cases) EXPECT_EQ(reader.DecryptString(text), "") << text;

    // A key other than the encrypting one garbles the plaintext, so the result is empty.
    EXPECT_EQ(PHPSecureString("another key").DecryptString(backEndText(good, payload)), "");
    EXPECT_EQ(PHPSecureString("").DecryptString(backEndText(good, payload)), "");
    EXPECT_EQ(PHPSecureString("k\u00E9y").DecryptString(backEndText(good, payload)), "");
}
