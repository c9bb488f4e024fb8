/*
 * Tests SafePasswd, whose encryptString returns a salt of printable characters other than '@'
 * followed by a base64 RC4 VuSecureString keyed with the MD5 of salt and password. decryptString
 * splits off the salt by the same length and reverses the steps. A wrong password or damaged text
 * gives an empty string. Empty text, an empty password or a zero salt length gives no value at
 * all.
 */
#include <gtest/gtest.h>

#include <string>

#include "noxautils/security/Digest.h"
#include "noxautils/security/SafePasswd.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "support/Hex.h"

using noxa::SafePasswd;
using noxa::VuSecureString;

TEST(SafePasswd, SaltThenBase64OfAnRC4SecureStringKeyedWithMd5OfSaltAndPassword) {
    const auto stored = SafePasswd::encryptString("tech@example.com", "Pq7Rw2Vm");
    ASSERT_TRUE(stored);
    // The default salt length is four characters.
    const std::string salt = stored->substr(0, 4);
    for (char c : salt) EXPECT_TRUE(c >= 0x21 && c <= 0x7E && c != '@') << c;

    // An independent reader: MD5 of salt and password keys cipher 0.
    VuSecureString reader(*noxa::md5(noxa::bytesOf(salt + "Pq7Rw2Vm")), VuSecureString::kCipherRC4);
    ASSERT_TRUE(reader.LoadFromBase64(stored->substr(4)));
    EXPECT_EQ(reader.GetText(), "tech@example.com");
    // 16 characters and the terminator: 8 + 34 bytes, base64 "--"-padded.
    EXPECT_EQ(noxa::base64Decode(stored->substr(4), noxa::Base64Padding::Dash)->size(), 42u);

    EXPECT_EQ(SafePasswd::decryptString(*stored, "Pq7Rw2Vm"), "tech@example.com");
    EXPECT_NE(SafePasswd::encryptString("tech@example.com", "Pq7Rw2Vm"), stored);  // a fresh salt each time
}

TEST(SafePasswd, OtherSaltLengthsAndNonAsciiTextsAndPasswords) {
    const auto stored = SafePasswd::encryptString("P\u00E4ss \u20AC", "kl\u00FCck", 9);
    ASSERT_TRUE(stored);
    EXPECT_EQ(SafePasswd::decryptString(*stored, "kl\u00FCck", 9), "P\u00E4ss \u20AC");
    // Decrypting with the default salt length splits the nine-character salt at the wrong place
    // and yields the empty text.
    EXPECT_EQ(SafePasswd::decryptString(*stored, "kl\u00FCck"), "");
}

TEST(SafePasswd, WrongPasswordGivesTheEmptyTextAndMissingArgumentsNothing) {
    const auto stored = SafePasswd::encryptString("secret", "right");
    ASSERT_TRUE(stored);
    EXPECT_EQ(SafePasswd::decryptString(*stored, "wrong"), "");
    // These are failures to decrypt, reported as an empty string.
    EXPECT_EQ(SafePasswd::decryptString("abc", "right"), "");  // shorter than its salt
    EXPECT_EQ(SafePasswd::decryptString("abcd", "right"), "");
    EXPECT_EQ(SafePasswd::decryptString(stored->substr(0, 4) + "%%%%", "right"), "");

    // Missing arguments are reported as no value rather than as an empty string.
    EXPECT_EQ(SafePasswd::decryptString(*stored, ""), std::nullopt);
    EXPECT_EQ(SafePasswd::decryptString("", "right"), std::nullopt);
    EXPECT_EQ(SafePasswd::decryptString(*stored, "right", 0), std::nullopt);
    EXPECT_EQ(SafePasswd::encryptString("", "right"), std::nullopt);
    EXPECT_EQ(SafePasswd::encryptString("secret", ""), std::nullopt);
    EXPECT_EQ(SafePasswd::encryptString("secret", "right", 0), std::nullopt);
}
