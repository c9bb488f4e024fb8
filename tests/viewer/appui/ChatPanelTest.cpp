// The chat panel without a session window: the typing notices on the fake
// clock, the mini chat's place and flavour, a message the agent cannot be
// sent, and the request-details save against the HTTPS test back end.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/FormFields.h"
#include "support/QtApplication.h"
#include "viewer/app/ViewerTestSupport.h"
#include "viewer/chat/ChatRules.h"
#include "viewer/chatui/ChatViewController.h"
#include "viewer/chatui/ComServerDetailsPoster.h"
#include "viewer/session/ServerSessionData.h"

namespace {

using namespace std::chrono_literals;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Records each packet type sent and each session event added. The mutex guards both lists, and
// sent() reads under it.
class PanelPackets : public viewer::PacketSender {
public:
    void sendPacketWithType(uint32_t type, noxa::Bytes) override {
        std::lock_guard lock(mutex);
        types.push_back(type);
    }
    // The sender always reports a connection that is not peer-to-peer.
    bool isPeer2Peer() const override { return false; }
    bool addSessionEvent(uint32_t event, const std::string&, int64_t) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
        return true;
    }
    std::mutex mutex;
    std::vector<uint32_t> types;
    std::vector<uint32_t> events;
};

// The back-end posts, counting the answers that came back.
class CountingPoster : public viewer::ChatDetailsPoster {
public:
    // Forwards to the real ComServerDetailsPoster and counts each answer before handing it on, so
    // a test can wait until the count matches the number of saves it made.
    void post(const std::string& baseURL, const std::string& page, uint32_t port, const Fields& fields,
              std::function<void(const Answer&)> done) override {
        inner->post(baseURL, page, port, fields, [this, done = std::move(done)](const Answer& answer) {
            ++answers;
            done(answer);
        });
    }
    std::shared_ptr<viewer::ComServerDetailsPoster> inner = std::make_shared<viewer::ComServerDetailsPoster>();
    int answers = 0;
};

class ChatPanelTest : public viewertest::ViewerTestBase {
protected:
    void SetUp() override {
        // The Qt application is made first, since no QWidget may exist without one. The launch
        // values published below become the username, loginkey and idrequest fields of the posted
        // form.
        farlink::test::qtApplication();
        ViewerTestBase::SetUp();
        viewer::LaunchValues launch;
        launch.Username = "tech";
        launch.LoginKey = "secret-key";
        launch.RequestID = "77";
        launch.TechName = "Ana";
        session->publishLaunch(launch);
        session->updateAgent([](viewer::AgentValues& agent) { agent.InternalVersion = "45000"; });
        windowHolder = std::make_unique<QWidget>();
        // The hooks return this widget as the session window. At x 150 its 900-pixel width ends at
        // column 1049, and the mini chat is placed relative to this frame.
        windowHolder->setGeometry(150, 40, 900, 600);
        windowHolder->show();
    }
    void TearDown() override {
        panel.reset();
        windowHolder.reset();
        ViewerTestBase::TearDown();
    }
    // Each call builds a new controller and drops the old one, so per-panel state, such as a mini
    // chat closed by hand, starts fresh. The platform is always 0; only the flavour varies.
    void makePanel(int32_t flavour) {
        viewer::ChatWindowHooks hooks;
        hooks.sessionWindow = [this] { return windowHolder.get(); };
        panel = viewer::ChatViewController::initWithVuConnection(
            viewer::ChatViewController::Setup{.sender = sender,
                                              .session = session,
                                              .comserverURL = manager->comserverURL(),
                                              .poster = poster,
                                              .flavour = flavour,
                                              .platform = 0,
                                              .techName = "Ana"},
            std::move(hooks));
    }
    std::vector<uint32_t> sent() {
        std::lock_guard lock(sender->mutex);
        return sender->types;
    }
    // The fake clock only moves time forward; draining the main queue afterwards runs the timers
    // that fell due.
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        main->drain();
    }
    // Returns an empty string both when no dialog was shown and when the last one is hidden, so an
    // expected "" means no dialog is on screen.
    std::string dialogText() const {
        const QMessageBox* box = panel->lastDialog();
        return box && box->isVisible() ? box->text().toStdString() : std::string();
    }

    std::shared_ptr<viewer::ServerSessionData> session = std::make_shared<viewer::ServerSessionData>();
    std::shared_ptr<PanelPackets> sender = std::make_shared<PanelPackets>();
    std::shared_ptr<CountingPoster> poster = std::make_shared<CountingPoster>();
    std::unique_ptr<QWidget> windowHolder;
    std::shared_ptr<viewer::ChatViewController> panel;
};

TEST_F(ChatPanelTest, TypingNoticesFollowTheTwoSecondTimer) {
    makePanel(0);
    // Two changes in a row send the typing notice 97 only once. The stop notice 98 follows when
    // the timer reaches 2000 ms, not at 1999 ms.
    panel->controlTextDidChange();
    panel->controlTextDidChange();
    EXPECT_EQ(sent(), std::vector<uint32_t>{97}) << "typing on sends the notice once";
    advance(1999ms);
    EXPECT_EQ(sent(), std::vector<uint32_t>{97});
    advance(1ms);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{97, 98}));

    // A send stops the typing at once, and the timer's expiry once more.
    sender->types.clear();
    // The change starts typing again (97) and restarts the two-second timer.
    panel->controlTextDidChange();
    panel->inputTextTf()->setText("hello");
    panel->handleSendMsg();
    // The send puts out the line (105) and the stop notice (98) at once, right after the 97, and
    // empties the input field.
    EXPECT_EQ(sent(), (std::vector<uint32_t>{97, 105, 98}));
    EXPECT_TRUE(panel->inputTextTf()->text().isEmpty());
    // The timer started by the change is still running, so 2 s later a second 98 goes out.
    advance(2s);
    EXPECT_EQ(sent(), (std::vector<uint32_t>{97, 105, 98, 98}));
    EXPECT_TRUE(panel->chatTextArea()->toPlainText().contains("your_nickname hello"));
}

