// What the command line makes of outside text: the agent's output shown as
// plain text, and rich-text scripts reduced to theirs.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/admin/RtfPlainText.h"
#include "viewer/admin/ShellOutputFilter.h"

namespace {

// One filter takes every piece of a case and the results are joined, so state carries across
// replies: "\x1b[2" followed by "J" still vanishes. Carriage returns, bell, backspace and NUL are
// dropped, while tabs and newlines stay. A title sequence ends at BEL or at ESC followed by a
// backslash. In an unterminated title of 300 'x', only the last 46 appear.
TEST(ShellOutputFilterTest, ControlsAndEscapeSequencesDoNothing) {
    struct Case {
        std::vector<std::string> pieces;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"dir\r\n\tC:\\"}, "dir\n\tC:\\"},
        {{"\x1b[1;31mred\x1b[0m"}, "red"},
        {{"a\x1b[2", "J\x1b[Hb"}, "ab"},                              // split across replies
        {{"\x1b]0;owned\x07title", "\x1b]2;x\x1b\\y"}, "titley"},     // window titles
        {{"bell\x07 back\b nul", std::string("\0!", 2)}, "bell back nul!"},
        {{"\xc2\x9b" "2Jc1 \xc2\xa9"}, "2Jc1 \xc2\xa9"},              // C1 CSI dropped, (c) kept
        {{"\x1b(Bcharset"}, "charset"},
        {{"\x1b]" + std::string(300, 'x') + "after"}, std::string(46, 'x') + "after"},
    };
    for (const auto& c : cases) {
        viewer::ShellOutputFilter filter;
        std::string shown;
        for (const auto& piece : c.pieces) shown += filter.filter(piece);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(RtfPlainTextTest, BodyTextOnly) {
    struct Case {
        std::string rtf;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red0\\green0\\blue0;}"
         "\\f0\\fs24 \\cf0 echo hello\\par\ndir C:\\\\\\tab x}",
         "echo hello\ndir C:\\\tx"},
        {"{\\rtf1 caf\\'e9 \\u8364?\\uc0\\u8364 !}", "caf\xc3\xa9 \xe2\x82\xac\xe2\x82\xac!"},
        {"{\\rtf1{\\*\\generator Writer;}\\{a\\}}", "{a}"},
        {"plain text", std::nullopt},
        {std::string(300, '{'), std::nullopt},
        {"{\\rtf1 " + std::string(300, '{') + "deep", std::nullopt},
        {"{\\rtf1 cut\\", "cut"},
    };
    for (const auto& c : cases) EXPECT_EQ(viewer::rtfPlainText(c.rtf), c.text) << c.rtf.substr(0, 60);
}

}  // namespace
