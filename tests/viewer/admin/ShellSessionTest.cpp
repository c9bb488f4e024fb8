// The command line's messages to the agent and its replies, read as the
// agent sends them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AdminTestSupport.h"
#include "noxautils/strings/TextEncoding.h"
#include "viewer/admin/ShellSession.h"

namespace {

using admintest::RecordingSender;
using viewer::ShellSession;

// Records each listener callback as a short string in call order, so a test can compare a whole
// sequence of tab updates against one vector; each boolean becomes one of two words, such as
// "installed" or "missing".
class RecordingShellListener final : public viewer::ShellSessionListener {
public:
    void clearSystemShellOutput() override { calls.push_back("clear"); }
    void setShellType(const std::string& type) override { calls.push_back("type " + type); }
    void HandleCmdOutputData(const std::string& text) override { calls.push_back("out " + text); }
    void setPowerShellInstalled(bool installed) override { calls.push_back(installed ? "installed" : "missing"); }
    void setIsPowerShell5(bool on) override { calls.push_back(on ? "ps5" : "old"); }
    std::vector<std::string> calls;
};

// Language table for these tests: the separator key maps to "----"; any other key with the
// 25-character welcome prefix maps to the rest of the key plus " of #productname#", so
// "viewer_sys_shell_welcome_powershell_line2" gives "powershell_line2 of #productname#"; every
// other key stands for itself.
std::string languageText(const std::string& key) {
    if (key == "viewer_sys_shell_welcome_separator") return "----";
    if (key.rfind("viewer_sys_shell_welcome_", 0) == 0) return key.substr(25) + " of #productname#";
    return key;
}

// Wires a ShellSession to a recording sender and listener; the facts callback returns the same
// facts on every call, and the listener is attached before any reply is fed in.
struct Shell {
    explicit Shell(viewer::ShellWelcomeFacts facts = {})
        : shell(std::make_shared<ShellSession>(sender, [facts] { return facts; }, languageText)) {
        shell->setListener(listener);
    }
    // Feeds the text to the session as the raw bytes of an agent reply of the given type.
    void reply(uint32_t type, const std::string& text) {
        shell->HandleNewSystemShellPacket(type, noxa::bytesOf(text));
    }
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::shared_ptr<RecordingShellListener> listener = std::make_shared<RecordingShellListener>();
    std::shared_ptr<ShellSession> shell;
};

// One outgoing case: an action run on a session that has already opened a "normal" shell, and the
// single packet it must send.
struct OutgoingCase {
    const char* name;
    std::function<void(ShellSession&)> act;
    uint32_t type;
    // "ID" stands for the magic id of the shell opened before the action.
    std::string text;
    // The session event recorded, if any: code and text.
    uint32_t event;
    // Compared only when the event code is nonzero.
    std::string eventText;
};

// In these cases, type 272 opens a shell, 274 carries a command line, script or ctrl-break, 275
// closes and 276 asks about PowerShell. A command line is sent raw, while a script is
// entity-escaped; both gain a trailing newline.
TEST(ShellSessionTest, OutgoingMessagesAreTheAgentsTexts) {
    const std::vector<OutgoingCase> cases = {
        {"open", [](ShellSession& s) { s.initializeRmtSysShellCmd("powershell"); }, 272,
         "<magicid>NEW</magicid><shelltype>powershell</shelltype>", 1536, ""},
        {"empty line", [](ShellSession& s) { s.sendCommandLine(""); }, 274, "<magicid>ID</magicid><cmd>\n</cmd>", 1537,
         ""},
        {"command left raw", [](ShellSession& s) { s.sendCommandLine("type a<&b"); }, 274,
         "<magicid>ID</magicid><cmd>type a<&b\n</cmd>", 1537, "type a<&b"},
        {"script escaped", [](ShellSession& s) { s.sendScript("echo \"<&'>\"", ".bat"); }, 274,
         "<magicid>ID</magicid><cmd>echo &quot;&lt;&amp;&#x27;&gt;&quot;\n</cmd>", 1538, "echo \"<&'>\""},
        {"ctrl break", [](ShellSession& s) { s.sendShellCtrlBreak(); }, 274,
         "<magicid>ID</magicid><ctrlbreak>true</ctrlbreak>", 0, ""},
        {"close", [](ShellSession& s) { s.closeRmtSysShellCmd(); }, 275, "<magicid>ID</magicid>", 0, ""},
        {"powershell query", [](ShellSession& s) { s.sendQueryPowerShellInstalled(); }, 276,
         "<query>is_powershell_installed</query>", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        // Every case opens a shell first, so the session has an id that the later replacement of
        // "ID" can use.
        s.shell->initializeRmtSysShellCmd("normal");
        const std::string id = s.shell->latestMagicId();
        // An id is "MID" followed by exactly 17 digits.
        ASSERT_TRUE(std::regex_match(id, std::regex("MID[0-9]{17}"))) << id;
        // Clearing here leaves only the packet and event made by the case's action to be checked.
        s.sender->packets.clear();
        s.sender->events.clear();
        c.act(*s.shell);
        ASSERT_EQ(s.sender->packets.size(), 1u);
        std::string expected = c.text;
        // Only the two letters "ID" are replaced, so the closing tag after them stays intact; text
        // without "ID</magicid>" is compared as written.
        if (const size_t at = expected.find("ID</magicid>"); at != std::string::npos) expected.replace(at, 2, id);
        // "NEW" takes the id that exists after the action, and that id must differ from the one
        // made by the first open.
        if (const size_t at = expected.find("NEW"); at != std::string::npos) {
            expected.replace(at, 3, s.shell->latestMagicId());
            EXPECT_NE(s.shell->latestMagicId(), id) << "every open makes a new id";
        }
        EXPECT_EQ(s.sender->packets[0].type, c.type);
        EXPECT_EQ(s.sender->packets[0].text, expected);
        // An event code of 0 means the action must record no session event at all.
        if (c.event == 0) {
            EXPECT_TRUE(s.sender->events.empty());
        } else {
            ASSERT_EQ(s.sender->events.size(), 1u);
            EXPECT_EQ(s.sender->events[0].code, c.event);
            EXPECT_EQ(s.sender->events[0].text, c.eventText);
        }
    }
}

// A close with no shell opened still goes out, with an empty id. After a start reply under the
// current id, the close alone clears the started flag, without any reply from the agent.
TEST(ShellSessionTest, CloseBeforeAnyOpenSendsAnEmptyIdAndACloseStopsTheShell) {
    Shell s;
    s.shell->closeRmtSysShellCmd();
    ASSERT_EQ(s.sender->packets.size(), 1u);
    EXPECT_EQ(s.sender->packets[0].text, "<magicid></magicid>");

    s.shell->initializeRmtSysShellCmd("normal");
    s.reply(272, "<magicid>" + s.shell->latestMagicId() + "</magicid>");
    ASSERT_TRUE(s.shell->isShellStarted());
    s.shell->closeRmtSysShellCmd();
    EXPECT_FALSE(s.shell->isShellStarted());
}

// Only ids this session made are accepted. A reply with no id, an empty id or an id never issued
// is dropped without any listener call. Output under an earlier id of this session still reaches
// the tab. Only a start reply under the latest id marks the shell as started.
TEST(ShellSessionTest, OnlyShellsThisSessionOpenedCount) {
    Shell s;
    // Before any open, nothing the agent reports is a shell of ours.
    s.reply(272, "<magicid>MID20260101000000000</magicid><shelltype>normal</shelltype>");
    s.reply(272, "<shelltype>normal</shelltype>");
    s.reply(274, "<magicid>MID20260101000000000</magicid><data>injected</data>");
    EXPECT_FALSE(s.shell->isShellStarted());
    EXPECT_TRUE(s.listener->calls.empty());

    s.shell->initializeRmtSysShellCmd("normal");
    const std::string older = s.shell->latestMagicId();
    s.shell->closeRmtSysShellCmd();
    s.shell->initializeRmtSysShellCmd("powershell");
    // A start reply under an id the session never made leaves the shell not started.
    s.reply(272, "<magicid>MIDforeign</magicid><shelltype>powershell</shelltype>");
    s.reply(274, "<magicid></magicid><data>no id</data>");
    EXPECT_FALSE(s.shell->isShellStarted());
    // The older id was closed, yet its late output is still shown.
    s.reply(274, "<magicid>" + older + "</magicid><data>late</data>");
    EXPECT_EQ(s.listener->calls, std::vector<std::string>{"out late"}) << "an older shell of ours still shows";
    s.reply(272, "<magicid>" + s.shell->latestMagicId() + "</magicid><shelltype>powershell</shelltype>");
    EXPECT_TRUE(s.shell->isShellStarted());
}

struct ReplyCase {
    const char* name;
    viewer::ShellWelcomeFacts facts;
    uint32_t type;
    std::string payload;
    std::vector<std::string> calls;
};

// A start reply clears the output, sets the shell type (which defaults to "normal" and passes
// "bash" unchanged), then writes one welcome line between two separators. The facts choose the
// brand that replaces #productname#, and the "powershell" type picks a different line key. The
// magicid tag is matched even in upper case. Output is entity-decoded exactly once, so "&amp;lt;"
// becomes "&lt;". For 276, versions 5.1 and 7.2.1 give "ps5", and versions 4.0, empty and "x.9"
// give "old".
TEST(ShellSessionTest, RepliesReachTheTab) {
    // Expected calls for a start reply under default facts with the "normal" type.
    const std::vector<std::string> steerwell = {"clear", "type normal", "out ----", "out normal_shell_line1 of Steerwell",
                                                "out ----"};
    const std::vector<ReplyCase> cases = {
        {"started without an id", {}, 272, "<shelltype>normal</shelltype>", {}},
        {"started under a foreign id", {}, 272, "<magicid>MIDother</magicid><shelltype>normal</shelltype>", {}},
        {"started without a type", {}, 272, "<magicid>M</magicid>", steerwell},
        {"started, odd type", {}, 272, "<magicid>M</magicid><shelltype>bash</shelltype>",
         {"clear", "type bash", "out ----", "out normal_shell_line1 of Steerwell", "out ----"}},
        {"second brand", {.flavour = 7, .isQUIL = true}, 272, "<MAGICID>M</MAGICID><shelltype>normal</shelltype>",
         {"clear", "type normal", "out ----", "out normal_shell_line1 of Jessa Wexo", "out ----"}},
        {"background session", {.flavour = 3, .isQUIL = true}, 272, "<magicid>M</magicid>",
         {"clear", "type normal", "out ----", "out normal_shell_line1 of Quil", "out ----"}},
        {"powershell", {}, 272, "<magicid>M</magicid><shelltype>powershell</shelltype>",
         {"clear", "type powershell", "out ----", "out powershell_line2 of Steerwell", "out ----"}},
        {"output", {}, 274, "<magicid>M</magicid><data>C:\\&gt; dir</data>", {"out C:\\> dir"}},
        {"escaped closing tag kept whole", {}, 274, "<magicid>M</magicid><data>a&lt;/data&gt;b</data>",
         {"out a</data>b"}},
        {"escaped entities read once", {}, 274, "<magicid>M</magicid><data>a &amp;lt; b &amp;amp; c</data>",
         {"out a &lt; b &amp; c"}},
        {"output without an id", {}, 274, "<data>lost</data>", {}},
        {"output under a foreign id", {}, 274, "<magicid>MIDother</magicid><data>lost</data>", {}},
        {"output without data", {}, 274, "<magicid>M</magicid>", {}},
        {"windows-1252", {}, 274, "<magicid>M</magicid><data>caf\xe9 \x80</data>", {"out caf\xc3\xa9 \xe2\x82\xac"}},
        {"ps 5.1", {}, 276, "<powershell_installed>TRUE</powershell_installed><powershell_version>5.1</powershell_version>",
         {"installed", "ps5"}},
        {"ps 7.2", {}, 276, "<powershell_installed>1</powershell_installed><powershell_version>7.2.1</powershell_version>",
         {"installed", "ps5"}},
        {"ps 4.0", {}, 276, "<powershell_installed>true</powershell_installed><powershell_version>4.0</powershell_version>",
         {"installed", "old"}},
        {"empty version", {}, 276, "<powershell_installed>yes</powershell_installed><powershell_version></powershell_version>",
         {"missing", "old"}},
        {"version x", {}, 276, "<powershell_version>x.9</powershell_version>", {"missing", "old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(c.facts);
        // Output replies (274) are shown for a shell that is opened but has no start reply yet.
        s.shell->initializeRmtSysShellCmd("normal");
        // "M" stands for the id of the shell just opened.
        const std::string payload =
            std::regex_replace(c.payload, std::regex(">M</"), ">" + s.shell->latestMagicId() + "</");
        s.reply(c.type, payload);
        EXPECT_EQ(s.listener->calls, c.calls);
        // For start replies, the started flag must be set exactly when the tab received any call.
        if (c.type == 272) {
            EXPECT_EQ(s.shell->isShellStarted(), !c.calls.empty()) << "only a start of our shell marks it";
        }
    }
}

}  // namespace
