/*
 * Checks the digest helpers against known values: MD5 and SHA-256 written as upper-case hex,
 * HMAC-SHA256 in both its raw-bytes and hex-text forms, and an HmacSha256 object that signs a
 * message given in parts. The text and byte forms of MD5 treat embedded NUL bytes differently, and
 * the test fixes that difference.
 */
#include <gtest/gtest.h>

#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "support/Hex.h"

using noxa::bytesOf;
using test::fromHex;

TEST(Digest, WritesUpperCaseHexOfMd5AndSha256) {
    EXPECT_EQ(noxa::VuMD5::md5HexDigestString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // No bytes at all give the empty-input digest, which the text cases below reuse.
    EXPECT_EQ(noxa::VuMD5::md5HexDigestData({}), "D41D8CD98F00B204E9800998ECF8427E");
    // A text is digested up to its first NUL; the bytes form takes them all.
    using namespace std::string_view_literals;
    EXPECT_EQ(noxa::VuMD5::md5HexDigestString("abc\0def"sv), "900150983CD24FB0D6963F7D28E17F72");
    // A leading NUL makes the text empty, so its digest equals the empty-input digest.
    EXPECT_EQ(noxa::VuMD5::md5HexDigestString("\0abc"sv), "D41D8CD98F00B204E9800998ECF8427E");
    // The byte form reads past the NUL, so its result differs from the digest of "abc".
    EXPECT_NE(noxa::VuMD5::md5HexDigestData(bytesOf("abc\0def"sv)), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(noxa::sha256UpperHex(bytesOf("abc")),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

// RFC 4231 test cases 1, 2, 3, 4, 6 and 7; the last two use a 131-byte key,
// which is hashed before use.
TEST(HMac_Sh256, MatchesRfc4231) {
    const std::string longKeyLongData =
        "This is a test using a larger than block-size key and a larger than block-size data. "
        "The key needs to be hashed before being used by the HMAC algorithm.";
    // Each case holds a key, a message and the expected digest in lower-case hex.
    const struct {
        noxa::Bytes key;
        noxa::Bytes message;
        const char* expected;
    } cases[] = {
        {noxa::Bytes(20, 0x0B), fromHex("4869205468657265"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {fromHex("4a656665"), fromHex("7768617420646f2079612077616e7420666f72206e6f7468696e673f"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {noxa::Bytes(20, 0xAA), noxa::Bytes(50, 0xDD),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), noxa::Bytes(50, 0xCD),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {noxa::Bytes(131, 0xAA),
         noxa::bytesCopyOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {noxa::Bytes(131, 0xAA), noxa::bytesCopyOf(longKeyLongData),
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const auto& c : cases) {
        // The array form fills 32 raw bytes, the SHA-256 output size, and reports success.
        std::array<uint8_t, 32> raw{};
        ASSERT_TRUE(noxa::HMac_Sh256::HMAC_SHA256(c.message, c.key, raw));
        EXPECT_EQ(test::toHex(raw), c.expected);

        // The string form returns upper-case hex, so the expected text is upper-cased before
        // comparing.
        std::string upper = c.expected;
        for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(noxa::HMac_Sh256::HMAC_SHA256(c.message, c.key), upper);
    }
}

TEST(HmacSha256, SignsPartsAsOneMessageAndIsReusable) {
    // One keyed object serves all three calls below.
    noxa::HmacSha256 hmac(bytesOf("key"));
    std::array<uint8_t, 32> whole;
    std::array<uint8_t, 32> parts;
    ASSERT_TRUE(hmac.compute({bytesOf("header and payload")}, whole));
    // Parts are taken in order as one message, so three pieces give the same digest as the whole
    // text.
    ASSERT_TRUE(hmac.compute({bytesOf("header"), bytesOf(" and "), bytesOf("payload")}, parts));
    EXPECT_EQ(whole, parts);
    // Signing the whole text again after the parts call gives the first result, so no state from
    // an earlier call carries over.
    ASSERT_TRUE(hmac.compute({bytesOf("header and payload")}, parts));
    EXPECT_EQ(whole, parts);
}
