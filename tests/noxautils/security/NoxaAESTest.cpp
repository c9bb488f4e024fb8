/*
 * Checks the AES block cipher on the FIPS-197 vectors for 128-, 192- and 256-bit keys. Each vector
 * runs through the TAESEncrypt and TAESDecrypt objects and also through the table core, which
 * expands a key into a TAESContext and crypts one block with it. The file also covers the key
 * sizes NoxaAES::initWithKey refuses. It shows that the core leaves both a context without a
 * schedule and any block run through it unchanged.
 */
#include <gtest/gtest.h>

#include <array>

#include "noxautils/security/NoxaAES.h"
#include "support/Hex.h"

using noxa::NoxaAES;
using test::fromHex;

namespace {

std::array<uint8_t, 16> block(const noxa::Bytes& bytes) {
    std::array<uint8_t, 16> out{};
    // Takes the first 16 bytes, so the caller must supply at least that many.
    std::copy_n(bytes.begin(), 16, out.begin());
    return out;
}

}  // namespace

// FIPS-197 appendix C.1 to C.3.
TEST(NoxaAES, MatchesFips197AppendixC) {
    const auto plain = block(fromHex("00112233445566778899aabbccddeeff"));
    const struct {
        uint32_t bits;
        const char* key;
        const char* cipher;
    } cases[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const auto key = fromHex(c.key);
        auto encrypt = noxa::TAESEncrypt::initWithKey(key, c.bits);
        auto decrypt = noxa::TAESDecrypt::initWithKey(key, c.bits);
        ASSERT_TRUE(encrypt && decrypt);

        std::array<uint8_t, 16> out{};
        encrypt->processBlock(plain, out);
        EXPECT_EQ(test::toHex(out), c.cipher);
        // Input and output may be the same array.
        decrypt->processBlock(out, out);  // in place
        EXPECT_EQ(out, plain);

        // A rebuilt schedule gives the same result.
        encrypt->reset();
        encrypt->processBlock(plain, out);
        EXPECT_EQ(test::toHex(out), c.cipher);

        // The table core on its own (the objects use the processor's AES
        // instructions where it has them).
        noxa::TAESContext encryption;
        noxa::TAESContext decryption;
        noxa::aesExpandEncryptKey(encryption, key.data(), c.bits);
        noxa::aesExpandDecryptKey(decryption, key.data(), c.bits);
        // The mode argument is 1 to encrypt and 0 to decrypt, each with a schedule from the
        // matching expand call.
        noxa::aesCryptBlock(encryption, 1, plain, out);
        EXPECT_EQ(test::toHex(out), c.cipher);
        noxa::aesCryptBlock(decryption, 0, out, out);
        EXPECT_EQ(out, plain);
    }
}

TEST(NoxaAES, RefusesUnsupportedKeySizes) {
    const noxa::Bytes key(32, 1);
    EXPECT_EQ(NoxaAES::initWithKey(key, 160, NoxaAES::kEncrypt), nullptr);
    EXPECT_EQ(NoxaAES::initWithKey(key, 0, NoxaAES::kDecrypt), nullptr);
    // A 15-byte key is too short for 128 bits and is refused like the bad bit counts, while 32
    // bytes with 256 bits is accepted.
    EXPECT_EQ(NoxaAES::initWithKey(noxa::ByteView(key).first(15), 128, NoxaAES::kEncrypt), nullptr);
    EXPECT_NE(NoxaAES::initWithKey(key, 256, NoxaAES::kEncrypt), nullptr);
}

TEST(NoxaAES, CoreLeavesContextsWithoutScheduleAlone) {
    noxa::TAESContext context;
    const noxa::Bytes key(32, 7);
    // An unsupported bit count leaves the round count nr at zero.
    noxa::aesExpandEncryptKey(context, key.data(), 160);
    EXPECT_EQ(context.nr, 0);

    std::array<uint8_t, 16> in{};
    std::array<uint8_t, 16> out{};
    // The 0x5A fill shows whether aesCryptBlock wrote anything, and with nr at zero it must not.
    out.fill(0x5A);
    noxa::aesCryptBlock(context, 1, in, out);
    EXPECT_EQ(out, (std::array<uint8_t, 16>{0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
                                             0x5A, 0x5A, 0x5A, 0x5A}));
}
