// The chat panel's decisions without a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/chat/ChatRules.h"

namespace {

namespace rules = viewer::chat_rules;

std::string key(const std::string& text) { return text == "your_nickname" ? "You" : "[" + text + "]"; }

TEST(ChatRulesTest, ConversationLines) {
    struct Case {
        const char* name;
        int32_t kind;
        std::string nickname;
        // The first name fills in for a peer without a nickname. The second is the technician's
        // own. A sender name ends with a space.
        rules::LineNames names;
        std::string sender;
        bool grey;
    };
    const std::vector<Case> cases = {
        {"peer with a nickname", 1, "Bo", {"Customer", "Ana"}, "Bo ", false},
        {"peer without one: the panel's", 1, "", {"Customer", "Ana"}, "Customer ", false},
        {"no name at all", 1, "", {"", "Ana"}, "username ", false},
        {"own with a nickname", 3, "", {"Customer", "Ana"}, "You ", false},
        {"own without one", 3, "", {"Customer", ""}, "Tech ", false},
        {"notice", 2, "x", {"Customer", "Ana"}, "", true},
        {"system information", 4, "", {"Customer", "Ana"}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = rules::chatLine("hello", c.kind, c.nickname, c.names, "09:05:01", key);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->prefix, "\n09:05:01  ");
        EXPECT_EQ(line->sender, c.sender);
        EXPECT_EQ(line->message, "hello");
        EXPECT_EQ(line->grey, c.grey);
        if (c.kind == 1) {
            // Peer lines get this colour.
            EXPECT_EQ(line->colour, 0x009FE0u);
        }
    }
    // An empty message gives no line at all.
    EXPECT_FALSE(rules::chatLine("", 1, "Bo", {}, "09:05:01", key));
}

TEST(ChatRulesTest, TypingNoticeAndTimer) {
    const auto is = [](const std::string&) { return std::string("is typing..."); };
    // An empty name falls back to "username". Typing stopped gives an empty notice.
    EXPECT_EQ(rules::typingNotice(true, "Bo", is), "Bo is typing...");
    EXPECT_EQ(rules::typingNotice(true, "", is), "username is typing...");
    EXPECT_EQ(rules::typingNotice(false, "Bo", is), "");

    rules::TypingState typing;
    // The first change sends a notice. Later changes send nothing until the timer fires, and the
    // timer reports true once.
    EXPECT_TRUE(typing.textChanged());
    EXPECT_FALSE(typing.textChanged()) << "typing on sends the notice once";
    EXPECT_TRUE(typing.timerFired());
    EXPECT_FALSE(typing.timerFired());
}

TEST(ChatRulesTest, MiniChat) {
    // With 0, the mini chat opens after a new peer line. With 2 it never opens, as `never` shows
    // below.
    rules::MiniChatState state(0);
    EXPECT_FALSE(state.open().show) << "nothing new: it stays closed";
    // A peer line while the chat is closed asks for the animation. Opening stops it, and the next
    // peer line while it is open does not start it again.
    EXPECT_TRUE(state.peerLine().startAnimation);
    auto opened = state.open();
    EXPECT_TRUE(opened.show);
    EXPECT_TRUE(opened.stopAnimation);
    EXPECT_FALSE(state.peerLine().startAnimation) << "the mini chat shows the line";

    // Back on the chat tab: closed, and up again when the technician leaves.
    EXPECT_TRUE(state.close().close);
    EXPECT_TRUE(state.open().show);

    // Closed by hand: it stays closed until the next peer line.
    state.willClose();
    EXPECT_FALSE(state.open().show);
    state.peerLine();
    EXPECT_TRUE(state.open().show);

    // Clicks switch it closed, then open again.
    EXPECT_TRUE(state.click().close);
    EXPECT_TRUE(state.click().show);

    rules::MiniChatState never(2);
    never.peerLine();
    EXPECT_FALSE(never.open().show);
}

TEST(ChatRulesTest, TheMiniChatLiesBesideTheSessionWindowAndOnTheScreen) {
    using rules::Frame;
    struct Case {
        const char* name;
        Frame window;
        Frame expected;
        Frame screen = {0, 0, 1920, 1080};
        int32_t width = 300;
    };
    const Case cases[] = {
        // Right of a window near the screen's left side, left of any other,
        // level with its top.
        {"left edge at 150: right of it", {150, 100, 800, 600}, {950, 100, 300, 360}},
        {"left edge at 400: left of it", {400, 100, 800, 600}, {100, 100, 300, 360}},
        {"left edge at 200: left of it", {200, 0, 800, 600}, {0, 0, 200, 360}, {0, 0, 1920, 1080}, 200},
        // No room on its side: over the window at that side's edge.
        {"no room on the left", {250, 100, 1000, 600}, {0, 100, 300, 360}},
        {"full screen", {0, 0, 1920, 1080}, {1620, 0, 300, 360}},
        // Whole on the screen, its send button too.
        {"past the bottom", {400, 900, 800, 600}, {100, 720, 300, 360}},
        {"above the top", {400, -50, 800, 600}, {100, 0, 300, 360}},
        {"second screen", {2000, 50, 800, 600}, {2800, 50, 300, 360}, {1920, 0, 1920, 1080}},
        {"small screen", {0, 0, 200, 200}, {0, 0, 300, 300}, {0, 0, 300, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules::miniChatFrame(c.window, c.screen, c.width, 360), c.expected) << c.name;
    }
}

TEST(ChatRulesTest, RequestDetailsEmailAndWindows8) {
    // Spaces around the address are ignored, and a blank entry is refused. An address without a
    // dot after the "@", or ending in one letter after the dot, is refused too.
    EXPECT_TRUE(rules::emailAcceptable(" ana@example.com "));
    EXPECT_FALSE(rules::emailAcceptable("   "));
    EXPECT_FALSE(rules::emailAcceptable("ana@example"));
    EXPECT_FALSE(rules::emailAcceptable("ana@example.c"));
    // A "Windows 10" text with this build number counts, and plain "Windows 10" does not.
    EXPECT_TRUE(rules::namesWindows8("Windows 10 build 19045.3803"));
    EXPECT_FALSE(rules::namesWindows8("Windows 10"));
}

}  // namespace
