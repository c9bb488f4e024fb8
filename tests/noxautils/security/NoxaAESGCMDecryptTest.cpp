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
const Bytes kKey = fromHex("feffe9928665731c6d6a8f9467308308 feffe9928665731c6d6a8f9467308308");
const Bytes kIV = fromHex("cafebabefacedbaddecaf888");
const Bytes kPlain = fromHex(
    "d9313225f88406e5a55909c5aff5269a 86a7a9531534f7da2e4c303d8a318a72"
    "1c3c0c95956809532fcf0e2449a6b525 b16aedf5aa0de657ba637b391aafd255");
const Bytes kCipher = fromHex(
    "522dc1f099567d07f47f37a32a84427d 643a8cdcbfe5c0c97598a2bd2555d1aa"
    "8cb08e48590dbb3da7b08b1056828838 c5f61e6393ba7a0abcc9f662898015ad");
const Bytes kTag = fromHex("b094dac5d93471bdec1a502270e3cc6c");

std::string failureOf(const Bytes& cipher, const Bytes& key, const Bytes& iv, const Bytes& tag) {
    LogCapture log;
    EXPECT_FALSE(NoxaAESGCMDecrypt::decryptData(cipher, key, iv, tag));
    const auto lines = log.lines();
    return lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
}

const std::string kPrefix = "NoxaAESGCMDecrypt::decryptData - ";

}  // namespace

TEST(NoxaAESGCMDecrypt, DecryptsThePublishedVector) {
    EXPECT_EQ(NoxaAESGCMDecrypt::decryptData(kCipher, kKey, kIV, kTag), kPlain);
}

TEST(NoxaAESGCMDecrypt, EachBadPartFailsAtItsOwnStep) {
    Bytes wrongTag = kTag;
    wrongTag[15] ^= 0x80;
    Bytes tampered = kCipher;
    tampered[3] ^= 0x01;
    struct Case {
        Bytes cipher, key, iv, tag;
        std::string failure;
    };
    const Case cases[] = {
        {kCipher, kKey, kIV, wrongTag, "Decryption verification failed."},
        {tampered, kKey, kIV, kTag, "Decryption verification failed."},
        {Bytes(kCipher.begin(), kCipher.end() - 1), kKey, kIV, kTag, "Decryption verification failed."},
        {kCipher, kKey, fromHex("cafebabefacedbaddecaf8"), kTag, "Decryption verification failed."},
        {kCipher, Bytes(kKey.begin(), kKey.begin() + 16), kIV, kTag, "Unable to initialize decryption."},
        {kCipher, Bytes(), kIV, kTag, "Unable to initialize decryption."},
        {kCipher, kKey, Bytes(), kTag, "Unable to set IV length."},
        {kCipher, kKey, kIV, Bytes(kTag.begin(), kTag.begin() + 8), "Unable to set tag."},
        {kCipher, kKey, kIV, Bytes(17, 0), "Unable to set tag."},
        {kCipher, kKey, kIV, Bytes(), "Unable to set tag."},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.cipher, c.key, c.iv, c.tag), kPrefix + c.failure);
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(NoxaAESGCMDecrypt, TruncatedMessagesNeverDecrypt) {
    for (size_t length = 0; length < kCipher.size(); ++length) {
        EXPECT_EQ(failureOf(Bytes(kCipher.begin(), kCipher.begin() + length), kKey, kIV, kTag),
                  kPrefix + "Decryption verification failed.")
            << length;
    }
}
