/*
 * Checks two path guards: isPlainFileName takes only a single entry name with no separator, NUL
 * byte or bare dot entry, and resolvesInside takes a path only when it lies strictly below a
 * folder.
 */
#include "noxautils/files/PeerPaths.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(PeerPaths, OnlyPlainNamesBecomeLocalEntries) {
    using namespace std::string_view_literals;
    // "..a" and "a..b" contain dots but are not the "." or ".." entries, so they pass.
    for (const std::string_view name : {"a.txt"sv, "..a"sv, "a..b"sv, ".hidden"sv, "name with spaces"sv}) {
        EXPECT_TRUE(noxa::isPlainFileName(name)) << name;
    }
    // The sv literal keeps the full length of "a\0b", so the embedded NUL reaches the check.
    for (const std::string_view name :
         {""sv, "."sv, ".."sv, "a/b"sv, "/etc"sv, "..\\x"sv, "a\\b"sv, "a\0b"sv, "x/"sv}) {
        EXPECT_FALSE(noxa::isPlainFileName(name)) << name;
    }
}

TEST(PeerPaths, TheFolderItselfIsNotInsideIt) {
    // Spelled with a trailing separator, which canonical forms keep.
    EXPECT_FALSE(noxa::resolvesInside("/tmp", "/tmp/"));
    EXPECT_FALSE(noxa::resolvesInside("/tmp", "/tmp/a/../"));
    // "/tmp/ab" starts with the text "/tmp/a" but is a sibling, so a plain prefix match would be
    // wrong.
    EXPECT_FALSE(noxa::resolvesInside("/tmp/a", "/tmp/ab"));
    EXPECT_TRUE(noxa::resolvesInside("/tmp/", "/tmp/a"));
    EXPECT_FALSE(noxa::resolvesInside("", "/tmp/a"));
}

}  // namespace
