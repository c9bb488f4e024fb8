/*
 * Checks the AES counter-mode encryptor and decryptor against a one-block OpenSSL AES reference.
 * Keystream block k is the AES of the IV with k XORed little-endian into its first four bytes.
 * Each processData call drops whatever is left of its last partial block, so splitting a stream
 * into different calls changes the output. Signed streams append a 32-byte HMAC-SHA256 of the
 * ciphertext, keyed at first with the AES key and replaceable through setHMACKey, and a refused
 * frame leaves the decryptor's counter where it was. prepareKeys is checked against the MD5 and
 * SHA-256 of parts of its input.
 */
#include <gtest/gtest.h>

#include <array>

#include <openssl/evp.h>

#include "noxautils/security/HMac_Sh256.h"
#include "noxautils/security/NoxaAESCTRBase.h"
#include "support/Hex.h"

using noxa::Bytes;
using noxa::TAESCTRDecrypt;
using noxa::TAESCTREncrypt;
using test::fromHex;

namespace {

using Block = std::array<uint8_t, 16>;

const Block kIV = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
const Bytes kKey = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// AES of one block by OpenSSL, as an independent reference.
Block referenceAes(const Bytes& key, const Block& in) {
    Block out{};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Picks the ECB cipher by key length, and any length other than 16 or 24 falls to AES-256.
    // Padding is off and exactly one block goes in, so EncryptUpdate writes all 16 bytes and no
    // final call is needed.
    const EVP_CIPHER* cipher =
        key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    int length = 0;
    EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out.data(), &length, in.data(), int(in.size()));
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Keystream block k: the IV with k (little-endian) XORed into bytes 0-3.
Block keystreamBlock(const Bytes& key, uint32_t k) {
    Block counter = kIV;
    // For k = 256, byte 0 is XORed with 0 and byte 1 with 1, so the reference carries past the low
    // byte.
    for (int i = 0; i < 4; ++i) counter[i] ^= uint8_t(k >> (8 * i));
    return referenceAes(key, counter);
}

Bytes pattern(size_t n) {
    Bytes out(n);
    // Byte i is i*7+3 modulo 256: index 0 gives 3 and index 37 gives 6, so neighbouring bytes
    // always differ.
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t(i * 7 + 3);
    return out;
}

}  // namespace

TEST(NoxaAESCTR, KeystreamBlockKIsTheIVWithKXoredIntoItsFirstFourBytes) {
    for (uint32_t bits : {128u, 192u, 256u}) {
        SCOPED_TRACE(bits);
        // The object gets the whole 32-byte kKey plus a bit count, while the reference uses only
        // the first bits/8 bytes. A match therefore means the class keys AES with just that
        // prefix.
        const Bytes key(kKey.begin(), kKey.begin() + bits / 8);
        auto ctr = TAESCTREncrypt::initWithData(kIV, kKey, bits, false);
        ASSERT_TRUE(ctr);
        // Enciphering zeros in place yields the raw keystream, and 257 blocks reach block 256, the
        // first whose counter changes byte 1.
        Bytes stream(257 * 16, 0);
        ctr->processData(stream, stream);
        for (uint32_t k : {0u, 1u, 2u, 255u, 256u}) {
            EXPECT_TRUE(std::equal(stream.begin() + 16 * k, stream.begin() + 16 * (k + 1),
                                   keystreamBlock(key, k).begin()))
                << "block " << k;
        }
    }
}

TEST(NoxaAESCTR, DiscardsTheRestOfEachCallsLastBlock) {
    const Bytes plain = pattern(40);
    const auto run = [&](std::initializer_list<size_t> cuts) {
        auto ctr = TAESCTREncrypt::initWithData(kIV, kKey, 256, false);
        Bytes out(plain.size());
        size_t offset = 0;
        for (size_t n : cuts) {
            ctr->processData(noxa::ByteView(plain).subspan(offset, n), std::span(out).subspan(offset, n));
            offset += n;
        }
        return out;
    };
    const Bytes twice20 = run({20, 20});
    // The cuts {16, 4, 16, 4} drop the rest of block 1 after 4 bytes and use 4 bytes of block 3,
    // the same bytes as two 20-byte calls. One 40-byte call instead runs straight through blocks 0
    // to 2.
    EXPECT_EQ(twice20, run({16, 4, 16, 4}));
    EXPECT_NE(twice20, run({40}));

    // 20 + 20 bytes use all of block 0, 4 bytes of block 1, then block 2.
    const Block block2 = keystreamBlock(kKey, 2);
    // Byte 20 is the first byte of the second call, which starts on a fresh block 2 rather than at
    // byte 4 of block 1.
    EXPECT_EQ(twice20[20] ^ plain[20], block2[0]);
}

