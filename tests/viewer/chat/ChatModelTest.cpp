// The chat model against a recording connection and panel: what each
// received chat packet shows, what the hidden control messages change and
// answer, and how a chat message is built for each kind of agent.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ChatFakes.h"
#include "noxautils/Bytes.h"
#include "viewer/chat/ChatModel.h"
#include "viewer/chat/ChatRules.h"
#include "viewer/feature/ChatMessageBuilder.h"
#include "viewer/session/ServerSessionData.h"

namespace {

using chattest::Panel;
using chattest::Sender;
using viewer::ChatModel;

// Copies the string byte for byte, with no change of encoding.
noxa::Bytes bytes(const std::string& text) { return noxa::Bytes(text.begin(), text.end()); }

// A language lookup that maps only the unnamed-peer key to "Customer" and returns any other key
// unchanged.
std::string language(const std::string& key) { return key == viewer::chat_rules::kUnnamedPeerKey ? "Customer" : key; }

class ChatModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old model holds a pointer to `panel` and shares `session` and `sender`, so it is
        // destroyed before they are replaced. The tests call this again inside their loops to
        // start each case fresh.
        model.reset();
        session = std::make_shared<viewer::ServerSessionData>();
        sender = std::make_shared<Sender>();
        // Assigned in place, so the address given to the new model below is the same one.
        panel = Panel{};
        session->updateLaunch([](viewer::LaunchValues& launch) {
            // The username shows up in the `<user>` element of messages built for newer agents.
            launch.Username = "tech@example.com";
            launch.TechName = "Ana";
        });
        model = std::make_unique<ChatModel>(
            ChatModel::Services{.sender = sender,
                                .session = session,
                                .comserverURL = "",
                                .poster = nullptr,
                                .language = language,
                                .addRemoteKeyboardLayout = [this](const std::string& layout) { layouts.push_back(layout); }},
            &panel);
    }

    // Sets the facts the model reads when it builds and reads messages: the internal version, the
    // protocol version and whether peers take XML messages.
    void agent(const std::string& internalVersion, const std::string& protocol = "4.10.00", bool xmlPeers = false) {
        session->updateAgent([&](viewer::AgentValues& values) {
            values.InternalVersion = internalVersion;
            values.ProtocolVersion = protocol;
            values.ClientSupportsChatPeerXMLMsgs = xmlPeers;
        });
    }
    // Delivers `payload` to the model as a received chat packet of `type`.
    void receive(uint32_t type, const std::string& payload) { model->HandleNewChatPacket(type, bytes(payload)); }

    std::shared_ptr<viewer::ServerSessionData> session;
    std::shared_ptr<Sender> sender;
    Panel panel;
    std::vector<std::string> layouts;
    std::unique_ptr<ChatModel> model;
};

// The markers' form: 64 letters and digits on each side; the closing one
// ends in "></a>" for control texts.
const std::regex kMarked(R"(<b>[A-Za-z0-9]{64}</b>(.*)<a>[A-Za-z0-9]{64}></a>)");

