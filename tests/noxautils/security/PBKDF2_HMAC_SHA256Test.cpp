/*
 * Checks PBKDF2_HMAC_SHA256, which fills an output span of the caller's length from a password, a
 * salt and an iteration count, returning 0 on success and -1 on refusal. It must match published
 * 64-byte outputs and build longer outputs from consecutive 32-byte HMAC blocks. On refusal it
 * must leave the output untouched.
 */
#include <gtest/gtest.h>

#include <array>

#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "support/Hex.h"

using noxa::PBKDF2_HMAC_SHA256;
using noxa::bytesOf;

// Published PBKDF2-HMAC-SHA256 values (RFC 7914, section 11).
TEST(PBKDF2_HMAC_SHA256, MatchesPublishedValues) {
    const struct {
        const char* password;
        const char* salt;
        uint32_t rounds;
        const char* expected;
    } cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const auto& c : cases) {
        noxa::Bytes key(64);
        // 64 bytes need two 32-byte blocks, and the second case runs 80000 iterations.
        ASSERT_EQ(PBKDF2_HMAC_SHA256(bytesOf(c.password), bytesOf(c.salt), c.rounds, key), 0);
        EXPECT_EQ(test::toHex(key), c.expected);
    }
}

TEST(PBKDF2_HMAC_SHA256, FillsFortyBytesFromTwoBlocks) {
    const auto password = bytesOf("secret");
    const noxa::Bytes salt = {1, 2, 3, 4};
    noxa::Bytes key(40);
    ASSERT_EQ(PBKDF2_HMAC_SHA256(password, salt, 1, key), 0);

    // With one iteration, block i is the HMAC of the salt followed by i in
    // four big-endian bytes.
    for (uint8_t block : {1, 2}) {
        noxa::Bytes message = salt;
        message.insert(message.end(), {0, 0, 0, block});
        std::array<uint8_t, 32> u;
        // In this HMAC call the message comes first and the key second.
        ASSERT_TRUE(noxa::HMac_Sh256::HMAC_SHA256(message, password, u));
        // Block 1 fills bytes 0 to 31, and block 2 gives only its first 8 bytes at offset 32,
        // making 40 in all.
        const size_t offset = (block - 1) * 32;
        const size_t length = block == 1 ? 32 : 8;
        EXPECT_TRUE(std::equal(u.begin(), u.begin() + length, key.begin() + offset)) << "block " << int(block);
    }
}

TEST(PBKDF2_HMAC_SHA256, RefusesWithoutRoundsSaltOrOutputAndWritesNothing) {
    const noxa::Bytes salt = {1, 2, 3, 4};
    noxa::Bytes key(32, 0xEE);
    // Zero rounds, an empty salt and an empty output each give -1, and the 0xEE fill shows nothing
    // was written.
    EXPECT_EQ(PBKDF2_HMAC_SHA256(bytesOf("pw"), salt, 0, key), -1);
    EXPECT_EQ(PBKDF2_HMAC_SHA256(bytesOf("pw"), {}, 1, key), -1);
    EXPECT_EQ(PBKDF2_HMAC_SHA256(bytesOf("pw"), salt, 1, std::span<uint8_t>()), -1);
    EXPECT_EQ(key, noxa::Bytes(32, 0xEE));
}
