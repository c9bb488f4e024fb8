/*
 * Drives the static AES-GCM decryptData, which takes ciphertext, key, IV and tag and returns the
 * plaintext only when the tag verifies. The published vector must decrypt. Every other input must
 * fail, log exactly one line naming the step that refused it, and leave nothing on OpenSSL's error
 * queue. The step each case reaches shows the order of checks: the key at initialisation, then the
 * IV length, then the tag, and the tag comparison last.
 */
#include <gtest/gtest.h>

#include <string>

#include <openssl/err.h>

#include "noxautils/security/NoxaAESGCMDecrypt.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

using noxa::Bytes;
using noxa::NoxaAESGCMDecrypt;
using test::fromHex;

namespace {

// The GCM specification's test case 15 (McGrew and Viega): 256-bit key,
// 96-bit IV, no additional data.
const Bytes kGcmKey = fromHex("feffe9928665731c6d6a8f9467308308 feffe9928665731c6d6a8f9467308308");
// The IV is twelve bytes here, and the tag below is sixteen.
const Bytes kGcmIV = fromHex("cafebabefacedbaddecaf888");
const Bytes kGcmPlain = fromHex(
    "d9313225f88406e5a55909c5aff5269a 86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525 b16aedf5aa0de657ba637b391aafd255");
const Bytes kGcmCipher = fromHex(
    "522dc1f099567d07f47f37a32a84427d 643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838 c5f61e6393ba7a0abcc9f662898015ad");
const Bytes kGcmTag = fromHex("b094dac5d93471bdec1a502270e3cc6c");

// Captures the log around one failed call and returns its single line. When there is not exactly
// one line it returns the line count, so a mismatch shows which happened.
std::string failureOf(const Bytes& cipher, const Bytes& key, const Bytes& iv, const Bytes& tag) {
    LogCapture log;
    EXPECT_FALSE(NoxaAESGCMDecrypt::decryptData(cipher, key, iv, tag));
    const auto lines = log.lines();
    return lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
}

const std::string kGcmPrefix = "NoxaAESGCMDecrypt::decryptData - ";

}  // namespace

TEST(NoxaAESGCMDecrypt, DecryptsThePublishedVector) {
    EXPECT_EQ(NoxaAESGCMDecrypt::decryptData(kGcmCipher, kGcmKey, kGcmIV, kGcmTag), kGcmPlain);
}

TEST(NoxaAESGCMDecrypt, EachBadPartFailsAtItsOwnStep) {
    Bytes wrongTag = kGcmTag;
    wrongTag[15] ^= 0x80;
    Bytes tampered = kGcmCipher;
    tampered[3] ^= 0x01;
    struct Case {
        Bytes cipher, key, iv, tag;
        std::string failure;
    };
    // A wrong tag, altered or shortened ciphertext, and an 11-byte IV all pass setup and fail only
    // at verification. A 16-byte or empty key fails initialisation, an empty IV fails the length
    // step, and tags of 8, 17 and 0 bytes fail when the tag is set.
    const Case cases[] = {
        {kGcmCipher, kGcmKey, kGcmIV, wrongTag, "Decryption verification failed."},
        {tampered, kGcmKey, kGcmIV, kGcmTag, "Decryption verification failed."},
        {Bytes(kGcmCipher.begin(), kGcmCipher.end() - 1), kGcmKey, kGcmIV, kGcmTag, "Decryption verification failed."},
        {kGcmCipher, kGcmKey, fromHex("cafebabefacedbaddecaf8"), kGcmTag, "Decryption verification failed."},
        {kGcmCipher, Bytes(kGcmKey.begin(), kGcmKey.begin() + 16), kGcmIV, kGcmTag, "Unable to initialize decryption."},
        {kGcmCipher, Bytes(), kGcmIV, kGcmTag, "Unable to initialize decryption."},
        {kGcmCipher, kGcmKey, Bytes(), kGcmTag, "Unable to set IV length."},
        {kGcmCipher, kGcmKey, kGcmIV, Bytes(kGcmTag.begin(), kGcmTag.begin() + 8), "Unable to set tag."},
        {kGcmCipher, kGcmKey, kGcmIV, Bytes(17, 0), "Unable to set tag."},
        {kGcmCipher, kGcmKey, kGcmIV, Bytes(), "Unable to set tag."},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.cipher, c.key, c.iv, c.tag), kGcmPrefix + c.failure);
    // Every refused case must leave OpenSSL's error queue empty.
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(NoxaAESGCMDecrypt, TruncatedMessagesNeverDecrypt) {
    // Every proper prefix, down to the empty ciphertext, must fail at verification rather than at
    // an earlier step.
    for (size_t length = 0; length < kGcmCipher.size(); ++length) {
        EXPECT_EQ(failureOf(Bytes(kGcmCipher.begin(), kGcmCipher.begin() + length), kGcmKey, kGcmIV, kGcmTag),
                  kGcmPrefix + "Decryption verification failed.")
            << length;
    }
}
