/*
 * Exercises VuSecureString's protected buffers in the RC4 layout and both AES layouts. Reference
 * buffers are built independently with VuRC4, VuCRC32, the HMAC helper and OpenSSL, so the byte
 * layout itself is checked, not only the round trip. protect saves a text under the shared key and
 * returns the buffer. load reads it back with a fresh object and also requires that a refused
 * buffer leaves GetText empty. Later tests tamper with, cut, extend and randomise buffers and
 * match the exact log lines each failure writes, so any change to those messages must be repeated
 * here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/Digest.h"
#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/security/VuRC4.h"
#include "noxautils/security/VuSecureString.h"
#include "support/Hex.h"
#include "support/LogCapture.h"

using noxa::Bytes;
using noxa::ByteView;
using noxa::VuSecureString;
using noxa::bytesOf;

namespace {

// A 16-byte key shared by every helper. The RC4 keystream and the AES key (its SHA-256) both come
// from it, so buffers built here load only under this key.
const Bytes kKey = noxa::bytesCopyOf("0123456789ABCDEF");

// answerMode is passed straight to SaveToString; the answer-mode test shows that a nonzero mode
// drops the terminator.
Bytes protect(int cipher, std::string_view text, int answerMode) {
    VuSecureString secure(kKey, cipher);
    EXPECT_TRUE(secure.SaveToString(text, answerMode));
    const ByteView buffer = secure.GetSecureText();
    return Bytes(buffer.begin(), buffer.end());
}

// What a fresh object with the same key reads; the text, or nothing.
std::optional<std::string> load(int cipher, ByteView buffer) {
    // The check sits inside the helper so that every caller also verifies that a refused buffer
    // clears the text.
    VuSecureString secure(kKey, cipher);
    if (!secure.LoadFromBuffer(buffer)) {
        EXPECT_EQ(secure.GetText(), "");
        return std::nullopt;
    }
    return secure.GetText();
}

// Each call keys a new VuRC4, so enciphering and deciphering both start from the first keystream
// byte, and applying it twice gives back the input.
Bytes rc4(ByteView bytes) { return noxa::VuRC4::initWithKeyBuf(kKey)->encryptData(bytes); }

// An RC4-layout buffer made by hand: count, checksum, units.
Bytes rc4Buffer(uint32_t count, ByteView units) {
    // Layout: count at offset 0, checksum at 4, UTF-16 units from 8. The CRC32 is taken over the
    // whole plaintext while its own four bytes are still zero, which is the same way the RC4
    // layout test verifies it.
    Bytes plain(8);
    noxa::storeLE32(plain.data(), count);
    plain.insert(plain.end(), units.begin(), units.end());
    noxa::storeLE32(plain.data() + 4, noxa::VuCRC32::CRC32(plain));
    return rc4(plain);
}

// The AES key is the SHA-256 of kKey, which is 32 bytes for AES-256.
std::array<uint8_t, 32> aesKey() { return *noxa::sha256(kKey); }

// An AES-layout buffer with a correct HMAC over whatever follows it.
Bytes sealAES(Bytes buffer) {
    // The MAC covers everything from byte 32 (counter block, count, ciphertext) and is written
    // into bytes 0..31.
    EXPECT_TRUE(noxa::HMac_Sh256::HMAC_SHA256(ByteView(buffer).subspan(32), aesKey(),
                                               std::span(buffer).first<32>()));
    return buffer;
}

// The first keystream block of the library's counter mode is the AES of
// the counter block itself; OpenSSL serves as the reference.
Bytes firstKeystreamBlock(ByteView counterBlock) {
    // An ECB pass with no padding over one 16-byte block gives the AES of the counter block, which
    // equals the first CTR keystream block when that block is the initial counter.
    Bytes out(16);
    const auto key = aesKey();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &length, counterBlock.data(), 16);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

}  // namespace

TEST(VuSecureString, RC4LayoutCarriesCountChecksumAndUtf16Text) {
    const Bytes buffer = protect(VuSecureString::kCipherRC4, "abc", 0);
    ASSERT_EQ(buffer.size(), 16u);
    // "abc" is 3 units plus a terminator, so the count is 4 and the size is 8 + 4 * 2 = 16.
    // Deciphering with a fresh RC4 exposes the plaintext.
    Bytes plain = rc4(buffer);
    EXPECT_EQ(test::toHex(ByteView(plain).first(4)), "04000000");
    EXPECT_EQ(test::toHex(ByteView(plain).subspan(8)), "6100620063000000");
    // The checksum was computed with its own field at zero, so the field is cleared again before
    // recomputing.
    const uint32_t checksum = noxa::loadLE32(plain.data() + 4);
    noxa::storeLE32(plain.data() + 4, 0);
    EXPECT_EQ(checksum, noxa::VuCRC32::CRC32(plain));

    EXPECT_EQ(load(VuSecureString::kCipherRC4, buffer), "abc");
}

TEST(VuSecureString, AnswerModeLeavesTheTerminatorOffAndTheReaderDropsTheLastCharacter) {
    // Mode 1 leaves out the two terminator bytes: 16 - 2 = 14 and the count is 3. The reader then
    // treats the last counted unit as the terminator and loses "c".
    const Bytes rc4Answer = protect(VuSecureString::kCipherRC4, "abc", 1);
    ASSERT_EQ(rc4Answer.size(), 14u);
    EXPECT_EQ(rc4(rc4Answer)[0], 3);
    EXPECT_EQ(load(VuSecureString::kCipherRC4, rc4Answer), "ab");

    // The single-byte AES layout is 56 bytes with its one-byte terminator and 55 without it.
    EXPECT_EQ(protect(VuSecureString::kCipherAES, "abc", 2).size(), 55u);
    EXPECT_EQ(load(VuSecureString::kCipherAESUnicode, protect(VuSecureString::kCipherAESUnicode, "abc", 1)), "ab");
}

TEST(VuSecureString, AESLayoutsCarryHmacCounterBlockCountAndEncipheredText) {
    struct Case {
        int cipher;
        size_t size;
        const char* plainHex;
    };
    // Each AES buffer has a 52-byte header: 32 MAC + 16 counter block + 4 count. The text adds 4
    // bytes (Windows-1252 "abc\0") or 8 bytes (UTF-16 "abc\0"), giving 56 and 60.
    for (const Case& c : {Case{VuSecureString::kCipherAES, 56, "61626300"},
                          Case{VuSecureString::kCipherAESUnicode, 60, "6100620063000000"}}) {
        SCOPED_TRACE(c.cipher);
        const Bytes buffer = protect(c.cipher, "abc", 0);
        ASSERT_EQ(buffer.size(), c.size);
        // In both AES layouts the count is 4 characters, terminator included.
        EXPECT_EQ(noxa::loadLE32(buffer.data() + 48), 4u);

        std::array<uint8_t, 32> mac;
        ASSERT_TRUE(noxa::HMac_Sh256::HMAC_SHA256(ByteView(buffer).subspan(32), aesKey(), mac));
        EXPECT_TRUE(std::equal(mac.begin(), mac.end(), buffer.begin()));

        const Bytes keystream = firstKeystreamBlock(ByteView(buffer).subspan(32, 16));
        // The enciphered text fits in one block, so XOR with the first keystream block is enough
        // to recover it.
        Bytes plain(buffer.begin() + 52, buffer.end());
        for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= keystream[i];
        EXPECT_EQ(test::toHex(plain), c.plainHex);

        EXPECT_EQ(load(c.cipher, buffer), "abc");
    }
}

TEST(VuSecureString, CounterBlockBytesStayBelow0xFF) {
    // 3200 uniform bytes would hold a 0xFF with near certainty.
    for (int i = 0; i < 200; ++i) {
        const Bytes buffer = protect(VuSecureString::kCipherAES, "x", 0);
        ASSERT_TRUE(std::all_of(buffer.begin() + 32, buffer.begin() + 48, [](uint8_t b) { return b < 0xFF; }));
    }

    std::array<uint8_t, 600> values;
    // GenerateRandom(values, n) fills the array with values in [0, n). Over 600 draws with n = 3
    // every value should appear, and n is accepted only from 1 to 256.
    ASSERT_TRUE(VuSecureString::GenerateRandom(values, 3));
    EXPECT_EQ(std::set<uint8_t>(values.begin(), values.end()), (std::set<uint8_t>{0, 1, 2}));
    EXPECT_TRUE(VuSecureString::GenerateRandom(values, 256));
    EXPECT_FALSE(VuSecureString::GenerateRandom(values, 0));
    EXPECT_FALSE(VuSecureString::GenerateRandom(values, 257));
}

TEST(VuSecureString, TextsBeyondAsciiSurviveEachLayoutThatCanHoldThem) {
    // The text mixes two-, three- and four-byte UTF-8 characters; the four-byte one becomes a
    // surrogate pair in UTF-16. The single-byte AES layout is tested without the Cyrillic letter
    // and the emoji.
    const std::string text = "Gr\u00FC\u00DFe \u20AC \u0416 \U0001F600";
    for (int cipher : {VuSecureString::kCipherRC4, VuSecureString::kCipherAESUnicode}) {
        EXPECT_EQ(load(cipher, protect(cipher, text, 0)), text) << cipher;
    }
    EXPECT_EQ(load(VuSecureString::kCipherAES, protect(VuSecureString::kCipherAES, "Gr\u00FC\u00DFe \u20AC", 0)),
              "Gr\u00FC\u00DFe \u20AC");

    // Windows-1252 has no Cyrillic: cipher 1 protects nothing rather than a
    // damaged text.
    LogCapture log;
    VuSecureString secure(kKey, VuSecureString::kCipherAES);
    EXPECT_FALSE(secure.SaveToString("\u0416", 0));
    // A failed save leaves no protected text, so the Base64 form is empty too.
    EXPECT_EQ(secure.GetSecureTextBase64(), "");
    EXPECT_TRUE(log.contains("VuSecureString::SaveToString - Text can't be encoded"));
}

TEST(VuSecureString, NoCipherProtectsAndLoadsNothing) {
    // Applying rc4 to an RC4 buffer returns its plaintext layout. The result is a well-formed
    // count/checksum/units buffer that an object with no usable cipher must still refuse.
    const Bytes plainLayout = rc4(rc4Buffer(4, bytesOf(std::string_view("a\0b\0c\0\0\0", 8))));
    std::vector<std::unique_ptr<VuSecureString>> objects;
    // The default object, an unknown cipher number 3, and a 257-byte key that VuRC4 rejects all
    // give an object with no usable cipher.
    objects.push_back(std::make_unique<VuSecureString>());
    objects.push_back(std::make_unique<VuSecureString>(kKey, 3));
    objects.push_back(std::make_unique<VuSecureString>(Bytes(257, 1), VuSecureString::kCipherRC4));
    for (const auto& secure : objects) {
        LogCapture log;
        EXPECT_FALSE(secure->SaveToString("abc", 0));
        EXPECT_TRUE(log.contains("VuSecureString::SaveToString - Can't use encryption"));
        EXPECT_TRUE(secure->GetSecureText().empty());
        // A buffer that was never enciphered is not taken as protected.
        EXPECT_FALSE(secure->LoadFromBuffer(plainLayout));
    }
}

TEST(VuSecureString, EveryChangedByteFailsTheHmacAndExtraBytesTheSize) {
    for (int cipher : {VuSecureString::kCipherAES, VuSecureString::kCipherAESUnicode}) {
        const Bytes buffer = protect(cipher, "abc", 0);
        // The MAC covers every byte including itself, so each single-bit flip must produce exactly
        // the one checksum line. A trailing extra byte is caught by the size check instead.
        for (size_t i = 0; i < buffer.size(); ++i) {
            Bytes tampered = buffer;
            tampered[i] ^= 0x01;
            LogCapture log;
            EXPECT_FALSE(load(cipher, tampered)) << cipher << " byte " << i;
            EXPECT_EQ(log.lines(),
                      std::vector<std::string>{"VuSecureString::LoadFromBuffer - Error: checksum mismatch!"});
        }
        Bytes extended = buffer;
        extended.push_back(0);
        LogCapture log;
        EXPECT_FALSE(load(cipher, extended)) << cipher;
        EXPECT_EQ(log.lines(), std::vector<std::string>{"VuSecureString::LoadFromBuffer - Error: incorrect data size"});
    }
}

TEST(VuSecureString, ShortBuffersAreRefusedByLength) {
    LogCapture log;
    // Below 8 bytes both layouts log the generic length line. An AES buffer shorter than the
    // 52-byte header, such as 51 bytes, gets its own message.
    EXPECT_FALSE(load(VuSecureString::kCipherRC4, Bytes(7)));
    EXPECT_FALSE(load(VuSecureString::kCipherAES, Bytes(7)));
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, "VuSecureString::LoadFromBuffer - Incorrect data length"));

    LogCapture aes;
    EXPECT_FALSE(load(VuSecureString::kCipherAES, Bytes(51)));
    EXPECT_EQ(aes.lines(), std::vector<std::string>{"VuSecureString::LoadFromBuffer - Length isn't enough!"});
}

TEST(VuSecureString, ZeroCountLoadsAsTheEmptyText) {
    EXPECT_EQ(load(VuSecureString::kCipherRC4, rc4Buffer(0, {})), "");

    // A 52-byte AES buffer is header only. With count 0 and a valid MAC written by sealAES, no
    // ciphertext is needed for the empty text.
    Bytes aes(52, 0x11);
    noxa::storeLE32(aes.data() + 48, 0);
    for (int cipher : {VuSecureString::kCipherAES, VuSecureString::kCipherAESUnicode}) {
        EXPECT_EQ(load(cipher, sealAES(aes)), "") << cipher;
    }
}

TEST(VuSecureString, CountsNearTwoToThe31DoNotWrapPastTheBuffer) {
    // 2 * 0x80000000 + 8 is 8 in 32 bits: the count must not pass for an
    // empty text.
    LogCapture log;
    EXPECT_FALSE(load(VuSecureString::kCipherRC4, rc4Buffer(0x80000000u, {})));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"VuSecureString::LoadFromBuffer - Size mismatch!!!!",
                                                     "VuSecureString::LoadFromBuffer - ExpectedSize: 4294967304 "
                                                     "ActualSize: 8"}));

    // Each count asks for far more units than the 8 bytes present. Even with a correct MAC, each
    // is refused and logged as a checksum mismatch.
    for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFF6u}) {
        Bytes aes(60, 0x22);
        noxa::storeLE32(aes.data() + 48, count);
        LogCapture aesLog;
        EXPECT_FALSE(load(VuSecureString::kCipherAESUnicode, sealAES(aes))) << count;
        EXPECT_TRUE(aesLog.contains("Error: checksum mismatch!"));
    }
}

TEST(VuSecureString, Base64FormWritesDashPaddingAndReadsBothForms) {
    VuSecureString secure(kKey, VuSecureString::kCipherRC4);
    ASSERT_TRUE(secure.SaveToString("abc", 0));
    // 16 RC4 bytes are 5 full groups plus 1 byte, so they encode to 22 characters and two pad
    // characters, 24 in all, with the pads written as dashes.
    const std::string dashes = secure.GetSecureTextBase64();
    ASSERT_EQ(dashes.size(), 24u);
    EXPECT_EQ(dashes.substr(22), "--");

    const std::string equals = dashes.substr(0, 22) + "==";
    for (const std::string& text : {dashes, equals}) {
        VuSecureString reader(kKey, VuSecureString::kCipherRC4);
        EXPECT_TRUE(reader.LoadFromBase64(text)) << text;
        EXPECT_EQ(reader.GetText(), "abc");
    }
    VuSecureString reader(kKey, VuSecureString::kCipherRC4);
    // A newline inside the text is refused even though "==" padding is accepted.
    EXPECT_FALSE(reader.LoadFromBase64(dashes.substr(0, 21) + "\n=="));
}

TEST(VuSecureString, AFailedLoadLeavesNoEarlierText) {
    VuSecureString secure(kKey, VuSecureString::kCipherAES);
    ASSERT_TRUE(secure.LoadFromBuffer(protect(VuSecureString::kCipherAES, "first", 0)));
    EXPECT_EQ(secure.GetText(), "first");
    // 60 zero bytes fail the MAC, and the earlier "first" must not survive that failure.
    EXPECT_FALSE(secure.LoadFromBuffer(Bytes(60)));
    EXPECT_EQ(secure.GetText(), "");
}

TEST(VuSecureString, RefusesUnitsThatAreNotUtf16) {
    // 0xD800 little-endian is a high surrogate with no low one, followed by the terminator unit;
    // the count is 2.
    const Bytes loneSurrogate = {0x00, 0xD8, 0x00, 0x00};
    LogCapture log;
    EXPECT_FALSE(load(VuSecureString::kCipherRC4, rc4Buffer(2, loneSurrogate)));
    EXPECT_TRUE(log.contains("VuSecureString::LoadFromBuffer - Text isn't valid UTF-16"));
}

// Cut and random buffers of every length load as nothing, with one of the
// loader's own failure lines and no other.
TEST(VuSecureString, TruncatedAndGarbageBuffersFailCleanly) {
    // Only the first logged line must come from this set; any later line may only be the
    // ExpectedSize detail.
    const std::set<std::string> known = {
        "VuSecureString::LoadFromBuffer - Incorrect data length",
        "VuSecureString::LoadFromBuffer - Length isn't enough!",
        "VuSecureString::LoadFromBuffer - Error: checksum mismatch!",
        "VuSecureString::LoadFromBuffer - Error: incorrect data size",
        "VuSecureString::LoadFromBuffer - Size mismatch!!!!",
        "VuSecureString::LoadFromBuffer - CRC mismatch!!!!",
    };
    const auto expectCleanFailure = [&](int cipher, ByteView buffer) {
        LogCapture log;
        EXPECT_FALSE(load(cipher, buffer)) << cipher << " length " << buffer.size();
        const auto lines = log.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(known.contains(lines.front())) << lines.front();
        for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].find("ExpectedSize: ") != std::string::npos);
    };

    std::mt19937 random(7);
    for (int cipher : {VuSecureString::kCipherRC4, VuSecureString::kCipherAES, VuSecureString::kCipherAESUnicode}) {
        const Bytes buffer = protect(cipher, "some protected text", 0);
        // Every proper prefix of a valid buffer, down to length 0, must be refused.
        for (size_t length = 0; length < buffer.size(); ++length) {
            expectCleanFailure(cipher, ByteView(buffer).first(length));
        }
        for (size_t length = 0; length < 200; ++length) {
            Bytes garbage(length);
            for (auto& byte : garbage) byte = uint8_t(random());
            expectCleanFailure(cipher, garbage);
        }
    }
}