TEST_F(ChatPanelTest, AMessageWindows1252CannotHoldIsNotSentAndSaysSo) {
    makePanel(0);
    // The input is UTF-8 text that Windows-1252 cannot hold, so handleSendMsg refuses it.
    panel->inputTextTf()->setText(QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD"));
    panel->handleSendMsg();
    main->drain();
    // Only the stop notice 98 goes out, and no session event 102 is added.
    EXPECT_EQ(sent(), std::vector<uint32_t>{98}) << "only the stopped-typing notice";
    const std::vector<uint32_t> events = sender->events;
    EXPECT_EQ(std::count(events.begin(), events.end(), 102u), 0);
    const QString conversation = panel->chatTextArea()->toPlainText();
    // The refused text stays in the conversation, ahead of the "was not sent" note.
    EXPECT_LT(conversation.indexOf(QString::fromUtf8("\xE4\xBD\xA0")), conversation.indexOf("was not sent"))
        << conversation.toStdString();
}

TEST_F(ChatPanelTest, TheMiniChatSitsBesideTheWindowAndNeverOpensInFlavourTwo) {
    // Each pass makes a fresh panel, so closing the mini chat by hand in the first pass does not
    // carry over into the second.
    for (const int x : {150, 200}) {
        SCOPED_TRACE(x);
        makePanel(0);
        windowHolder->move(x, 40);
        main->drain();
        // A new message from the peer is what lets OpenMiniChat show the mini chat.
        panel->HandleNewChatMsg("hi", 1, "Bo");
        main->drain();
        panel->OpenMiniChat();
        ASSERT_TRUE(panel->miniChat()->isVisible());
        const QRect frame = windowHolder->frameGeometry();
        const QRect screen = windowHolder->screen()->availableGeometry();
        // Its size asked for is 300 × 360 inside the window manager's frame.
        const QRect mini = panel->miniChat()->frameGeometry();
        // The decoration is the frame size minus the client size. It is added to the requested 300
        // × 360 so that miniChatFrame's result compares frame with frame.
        const QSize decoration = mini.size() - panel->miniChat()->size();
        const auto expected = viewer::chat_rules::miniChatFrame(
            {frame.x(), frame.y(), frame.width(), frame.height()},
            {screen.x(), screen.y(), screen.width(), screen.height()}, 300 + decoration.width(),
            360 + decoration.height());
        EXPECT_EQ(viewer::chat_rules::Frame({mini.x(), mini.y(), mini.width(), mini.height()}), expected);
        // At 150 right of the window; at 200 at its left, where the screen
        // has no room beside it.
        if (x == 150) {
            // frame.right() is the window's last pixel column, so right() + 1 places the mini chat
            // flush against the window's right side.
            EXPECT_EQ(mini.left(), frame.right() + 1);
        }
        if (x == 200) {
            EXPECT_LT(mini.left(), frame.left());
        }
        // Closed by hand: it stays closed when the technician switches tabs.
        panel->miniChat()->close();
        // After a close by hand, OpenMiniChat leaves the mini chat shut.
        panel->OpenMiniChat();
        EXPECT_FALSE(panel->miniChat()->isVisible());
    }
    // Flavour 2 keeps the mini chat shut even after a new message.
    makePanel(2);
    panel->HandleNewChatMsg("hi", 1, "Bo");
    main->drain();
    panel->OpenMiniChat();
    EXPECT_FALSE(panel->miniChat()->isVisible());
}

TEST_F(ChatPanelTest, RequestDetailsAreSavedInOrderWithoutEmpties) {
    makePanel(1);
    // A field of spaces alone counts as empty: the save fails with a dialog and nothing is posted.
    panel->customerEmailTf()->setText("   ");
    panel->saveSessionDetailsClick();
    main->drain();
    EXPECT_EQ(dialogText(), "save_viewer_details_failed");
    EXPECT_TRUE(server.requests().empty());

    struct Case {
        std::string answer;
        std::string dialog;
    };
    int posts = 0;
    // The answer "1" shows the saved dialog. The padded "01" is not taken as success and shows no
    // dialog at all.
    for (const auto& c : {Case{"<result>1</result>", "saved_viewer_details"}, Case{"<result>01</result>", ""}}) {
        SCOPED_TRACE(c.answer);
        // The previous dialog is hidden so that dialogText reflects only this save.
        if (panel->lastDialog()) panel->lastDialog()->hide();
        server.enqueue(fixtures::answer(c.answer));
        panel->customerEmailTf()->setText("ann@example.com");
        panel->saveSessionDetailsClick();
        ++posts;
        // Waits until the counted answers catch up with the saves made, then drains so that the
        // answer's dialog is shown.
        ASSERT_TRUE(until([&] { return poster->answers == posts; }));
        main->drain();
        EXPECT_EQ(dialogText(), c.dialog);
    }
    // Only the first request is checked. Its fields come in the listed order, read as
    // Windows-1252, and the form's empty fields are left out.
    const auto request = server.requests().front();
    EXPECT_NE(request.target.find("/save_session_info.php"), std::string::npos);
    EXPECT_EQ(test::formFields(request.body, noxa::TextEncoding::WindowsCP1252),
              (Fields{{"username", "tech"},
                      {"loginkey", "secret-key"},
                      {"idrequest", "77"},
                      {"action", "save_request"},
                      {"customeremail", "ann@example.com"},
                      {"lang", "en"}}));
}

}  // namespace
