#include <gtest/gtest.h>

#include "noxautils/security/VuRC4.h"
#include "support/Hex.h"

using noxa::VuRC4;
using test::fromHex;

// RFC 6229, 40-bit key 0x0102030405, keystream offsets 0 and 16.
TEST(VuRC4, FirstCallAfterKeyingIsTheStandardKeystream) {
    auto rc4 = VuRC4::initWithKeyBuf(fromHex("0102030405"));
    ASSERT_TRUE(rc4);
    EXPECT_EQ(test::toHex(rc4->encryptData(noxa::Bytes(32, 0))),
              "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
}

TEST(VuRC4, EveryCallRestartsIAndJButKeepsThePermutation) {
    auto rc4 = VuRC4::initWithKeyBuf(fromHex("0102030405"));
    ASSERT_TRUE(rc4);
    noxa::Bytes buffer(16, 0);
    rc4->encryptDataBuf(buffer, buffer);
    EXPECT_EQ(test::toHex(buffer), "b2396305f03dc027ccc3524a0a1118a8");
    // Not the standard bytes 16..31 (6982944f...): i and j start again at 0
    // over the permutation the first call left behind.
    noxa::Bytes second(16, 0);
    rc4->encryptDataBuf(second, second);
    EXPECT_EQ(test::toHex(second), "839b0660e6c656b3f08867e5fd9643e0");
}

TEST(VuRC4, AcceptsKeysOfOneTo256Bytes) {
    noxa::Bytes key(256);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i);
    auto rc4 = VuRC4::initWithKeyBuf(key);
    ASSERT_TRUE(rc4);
    EXPECT_EQ(test::toHex(rc4->encryptData(noxa::Bytes(16, 0))), "5e2eb7b20d86864f73d39dd95c5a1525");

    EXPECT_TRUE(VuRC4::initWithKeyBuf(noxa::Bytes(1, 9)));
    EXPECT_FALSE(VuRC4::initWithKeyBuf({}));
    EXPECT_FALSE(VuRC4::initWithKeyBuf(noxa::Bytes(257, 1)));

    noxa::TRC4State state;
    EXPECT_FALSE(noxa::RC4Init(state, noxa::Bytes(257, 1)));
    EXPECT_EQ(state.Key, noxa::TRC4State{}.Key);  // left as it was
}
