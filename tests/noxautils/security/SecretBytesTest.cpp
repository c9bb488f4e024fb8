/*
 * Checks that SecretBytes zeroes the bytes it drops when it shrinks or clears, empties the source
 * of each move, and keeps its contents when it grows or is reassigned. The wipe checks read
 * through a pointer taken before the change. They therefore depend on the allocation staying in
 * place while the size goes down.
 */
#include "noxautils/security/SecretBytes.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

namespace noxa {
namespace {

const Bytes kKey = {1, 2, 3, 4, 5, 6, 7, 8};

bool allZero(const uint8_t* data, size_t size) { return std::all_of(data, data + size, [](uint8_t b) { return b == 0; }); }

// Wiping is only observable in the buffer the value keeps after clearing
// (a vector keeps its capacity), which is why these look at the storage.
TEST(SecretBytesTest, ClearAndShrinkWipeTheBytesTheyDrop) {
    SecretBytes secret{Bytes(kKey)};
    // With kKey's 8 bytes, resize(3) must zero storage[3..7] and clear() must then zero all 8.
    const uint8_t* storage = secret.data();
    secret.resize(3);
    EXPECT_EQ(Bytes(secret.begin(), secret.end()), Bytes({1, 2, 3}));
    EXPECT_TRUE(allZero(storage + 3, kKey.size() - 3));

    secret.clear();
    EXPECT_TRUE(secret.empty());
    EXPECT_TRUE(allZero(storage, kKey.size()));
}

TEST(SecretBytesTest, MovesLeaveTheSourceEmpty) {
    SecretBytes first{ByteView(kKey)};
    SecretBytes second(std::move(first));
    EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): the guarantee under test
    EXPECT_EQ(Bytes(second.begin(), second.end()), kKey);

    SecretBytes third(4);
    third = std::move(second);
    EXPECT_TRUE(second.empty());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(Bytes(third.begin(), third.end()), kKey);

    // A self-move through an alias must not empty the value, so the size stays 8.
    SecretBytes& alias = third;
    third = std::move(alias);
    EXPECT_EQ(third.size(), kKey.size());
}

TEST(SecretBytesTest, GrowingAndAssigningKeepTheValue) {
    SecretBytes secret{ByteView(kKey)};
    secret.resize(1000);
    ASSERT_EQ(secret.size(), 1000u);
    EXPECT_TRUE(std::equal(kKey.begin(), kKey.end(), secret.begin()));
    // Growing from 8 to 1000 bytes must fill the 992 new bytes with zeros.
    EXPECT_TRUE(allZero(secret.data() + kKey.size(), secret.size() - kKey.size()));

    secret.assign(ByteView(kKey).first(2));
    EXPECT_EQ(Bytes(secret.begin(), secret.end()), Bytes({1, 2}));
    const ByteView view = secret;
    EXPECT_EQ(view.size(), 2u);
}

}  // namespace
}  // namespace noxa