TEST(NoxaAESCTR, SignedStreamAppendsAndChecksTheHmacOfTheCipherText) {
    const Bytes plain = pattern(100);
    auto encrypt = TAESCTREncrypt::initWithData(kIV, kKey, 256, true);
    const auto sealed = encrypt->encryptData(plain);
    ASSERT_TRUE(sealed);
    // The 132 bytes are 100 ciphertext bytes plus the 32-byte HMAC-SHA256.
    ASSERT_EQ(sealed->size(), 132u);

    // The HMAC key starts as the AES key.
    std::array<uint8_t, 32> mac;
    ASSERT_TRUE(noxa::HMac_Sh256::HMAC_SHA256(noxa::ByteView(*sealed).first(100), kKey, mac));
    EXPECT_TRUE(std::equal(mac.begin(), mac.end(), sealed->begin() + 100));

    auto decrypt = TAESCTRDecrypt::initWithData(kIV, kKey, 256, true);
    Bytes tampered = *sealed;
    // Flipping one ciphertext bit must fail the HMAC check, and 31 bytes are shorter than the tag
    // alone.
    tampered[42] ^= 0x01;
    EXPECT_FALSE(decrypt->decryptData(tampered));
    EXPECT_FALSE(decrypt->decryptData(Bytes(31, 0)));
    // Refused input moved no counter: the genuine frame still deciphers.
    EXPECT_EQ(decrypt->decryptData(*sealed), plain);

    // Unsigned streams neither append nor expect a signature.
    auto plainEncrypt = TAESCTREncrypt::initWithData(kIV, kKey, 128, false);
    auto plainDecrypt = TAESCTRDecrypt::initWithData(kIV, kKey, 128, false);
    const auto unsignedText = plainEncrypt->encryptData(plain);
    ASSERT_TRUE(unsignedText);
    // Unsigned output is exactly as long as the plaintext.
    EXPECT_EQ(unsignedText->size(), 100u);
    EXPECT_EQ(plainDecrypt->decryptData(*unsignedText), plain);
}

TEST(NoxaAESCTR, SetHMACKeyReplacesTheSigningKey) {
    auto encrypt = TAESCTREncrypt::initWithData(kIV, kKey, 256, true);
    auto decrypt = TAESCTRDecrypt::initWithData(kIV, kKey, 256, true);
    // Only the encryptor's key changes here, so the decryptor, still on the AES key, must refuse.
    // That refusal must not move its counter, or the later decryption would not match.
    encrypt->setHMACKey(fromHex("0011"));
    const auto sealed = encrypt->encryptData(pattern(10));
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(decrypt->decryptData(*sealed));
    decrypt->setHMACKey(fromHex("0011"));
    EXPECT_EQ(decrypt->decryptData(*sealed), pattern(10));
    decrypt->cleanHMACKey();
    // cleanHMACKey leaves the key empty rather than restoring the AES key.
    EXPECT_TRUE(decrypt->HMACKey().empty());
}

TEST(NoxaAESCTR, RefusesUnsupportedKeySizes) {
    // Both classes refuse 160 and 512 bits with a false result.
    EXPECT_FALSE(TAESCTREncrypt::initWithData(kIV, kKey, 160, false));
    EXPECT_FALSE(TAESCTRDecrypt::initWithData(kIV, kKey, 512, false));
}

TEST(NoxaAESCTR, PrepareKeysHashesAQuarterAndTheRest) {
    Bytes material(256);
    for (size_t i = 0; i < material.size(); ++i) material[i] = uint8_t(i);
    std::array<uint8_t, 16> iv;
    std::array<uint8_t, 32> key;
    // With 256 bytes the quarter is 64, so the IV is the MD5 of bytes 0 to 63 and the key is the
    // SHA-256 of bytes 64 to 255.
    ASSERT_TRUE(noxa::NoxaAESCTRBase::prepareKeys(material, iv, key));

    std::array<uint8_t, 16> md5;
    std::array<uint8_t, 32> sha;
    EVP_Digest(material.data(), 64, md5.data(), nullptr, EVP_md5(), nullptr);
    EVP_Digest(material.data() + 64, 192, sha.data(), nullptr, EVP_sha256(), nullptr);
    EXPECT_EQ(iv, md5);
    EXPECT_EQ(key, sha);

    // With three bytes the quarter rounds down to zero, so the IV is the MD5 of no bytes and all
    // three bytes go into the SHA-256.
    ASSERT_TRUE(noxa::NoxaAESCTRBase::prepareKeys(fromHex("616263"), iv, key));
    EXPECT_EQ(test::toHex(iv), "d41d8cd98f00b204e9800998ecf8427e");  // MD5 of nothing
    EXPECT_EQ(test::toHex(key), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // "abc"
}
