/*
 * Checks that randomStringOfLen draws only letters and digits and honours a custom alphabet. It
 * also checks that randomStringWithSymbolsOfLen draws every printable ASCII character from '!' to
 * '~' except '@', 93 symbols in all, and that two draws differ.
 */
#include "noxautils/security/RandomText.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace noxa;

TEST(RandomText, UsesItsSymbols) {
    const std::string letters = randomStringOfLen(2000);
    EXPECT_EQ(letters.size(), 2000u);
    EXPECT_EQ(letters.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    const std::string symbols = randomStringWithSymbolsOfLen(5000);
    EXPECT_EQ(symbols.find('@'), std::string::npos);
    const std::set<char> seen(symbols.begin(), symbols.end());
    EXPECT_EQ(seen.size(), 93u);  // 5000 draws from 93 miss one with odds far below 1e-20
    EXPECT_EQ(*seen.begin(), '!');
    EXPECT_EQ(*seen.rbegin(), '~');
    EXPECT_NE(randomStringOfLen(32), randomStringOfLen(32));
    EXPECT_EQ(randomStringOfLen(3, "x"), "xxx");
}