TEST_F(ChatModelTest, ReceivedChatPacketsShowAsPeerLinesWithTheirEvents) {
    struct Case {
        const char* name;
        std::string systemInfo;  // sent first, when not empty
        uint32_t type;
        std::string payload;
        std::string message;
        std::string nickname;
        uint32_t event;
    };
    const std::string cafeUtf8 = "caf\xC3\xA9";
    // Type 96 is a plain message and records event 103. Type 105 is XML: it records event 104 and
    // takes the nickname from `<name>`. "user_default" becomes "other tech", and a missing `<msg>`
    // still shows a line with empty text. From Windows, the UTF-8 bytes are read as single legacy
    // bytes, so each one becomes its own two-byte UTF-8 form. The single high byte is converted to
    // the UTF-8 form in `cafeUtf8`.
    const std::vector<Case> cases = {
        {"utf-8 from a unicode Mac applet", "OS Name: Mac OS X", 96, cafeUtf8, cafeUtf8, "", 103},
        {"the same bytes from Windows", "OS Name: Windows 10", 96, cafeUtf8, "caf\xC3\x83\xC2\xA9", "", 103},
        {"windows-1252 from Windows", "OS Name: Windows 10", 96, "caf\xE9", cafeUtf8, "", 103},
        {"xml message", "", 105, "<name>Bo</name><msg>hi</msg>", "hi", "Bo", 104},
        {"default user", "", 105, "<name>user_default</name><msg>hi</msg>", "hi", "other tech", 104},
        {"no msg element", "", 105, "<name>Bo</name>", "", "Bo", 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so system information from one case cannot change how the
        // next one decodes.
        SetUp();
        if (!c.systemInfo.empty()) {
            receive(101, c.systemInfo);
            // A Mac applet from 5.98.98 on sends UTF-8.
            if (c.systemInfo.find("Mac") != std::string::npos) receive(101, "applet 6.0.1");
            // System information packets add their own grey line and event. They are cleared so
            // that only the message's line and event are counted.
            panel.lines.clear();
            sender->events.clear();
        }
        receive(c.type, c.payload);
        ASSERT_EQ(panel.lines.size(), 1u);
        EXPECT_EQ(panel.lines[0].text, c.message);
        // Received chat messages are kind 1, whatever their packet type.
        EXPECT_EQ(panel.lines[0].kind, 1);
        EXPECT_EQ(panel.lines[0].nickname, c.nickname);
        ASSERT_EQ(sender->events.size(), 1u);
        EXPECT_EQ(sender->events[0].first, c.event);
    }
}

TEST_F(ChatModelTest, SystemInformationSetsTheModelInfoAndShowsAGreyLine) {
    // An "OS Name" line naming Mac OS X sets the connection OS to 1.
    receive(101, "OS Name: Mac OS X 14");
    ASSERT_TRUE(model->modelInfo());
    EXPECT_EQ(model->modelInfo()->connectionOS, 1u);
    // A text with "Applet" marks the peer as an applet, and version 5.98.97 is still below the
    // UTF-8 threshold.
    receive(101, "5.98.97 Applet");
    EXPECT_TRUE(model->modelInfo()->applet);
    EXPECT_FALSE(model->modelInfo()->nonLegacyEncodingVersion);
    receive(101, "5.98.100 applet");
    // Compared as strings, "100" would sort before "98". Compared by value, 100 > 98 puts the
    // version past the threshold.
    EXPECT_TRUE(model->modelInfo()->nonLegacyEncodingVersion) << "digit runs compare by value";
    ASSERT_EQ(panel.sysInfo.size(), 3u);
    EXPECT_EQ(panel.lines.back().kind, 4);
    // Each system information text shows as a kind-4 line and records event 512 with the full
    // text.
    EXPECT_EQ(sender->events.back(), std::make_pair(512u, std::string("5.98.100 applet")));
}

TEST_F(ChatModelTest, NicknamesCountPeersAndEmptyOnesBecomeCustomer) {
    agent("44000", "4.10.00", true);
    // With XML peers, the name is read from between the markers. Here the markers are short, so
    // the reader does not check their length.
    receive(99, "<b>x</b><name>Bo</name><a>y></a>");
    // An empty nickname turns into the unnamed-peer key, which `language` maps to "Customer".
    receive(99, "");
    EXPECT_EQ(panel.nicknames, (std::vector<std::string>{"Bo", "Customer"}));
    // Each nickname packet counts one more peer, so two packets give 2.
    EXPECT_EQ(model->currentPeerCount(), 2);
    agent("44000", "4.10.00", false);
    receive(99, "<name>Cy</name>");
    EXPECT_EQ(panel.nicknames.back(), "<name>Cy</name>") << "without XML peers the whole text is the name";
}

TEST_F(ChatModelTest, TypingAndUnknownTypes) {
    // Type 97 shows typing and 98 clears it. Both payloads are ignored.
    receive(97, "ignored");
    receive(98, "");
    EXPECT_EQ(panel.typingNotices, (std::vector<bool>{true, false}));
    // Types 100 and 103 received here show nothing, send nothing and record nothing.
    receive(100, "x");
    receive(103, "x");
    EXPECT_TRUE(panel.lines.empty());
    EXPECT_TRUE(sender->packets.empty());
    EXPECT_TRUE(sender->events.empty());
}

TEST_F(ChatModelTest, HiddenMessageSetsTheFlagThenBlocksRecordsAndReplies) {
    bool uacAtBlock = false;
    panel.onBlock = [&] { uacAtBlock = session->agent()->UACEnabled; };
    // "TRUE" sets the UAC flag and "Yes" reads as blocked. The block is feature 0.
    receive(102, "<UAC_ENABLED>TRUE</UAC_ENABLED><REMOTE_DESKTOP_BLOCKED>Yes</REMOTE_DESKTOP_BLOCKED>");
    EXPECT_TRUE(session->agent()->UACEnabled);
    EXPECT_TRUE(uacAtBlock) << "the flag is set before the block";
    EXPECT_EQ(panel.blocks, (std::vector<std::pair<int32_t, bool>>{{0, true}}));
    // The event is recorded before the reply packet, which goes back on the same type, 102.
    EXPECT_EQ(sender->log, (std::vector<std::string>{"event 4096", "packet 102"}));
    std::smatch reply;
    // The reply echoes the blocked state as 1 inside fresh markers.
    ASSERT_TRUE(std::regex_match(sender->packets[0].second, reply, kMarked));
    EXPECT_EQ(reply[1], "<REMOTE_DESKTOP_BLOCKED>1</REMOTE_DESKTOP_BLOCKED>");

    // An empty element reads as false: unblocked, event 4097, reply 0.
    receive(102, "<REMOTE_DESKTOP_BLOCKED/>");
    EXPECT_EQ(panel.blocks.back(), std::make_pair(0, false));
    EXPECT_EQ(sender->events.back().first, 4097u);
    ASSERT_TRUE(std::regex_match(sender->packets.back().second, reply, kMarked));
    EXPECT_EQ(reply[1], "<REMOTE_DESKTOP_BLOCKED>0</REMOTE_DESKTOP_BLOCKED>");
}

TEST_F(ChatModelTest, HiddenMessageElements) {
    receive(102, "<USER_HAS_ADMIN_PRIVILEGES>false</USER_HAS_ADMIN_PRIVILEGES>");
    // The test expects the flag to stay set when given lowercase "false".
    EXPECT_TRUE(session->agent()->UserHasAdmin) << "only \"FALSE\" clears it";
    receive(102, "<USER_HAS_ADMIN_PRIVILEGES>FALSE</USER_HAS_ADMIN_PRIVILEGES>");
    EXPECT_FALSE(session->agent()->UserHasAdmin);

    // A granted elevation sets three flags at once: elevation, request done and admin.
    receive(102, "<PRIVILEGE_ELEVATION_GRANTED>TRUE</PRIVILEGE_ELEVATION_GRANTED>");
    EXPECT_TRUE(session->agent()->PrivilegeElevation);
    EXPECT_TRUE(session->agent()->RequestAdminPrivilegeDone);
    EXPECT_TRUE(session->agent()->UserHasAdmin);

    receive(102,
            "<APPLET_CLOSED_BY_CLIENT>TRUE</APPLET_CLOSED_BY_CLIENT><CONNECTED_TECH_COUNT>3</CONNECTED_TECH_COUNT>"
            "<SYSTEM_SHELL_BLOCKED>NO</SYSTEM_SHELL_BLOCKED><VIDEO_RECORDING_BLOCKED>1</VIDEO_RECORDING_BLOCKED>"
            "<REMOTE_REGISTRY_BLOCKED>t</REMOTE_REGISTRY_BLOCKED>"
            "<DOWNLOAD_REMOTE_FILE>a.txt</DOWNLOAD_REMOTE_FILE><PRINT_REMOTE_FILE>b.pdf</PRINT_REMOTE_FILE>"
            "<REMOTE_KEYBOARD_INFO><layout>German</layout></REMOTE_KEYBOARD_INFO>"
            "<QUICK_DASHBOARD_INFORMATION><r/></QUICK_DASHBOARD_INFORMATION>");
    EXPECT_EQ(panel.appletClosed, 1);
    EXPECT_EQ(panel.technicians, 3);
    // The technician count also becomes the model's peer count.
    EXPECT_EQ(model->currentPeerCount(), 3);
    // The one false block comes from "NO". Both "1" and "t" read as true.
    EXPECT_EQ(panel.blocks, (std::vector<std::pair<int32_t, bool>>{{1, false}, {5, true}, {4, true}}));
    EXPECT_EQ(panel.downloads, std::vector<std::string>{"a.txt"});
    EXPECT_EQ(panel.prints, std::vector<std::string>{"b.pdf"});
    EXPECT_EQ(layouts, std::vector<std::string>{"German"});
    EXPECT_EQ(panel.dashboards, std::vector<std::string>{"<r/>"});

    sender->log.clear();
    // An element the model does not know changes nothing and sends nothing.
    receive(102, "<NOTHING_KNOWN>1</NOTHING_KNOWN>");
    EXPECT_TRUE(sender->log.empty());
}

TEST_F(ChatModelTest, MessagesAreBuiltForTheAgentAndPeers) {
    struct Case {
        const char* name;
        std::string internal;
        std::string protocol;
        int peers;
        uint32_t type;
        std::string body;  // the text inside the markers, or the whole payload
    };
    // The identifier is taken once and matched against later messages, so it stays the same from
    // call to call.
    const std::string id = viewer::ChatMessageBuilder::messageIdentifier();
    // 44999 with protocol 4.20.00 and one peer sends plain type 96, in the given UTF-8. A second
    // peer switches to XML type 105 with the message in windows-1252. Internal version 45000 adds
    // `<id>` and `<user>` ahead of the name and message.
    const std::vector<Case> cases = {
        {"older agent, one peer", "44999", "4.20.00", 1, 96, "h\xC3\xA9llo"},
        {"several peers", "44999", "4.20.00", 2, 105, "<name>Ana</name><msg>h\xE9llo</msg>"},
        {"newer agent", "45000", "4.20.00", 1, 105,
         "<id>" + id + "</id><user>tech@example.com</user><name>Ana</name><msg>h\xE9llo</msg>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        agent(c.internal, c.protocol);
        // Each nickname packet adds one peer, so a case with 2 peers takes the multi-peer path.
        for (int i = 0; i < c.peers; ++i) receive(99, "peer");
        ASSERT_TRUE(model->SendMessage("h\xC3\xA9llo", "Ana"));
        ASSERT_EQ(sender->packets.size(), 1u);
        EXPECT_EQ(sender->packets[0].first, c.type);
        std::smatch inner;
        // Plain messages carry no markers, so the whole payload is compared.
        if (c.type == 96) {
            EXPECT_EQ(sender->packets[0].second, c.body);
        } else {
            ASSERT_TRUE(std::regex_match(sender->packets[0].second, inner, kMarked));
            EXPECT_EQ(inner[1], c.body);
        }
        // Whatever the wire form, the session event keeps the original UTF-8 text under event 102.
        EXPECT_EQ(sender->events.back(), std::make_pair(102u, std::string("h\xC3\xA9llo")));
    }

    // Above protocol 4.20.00 a plain message becomes a UTF-8 XML message
    // whose closing marker has no extra ">".
    SetUp();
    // The numeric compare puts "4.20.01" above "4.20.00", so this older agent takes the UTF-8 XML
    // form.
    agent("44999", "4.20.01");
    ASSERT_TRUE(model->SendMessage("h\xC3\xA9llo", "Ana"));
    EXPECT_EQ(sender->packets[0].first, 105u);
    EXPECT_TRUE(std::regex_match(sender->packets[0].second,
                                 std::regex("<b>[A-Za-z0-9]{64}</b><id>" + id +
                                            "</id><user>tech@example.com</user><name>Ana</name>"
                                            "<msg>h\xC3\xA9llo</msg><a>[A-Za-z0-9]{64}</a>")));
}

TEST_F(ChatModelTest, EveryPacketHasFreshMarkers) {
    agent("45000");
    ASSERT_TRUE(model->SendMessage("one", "Ana"));
    ASSERT_TRUE(model->SendMessage("one", "Ana"));
    // The body and the identifier are the same in both packets, so the difference lies in the
    // markers.
    EXPECT_NE(sender->packets[0].second, sender->packets[1].second);
}

TEST_F(ChatModelTest, ATextWindows1252CannotHoldIsNotSentNorRecorded) {
    agent("45000");
    // This UTF-8 text has no windows-1252 form, so the send fails before any packet or event is
    // made.
    EXPECT_FALSE(model->SendMessage("\xE4\xBD\xA0\xE5\xA5\xBD", "Ana"));
    EXPECT_TRUE(sender->packets.empty());
    EXPECT_TRUE(sender->events.empty());
}

TEST(ChatMessageBuilderTest, NicknamesAndControlTexts) {
    viewer::ChatPeerFacts xml{.protocolVersion = "4.10.00", .supportsXmlPeerMessages = true, .username = "u"};
    viewer::ChatPeerFacts plain{.protocolVersion = "4.10.00", .supportsXmlPeerMessages = false, .username = "u"};
    // Reads the payload back as a string. Each `build` call below is expected to return a packet.
    const auto text = [](const std::optional<viewer::ChatPacket>& packet) {
        return std::string(packet->payload.begin(), packet->payload.end());
    };
    std::smatch inner;
    // Type 99 with XML facts wraps the name in `<name>` and markers. With plain facts, the name
    // goes out as it is.
    const std::string nick = text(viewer::ChatMessageBuilder::build(99, "Ana", "", xml));
    ASSERT_TRUE(std::regex_match(nick, inner, kMarked));
    EXPECT_EQ(inner[1], "<name>Ana</name>");
    EXPECT_EQ(text(viewer::ChatMessageBuilder::build(99, "Ana", "", plain)), "Ana");
    EXPECT_EQ(text(viewer::ChatMessageBuilder::build(100, "x", "", plain)), "x");
    // The typing packet is marked even with plain facts, and its body is empty.
    const std::string typing = text(viewer::ChatMessageBuilder::build(97, "", "", plain));
    ASSERT_TRUE(std::regex_match(typing, inner, kMarked));
    EXPECT_EQ(inner[1], "");
    EXPECT_EQ(text(viewer::ChatMessageBuilder::build(101, "as is", "", plain)), "as is");
    // Always 41 characters long.
    EXPECT_EQ(viewer::ChatMessageBuilder::messageIdentifier().size(), 41u);

    // Digit runs compare by value: 9 < 10. "00" equals "0", and "01" is above "00".
    EXPECT_LT(viewer::compareNumericRuns("4.9.0", "4.10.0"), 0);
    EXPECT_EQ(viewer::compareNumericRuns("4.20.00", "4.20.0"), 0);
    EXPECT_GT(viewer::compareNumericRuns("4.20.01", "4.20.00"), 0);
}

}  // namespace
