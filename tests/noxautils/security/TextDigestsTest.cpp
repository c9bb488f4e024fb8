#include "noxautils/security/TextDigests.h"

#include <string>

#include <gtest/gtest.h>

using namespace noxa;

TEST(TextDigests, AreHexOfTheirEncodings) {
    // MD5 of the UTF-8 bytes up to a zero byte, upper case.
    EXPECT_EQ(md5HexDigest("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5HexDigest(std::string("abc\0def", 7)), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5HexDigest("\u00E9"), "66DDCD97CFDEABB2F6FB8A999B4BC76F");
    EXPECT_EQ(md5HexDigest("a\xFF"), std::nullopt);
    // SHA-256 of the Windows-1252 bytes, lower case: "\u00E9" is the one
    // byte 0xE9, and a text the code page cannot hold is no bytes.
    EXPECT_EQ(SHA256HexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(SHA256HexDigest("\u00E9"), "de2e331d891ae267a7009cb45b4e8830f170e0c937288ea2731a1941c7a53b0d");
    EXPECT_EQ(SHA256HexDigest("\u0416"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
