// The remote computer's terminal sessions: the agent's list and notices,
// the menu titles, and the switch and log-off requests.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AdminTestSupport.h"
#include "viewer/admin/WTSController.h"

namespace {

using admintest::RecordingSender;
using viewer::WTSController;
using viewer::WTSSession;

// Stands in for the session window. getVuConn hands out the recording sender only while
// `connected` is true, so clearing that flag makes the controller see no connection. The two
// callbacks append each call in order, so a test can compare the whole sequence of warnings shown
// or hidden and of users reported.
class FakeSessionWindow final : public viewer::WTSSessionWindow {
public:
    std::shared_ptr<viewer::PacketSender> getVuConn() override { return connected ? sender : nullptr; }
    void ChangeVisibleStatusSwitchingSession(bool visible) override { warnings.push_back(visible); }
    void HandleRemoteUserReceived(const std::string& name) override { users.push_back(name); }

    bool connected = true;
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender>();
    std::vector<bool> warnings;
    std::vector<std::string> users;
};

// Builds one WTSSession element with the documents and home paths fixed at "D" and "H". The
// desktop defaults to a non-empty path because an empty desktop path is expected to stop the
// console user from being reported. Passing "" gives an empty desktop_path element, which is not
// the same as leaving the element out.
std::string sessionXml(const std::string& id, const std::string& name, const std::string& state,
                       const std::string& user, const std::string& desktop = "C:\\Users\\x\\Desktop") {
    return "<WTSSession><id>" + id + "</id><name>" + name + "</name><state>" + state + "</state><username>" + user +
           "</username><desktop_path>" + desktop + "</desktop_path><documents_path>D</documents_path>"
           "<home_path>H</home_path></WTSSession>";
}

// The three sessions of a typical server: services, the console with bob,
// and a remote-desktop session.
const std::string kThreeSessions = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><sessions>" +
                                   sessionXml("0", "Services", "4", "") + sessionXml("1", "Console", "0", "bob") +
                                   sessionXml("2", "RDP-Tcp#3", "0", "alice") + "</sessions>";

class WTSControllerTest : public ::testing::Test {
protected:
    // The byte view points straight at the string's characters, so `text` must stay alive for the
    // whole synchronous call.
    void packet(uint32_t type, const std::string& text) {
        controller.ProcessWTSPacket(type, noxa::ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    std::shared_ptr<FakeSessionWindow> window = std::make_shared<FakeSessionWindow>();
    // Declared after `window`, so the fake already exists when the controller is built from it.
    WTSController controller{window};
};

// Type 89 carries the session list. No type 91 notice has arrived yet, so lastSelectedID still
// holds -1, while getLastSelectedID falls back to the id of the active "Console" session, 1.
// GetSelectedSession then resolves that id to bob's entry.
TEST_F(WTSControllerTest, TheListReportsTheConsoleUserAndSelectsTheConsole) {
    packet(89, kThreeSessions);
    ASSERT_TRUE(controller.WTSSessions());
    ASSERT_EQ(controller.WTSSessions()->size(), 3u);
    EXPECT_EQ(controller.WTSSessions()->at(1).username, "bob");
    EXPECT_EQ(controller.WTSSessions()->at(1).homePath, "H");
    EXPECT_EQ(window->users, (std::vector<std::string>{"bob"}));
    EXPECT_EQ(controller.lastSelectedID(), -1);
    EXPECT_EQ(controller.getLastSelectedID(), 1);
    ASSERT_TRUE(controller.GetSelectedSession());
    EXPECT_EQ(controller.GetSelectedSession()->desktopPath, "C:\\Users\\x\\Desktop");
    // Session 0 has state "4", the state the menu titles show as Disconnected. Id 9 is not in the
    // list and reports false, not disconnected.
    EXPECT_TRUE(controller.SessionIsDisconnected(0));
    EXPECT_FALSE(controller.SessionIsDisconnected(2));
    EXPECT_FALSE(controller.SessionIsDisconnected(9));
}

TEST_F(WTSControllerTest, ConsoleNoticeFollowsNameStateAndDesktop) {
    // Lower case still reports the user, but is not chosen as the console.
    packet(89, "<s>" + sessionXml("5", "console", "0", "carol") + "</s>");
    EXPECT_EQ(window->users, (std::vector<std::string>{"carol"}));
    EXPECT_EQ(controller.getLastSelectedID(), -1);
    // An empty desktop path, or another state, reports nobody.
    packet(89, "<s>" + sessionXml("1", "Console", "0", "dave", "") + sessionXml("2", "Console", "4", "erin") + "</s>");
    EXPECT_EQ(window->users.size(), 1u);
    // A missing desktop path counts as given.
    packet(89, "<s><WTSSession><id>1</id><name>Console</name><state>0</state><username>fay</username></WTSSession></s>");
    EXPECT_EQ(window->users.back(), "fay");
}

// Titles take the form "#id - user [ name ] - State" and are compared character for character,
// spaces included. State 0 is Active, 4 is Disconnected, 1 is Connected, and 12 adds no state at
// all. The title is empty when both name and user are empty, or when the id or the state is
// missing.
TEST_F(WTSControllerTest, MenuTitles) {
    struct Case {
        WTSSession session;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{._id = "1", .name = "Console", .state = "0", .username = "bob"}, "#1 - bob [ Console ] - Active"},
        {{._id = "2", .name = "RDP", .state = "4"}, "#2 - [ RDP ]- Disconnected"},
        {{._id = "3", .state = "1", .username = "al"}, "#3 - al - Connected"},
        {{._id = "4", .name = "X", .state = "12", .username = ""}, "#4 - [ X ]"},
        {{._id = "5", .name = "", .state = "0", .username = ""}, ""},
        {{._id = "6", .state = "0"}, ""},
        {{.name = "Console", .state = "0"}, ""},
        {{._id = "7", .name = "Console"}, ""},
    };
    // getPrettyName is static and takes a pointer, so no list or controller state affects the
    // title.
    for (const auto& c : cases) EXPECT_EQ(WTSController::getPrettyName(&c.session), c.title);
    EXPECT_EQ(WTSController::getPrettyName(nullptr), "");
}

// The element name is matched without regard to case (SESSIONID and sessionid), and an empty
// element reads as 0. 99999999999 is larger than any int32, so it is expected to clamp to
// INT32_MAX rather than wrap around.
TEST_F(WTSControllerTest, NoticesSetTheSelectionAndHideTheWarning) {
    packet(91, "<SESSIONID>3</SESSIONID>");
    EXPECT_EQ(controller.lastSelectedID(), 3);
    packet(91, "<data><sessionid/></data>");
    EXPECT_EQ(controller.lastSelectedID(), 0);
    packet(91, "<other>4</other>");
    EXPECT_EQ(controller.lastSelectedID(), 0) << "a notice without the element keeps the selection";
    packet(91, "<sessionid>99999999999</sessionid>");
    EXPECT_EQ(controller.lastSelectedID(), std::numeric_limits<int32_t>::max());
    // Four false entries, one for each notice, including the notice without the element: every
    // type 91 notice hides the switching warning.
    EXPECT_EQ(window->warnings, (std::vector<bool>{false, false, false, false}));
}

TEST_F(WTSControllerTest, ListsKeptEmptiedAndBounded) {
    packet(89, kThreeSessions);
    // Called directly with an empty string rather than through a type 89 packet.
    controller.ProcessWTSSessionsXML("");
    EXPECT_EQ(controller.WTSSessions()->size(), 3u) << "an empty list keeps the previous one";
    packet(89, "<sessions></sessions>");
    EXPECT_TRUE(controller.WTSSessions()->empty());
    packet(89, kThreeSessions);
    // The XML is cut off. The list is expected to become an empty vector, not null, so callers can
    // still dereference WTSSessions().
    packet(89, "<sessions><WTSSession>");
    ASSERT_TRUE(controller.WTSSessions());
    EXPECT_TRUE(controller.WTSSessions()->empty()) << "an unreadable list empties it";

    std::string many = "<s>";
    // The loop runs kMaxSessions + 1 times (i from 0 through kMaxSessions), one more than the
    // limit, so the check proves that the extra session is dropped.
    for (size_t i = 0; i <= WTSController::kMaxSessions; ++i) many += sessionXml(std::to_string(i), "S", "0", "u");
    packet(89, many + "</s>");
    EXPECT_EQ(controller.WTSSessions()->size(), WTSController::kMaxSessions);
}

TEST_F(WTSControllerTest, SwitchingSendsTheRequestAndWarnsUntilTheNotice) {
    packet(89, kThreeSessions);
    // Session 1 is the current one through the console fallback, so choosing it does nothing.
    // Session 0 is disconnected, so choosing it asks to log that session off. Session 2 is active
    // elsewhere, so choosing it switches to it.
    EXPECT_EQ(controller.menuChoice(1), WTSController::MenuChoice::Nothing);
    EXPECT_EQ(controller.menuChoice(0), WTSController::MenuChoice::AskToLogOff);
    ASSERT_EQ(controller.menuChoice(2), WTSController::MenuChoice::Switch);
    // The request goes out as type 88 with an upper-case SESSIONID element and shows the warning
    // (true). The selection changes only once the agent's type 91 notice arrives.
    controller.HandleChangeWTSSession(2);
    ASSERT_EQ(window->sender->packets.size(), 1u);
    EXPECT_EQ(window->sender->packets[0].type, 88u);
    EXPECT_EQ(window->sender->packets[0].text, "<SESSIONID>2</SESSIONID>");
    EXPECT_EQ(window->warnings, (std::vector<bool>{true}));
    EXPECT_EQ(controller.lastSelectedID(), 1) << "the selection waits for the agent";
    packet(91, "<sessionid>2</sessionid>");
    EXPECT_EQ(window->warnings, (std::vector<bool>{true, false}));
    EXPECT_EQ(controller.lastSelectedID(), 2);

    // Log-off uses type 90 with the same body and leaves the warnings untouched.
    controller.LogoutSessionByID(0);
    ASSERT_EQ(window->sender->packets.size(), 2u);
    EXPECT_EQ(window->sender->packets[1].type, 90u);
    EXPECT_EQ(window->sender->packets[1].text, "<SESSIONID>0</SESSIONID>");
    EXPECT_EQ(window->warnings.size(), 2u) << "logging off shows no warning";
}

// Nothing is sent and no warning is shown in any of the three cases: no list yet, an id missing
// from the list (7, for both switch and log-off), or getVuConn returning null.
TEST_F(WTSControllerTest, UnlistedSessionsAndNoConnectionSendNothing) {
    controller.HandleChangeWTSSession(1);  // no list yet
    packet(89, kThreeSessions);
    controller.HandleChangeWTSSession(7);
    controller.LogoutSessionByID(7);
    window->connected = false;
    controller.HandleChangeWTSSession(2);
    EXPECT_TRUE(window->sender->packets.empty());
    EXPECT_TRUE(window->warnings.empty());
}

}  // namespace
