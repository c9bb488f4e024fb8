/*
 * Checks that noxa::unicode::toLower lowers letters in several scripts, not only ASCII, against a
 * table of inputs and expected outputs. It also checks that a byte that is not valid UTF-8 is
 * dropped.
 */
#include <gtest/gtest.h>

#include "noxautils/strings/Unicode.h"

namespace {

TEST(UnicodeLowerTest, LowersEveryScriptNotOnlyAscii) {
    struct Case {
        const char* text;
        const char* lowered;
    };
    const Case cases[] = {
        {"SeCrEtS", "secrets"},
        {"CAF\xC3\x89", "caf\xC3\xA9"},                                    // "CAFÉ"
        {"\xD0\x9F\xD0\x90\xD0\xA0\xD0\x9E\xD0\x9B\xD0\xAC", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},  // "ПАРОЛЬ"
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB1"},  // "ΣΟΦΑ"
        {"a\xFF" "B", "ab"},                                              // a stray byte goes
        {"", ""},
    };
    // The input is streamed after each expectation, so a failure names the case that broke.
    for (const auto& c : cases) EXPECT_EQ(noxa::unicode::toLower(c.text), c.lowered) << c.text;
}

}  // namespace
