// The chat on a real session window (offscreen) against the simulated
// agent: the panel comes with the session interface, shows what the agent
// says (as plain text) and its quick dashboard, and answers the agent's
// feature-blocking messages.

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>

#include <filesystem>
#include <string>

#include "SessionWindowFixture.h"
#include "fixtures/FakeAgentChat.h"
#include "viewer/app/launch/BriefSystemInfo.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/chatui/ChatWindowFeature.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"
#include "viewer/sysinfoui/NoxaDashboardView.h"
#include "viewer/sysinfoui/QuickDashboardCell.h"

namespace {

using viewertest::SessionWindowFixture;

// Copies the string's characters byte for byte, with no terminator, into a packet body.
noxa::Bytes chatBytes(const std::string& text) { return noxa::Bytes(text.begin(), text.end()); }

// A quick dashboard record with five sections (OS, CPUs, memory, network adapters and drives), one
// tile each, which is why the first test waits for exactly 5 tiles. Drive sizes are in bytes:
// 512110190592 / 1048576 gives 488386 MB total, and 212110190592 gives 202284 MB free.
const char* const kDashboard =
    "<qd><os><n>Windows 11 Pro</n><x64>1</x64><bn>22631</bn><cn>FRONT-DESK</cn><mjv>10</mjv><mnv>0</mnv></os>"
    "<cpus><cpu><n>Intel Core i7-1165G7</n><pc>4</pc><lc>8</lc></cpu></cpus>"
    "<memory><tpm>16537600</tpm><fpm>7188480</fpm><upm>9349120</upm></memory>"
    "<netadapters><netad><n>Ethernet</n><mac>00:1A:2B:3C:4D:5E</mac></netad></netadapters>"
    "<drvs><drv><d>C:</d><t>3</t><ts>512110190592</ts><fs>212110190592</fs></drv></drvs></qd>";

class ChatWindowTest : public SessionWindowFixture {
protected:
    // Starts the session, sets the interface strings, then builds the brief system info panel
    // before the chat feature, because makeChatFeature takes briefPanel. An ASSERT here returns
    // only from this helper, so each test checks HasFatalFailure after calling it.
    void startChatSession(Session session = {}) {
        startSession(session);
        if (HasFatalFailure()) return;
        // Texts such as "Chat with " and "You are talking to " are joined with the peer's nickname
        // in the checks below.
        viewer::VuLanguage::setStrings({{"customer", "Customer"},
                                        {"chat_with_", "Chat with "},
                                        {"talking_to_pre_msg", "You are now connected."},
                                        {"talking_to", "You are talking to "},
                                        {"your_nickname", "You"},
                                        {"quick_info", "Quick Info"},
                                        {"tab_request_details", "Request Details"},
                                        {"os", "Operating system"},
                                        {"cpu", "CPU"},
                                        {"ram", "Memory"},
                                        {"network", "Network"},
                                        {"diskspace", "Disk Space"},
                                        {"total_space", "Total space"},
                                        {"free_space", "Free space"},
                                        {"used_space", "Used space"},
                                        {"cores_string", "Cores"},
                                        {"computer_name_request_details", "Computer name:"},
                                        {"logical", "logical"},
                                        {"tab_pc_group_details", "PC Details"},
                                        {"menu-main.button-chat.hint", "Chat"}});
        briefPanel = viewer::addBriefSystemInfo(*controller, window);
        feature = viewer::QtAppPlatform::makeChatFeature(controller, window, briefPanel);
        controller->windowFeatures().add(feature);
        ASSERT_TRUE(showing(window->sessionPage()));
        // The cast relies on makeChatFeature having returned a ChatWindowFeature.
        panel = static_cast<viewer::ChatWindowFeature&>(*feature).panel();
        ASSERT_TRUE(panel);
    }

    std::shared_ptr<viewer::BriefSystemInfoFeature> briefPanel;
    std::shared_ptr<viewer::SessionWindowFeature> feature;
    std::shared_ptr<viewer::ChatViewController> panel;
};

TEST_F(ChatWindowTest, TheConversationAndTilesShowAndBlockedFeaturesAreAnswered) {
    startChatSession();
    if (HasFatalFailure()) return;
    // The technician's nickname went out with the session interface.
    ASSERT_TRUE(agentReceived(99, 1));

    // The agent's type 99 carries the peer's nickname, Maria. Type 96 carries a chat line, and 102
    // carries the dashboard inside QUICK_DASHBOARD_INFORMATION tags.
    agent->send(99, chatBytes("Maria"));
    agent->send(101, chatBytes("OS Name: Microsoft Windows 11 Pro"));
    agent->send(102, chatBytes(std::string("<QUICK_DASHBOARD_INFORMATION>") + kDashboard +
                             "</QUICK_DASHBOARD_INFORMATION>"));
    agent->send(96, chatBytes("My printer says <b>x</b> and stops."));
    // Waits until both the last chat line and all five tiles have arrived, since the agent's
    // packets are handled on the event loop.
    ASSERT_TRUE(running([&] {
        return panel->chatTextArea()->toPlainText().contains("stops.") && panel->quickDashUIElements().size() == 5;
    }));
    const QString conversation = panel->chatTextArea()->toPlainText();
    // The markup shows as literal text, so the line went in as plain text.
    EXPECT_TRUE(conversation.contains("Maria My printer says <b>x</b> and stops.")) << conversation.toStdString();
    // The talking_to text, the nickname and three dots make this line.
    EXPECT_TRUE(conversation.contains("You are talking to Maria..."));
    EXPECT_EQ(controller->GetChatPeerNickname(), "Maria");
    EXPECT_EQ(panel->chatWithLbl()->text(), "Chat with Maria");
    EXPECT_TRUE(panel->IsHigherThan7());
    // In the disk tile, used space is total minus free: 488386 − 202284 = 286102 MB.
    EXPECT_EQ(panel->quickDashUIElements()[4]->description(),
              "Total space: 488386 MB\nFree space: 202284 MB\nUsed space: 286102 MB");

    // The remote user blocks the system information: the agent hears back.
    agent->send(102, chatBytes("<SYSTEM_INFO_BLOCKED>1</SYSTEM_INFO_BLOCKED>"));
    // Scans every type-102 packet the agent received for the SYSTEM_INFO_BLOCKED tag, because
    // other 102 packets may come before the answer.
    ASSERT_TRUE(running([&] {
        for (const auto& packet : agent->receivedOfType(102)) {
            const std::string text(packet.data.begin(), packet.data.end());
            if (text.find("<SYSTEM_INFO_BLOCKED>") != std::string::npos) return true;
        }
        return false;
    }));

    // The chat tab, as the technician sees it.
    QPushButton* tab = window->featureBar().tabButton(viewer::ChatWindowFeature::kTabIdentifier);
    ASSERT_NE(tab, nullptr);
    tab->click();
    // The window is resized and drained before grab so that the picture shows the settled layout.
    window->resize(1200, 760);
    main->drain();
    const auto shot = std::filesystem::temp_directory_path() / "farlink-chat-panel.png";
    EXPECT_TRUE(window->grab().save(QString::fromStdString(shot.string())));
}

// Where a tile's text does not read whole: a line cut at the tile's bottom
// or a word wider than the text's room. Empty when all is shown.
std::string cutTileText(const viewer::NoxaDashboardView& tile) {
    // Checks the title label, then the description label, and returns the first problem found
    // together with the text at fault.
    for (QLabel* label : {tile.titleTextField(), tile.descriptionTextField()}) {
        const QString text = label->text();
        const QRect room = label->contentsRect();
        // heightForWidth gives the height needed to wrap the whole text at the label's current
        // width; a shorter label cuts lines.
        if (label->height() < label->heightForWidth(label->width())) return "lines cut: " + text.toStdString();
        // The label must lie inside its parent, and the parent inside the tile.
        if (!label->parentWidget()->rect().contains(label->geometry()) ||
            !tile.rect().contains(label->parentWidget()->geometry())) {
            return "outside its tile: " + text.toStdString();
        }
        for (const QString& line : text.split('\n')) {
            for (const QString& word : line.split(' ')) {
                // A single word wider than the label's contents width cannot be wrapped and would
                // be clipped.
                if (label->fontMetrics().horizontalAdvance(word) > room.width()) return "word cut: " + word.toStdString();
            }
        }
    }
    return {};
}

TEST_F(ChatWindowTest, AnAgentWhoseUserClosedTheAppletEndsTheSessionWithoutReconnecting) {
    startChatSession();
    if (HasFatalFailure()) return;
    // As the development peer ends its session when it stops: the viewer
    // reads the agent's message before the agent closes.
    agent->endSessionAsAppletClosed();
    // Waits up to 20 s for the disconnect reason to become kAppletClosed.
    ASSERT_TRUE(main->runUntil(
        [&] { return controller->viewer()->disconnectReason().reason == viewer::ConnectionEndedDef::kAppletClosed; },
        std::chrono::seconds(20)));
    ASSERT_TRUE(showing(window->reconnectPage()));
    // The texts are compared with the raw string keys; the table set in startChatSession defines
    // none of them.
    EXPECT_EQ(window->reconnectText()->text().toStdString(), "applet_session_closed");
    EXPECT_EQ(window->reconnectButton()->text(), "shutdown_session");
    // No countdown to a new connection: the overlay waits for its button.
    const auto lookups = [&] {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.target.find("getserverbyid") != std::string::npos;
        });
    };
    // Counts the requests whose target names getserverbyid, before and after the wait below; the
    // two counts must match.
    const auto looked = lookups();
    // Thirty one-second steps of the fake clock, each drained, would run any reconnect countdown,
    // yet the page and the lookup count must stay as they were.
    for (int second = 0; second < 30; ++second) {
        clock->advance(std::chrono::seconds(1));
        main->drain();
    }
    EXPECT_EQ(window->pages()->currentWidget(), window->reconnectPage());
    EXPECT_EQ(window->reconnectText()->text().toStdString(), "applet_session_closed");
    EXPECT_EQ(lookups(), looked) << "no new connection is looked up";
    window->reconnectButton()->click();
    // Only the button ends the session, which the fixture sees as terminated.
    ASSERT_TRUE(running([&] { return terminated > 0; }));
}

TEST_F(ChatWindowTest, QuickInfoTilesShowEveryLineWholeWideAndNarrow) {
    Session session;
    // Every packet left to the login script's otherPackets is answered with FakeAgentChat's
    // replies, sent back through the agent.
    session.login.otherPackets = [this](const viewer::VuPacket& packet) {
        for (const auto& reply : fixtures::FakeAgentChat::answer(packet)) agent->send(reply.type, reply.body);
    };
    startChatSession(session);
    if (HasFatalFailure()) return;
    // FakeAgentChat's record gives six tiles, one more than kDashboard's five.
    ASSERT_TRUE(running([&] { return panel->quickDashUIElements().size() == 6; }));
    // The development agent's memory comes in kilobytes, like every agent's.
    EXPECT_EQ(panel->quickDashUIElements()[2]->description(),
              "Total space: 16150 MB\nFree space: 7020 MB\nUsed space: 9130 MB");
    // The OS tile puts name, architecture and build on its first line and the computer name on the
    // second.
    EXPECT_EQ(panel->quickDashUIElements()[0]->description(),
              "Windows 11 Pro x64 Build 22631\nComputer name: " +
                  QString::fromStdString(fixtures::FakeAgentChat::Identity().computerName));
    window->featureBar().tabButton(viewer::ChatWindowFeature::kTabIdentifier)->click();
    // Wide, and as narrow as the window goes.
    for (const int width : {1400, window->minimumSizeHint().width()}) {
        window->resize(width, 700);
        main->drain();
        for (const auto* tile : panel->quickDashUIElements()) {
            EXPECT_EQ(cutTileText(*tile), "") << width << " wide, " << tile->title().toStdString();
        }
        // mkpath makes the artefacts directory if it is missing, before each picture is saved.
        QDir().mkpath(FARLINK_ARTEFACTS_DIR);
        EXPECT_TRUE(window->grab().save(QString("%1/chat-quick-info-%2.png").arg(FARLINK_ARTEFACTS_DIR).arg(width)));
    }
}

TEST_F(ChatWindowTest, ALineFromTheRemoteSideBringsUpTheMiniChatOnAnotherTab) {
    startChatSession();
    if (HasFatalFailure()) return;
    QPushButton* tab = window->featureBar().tabButton(viewer::ChatWindowFeature::kTabIdentifier);
    ASSERT_NE(tab, nullptr);
    tab->click();
    // Leaving the chat tab for the remote desktop tab with no new line keeps the mini chat hidden.
    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    EXPECT_FALSE(panel->miniChat()->isVisible()) << "nothing new: no mini chat";

    agent->send(96, chatBytes("hello?"));
    // Waits until the line reaches the mini chat's own text area.
    ASSERT_TRUE(running([&] { return panel->miniChatTextArea()->toPlainText().contains("hello?"); }));
    tab->click();
    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    // Leaving the chat tab after a new line shows the mini chat; going back to the chat tab hides
    // it.
    EXPECT_TRUE(panel->miniChat()->isVisible());
    tab->click();
    EXPECT_FALSE(panel->miniChat()->isVisible());
}

TEST_F(ChatWindowTest, TheMiniChatLiesWholeBesideTheSessionWindowAndGoesWithTheSession) {
    startChatSession();
    if (HasFatalFailure()) return;
    // The window set below spans the screen's width less 500 px from the left edge, 40 px in from
    // top and bottom, which leaves 500 px at its right for the mini chat.
    const QRect screen = window->screen()->availableGeometry();
    // A window at the screen's left edge with room at its right.
    window->setGeometry(screen.x(), screen.y() + 40, screen.width() - 500, screen.height() - 80);
    controller->selectTab(viewer::ViewerController::Tab::RemoteDesktop);
    panel->HandleMiniChatClick();
    QWidget* mini = panel->miniChat();
    ASSERT_TRUE(mini->isVisible());
    main->drain();
    const QRect session = window->frameGeometry();
    const QRect chat = mini->frameGeometry();
    EXPECT_FALSE(session.intersects(chat)) << "it leaves the picture, the file list and the System page free";
    EXPECT_EQ(chat.left(), session.right() + 1) << "right of the window";
    EXPECT_EQ(chat.top(), session.top()) << "level with its top";
    EXPECT_TRUE(screen.contains(chat)) << "on the screen";
    // The mini chat must hold exactly one button, the send button, which is visible and lies
    // wholly inside the mini chat's rect.
    const auto buttons = mini->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    QPushButton* send = buttons.front();
    EXPECT_TRUE(send->isVisible());
    // mapTo gives the button's top-left corner in the mini chat's coordinates, so both rects are
    // compared in one system.
    EXPECT_TRUE(mini->rect().contains(QRect(send->mapTo(mini, QPoint(0, 0)), send->size()))) << "the send button shows";
    savePicture(mini, "chat-floating");

    // The session window goes, and the mini chat with it.
    window->hideWindow();
    EXPECT_FALSE(mini->isVisible());
    // After the window is shown again, the mini chat is reopened by a click; it does not come back
    // with the window.
    window->QWidget::show();
    panel->HandleMiniChatClick();
    ASSERT_TRUE(mini->isVisible());
    // The session ends: the agent is gone.
    agent->setPacketHandler({});
    // With the handler cleared first, the agent closes; the reconnect page must show and the mini
    // chat close along with the session.
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    EXPECT_FALSE(mini->isVisible());
}

TEST_F(ChatWindowTest, TheDevelopmentAgentGreetsAndAnswers) {
    // The development peer's chat, its replies sent at once.
    Session session;
    session.login.otherPackets = [this](const viewer::VuPacket& packet) {
        for (const auto& reply : fixtures::FakeAgentChat::answer(packet)) agent->send(reply.type, reply.body);
    };
    startChatSession(session);
    if (HasFatalFailure()) return;
    // Waits for the development agent's greeting, which contains "printer stopped", and for all
    // six tiles.
    ASSERT_TRUE(running([&] {
        return panel->chatTextArea()->toPlainText().contains("printer stopped") &&
               panel->quickDashUIElements().size() == 6;
    }));
    EXPECT_EQ(controller->GetChatPeerNickname(), fixtures::FakeAgentChat::nickname());
    // Non-ASCII UTF-8 text goes out, and the development agent's reply echoes it back unchanged
    // after "You wrote: ".
    panel->inputTextTf()->setText(QString::fromUtf8("caf\xC3\xA9 at nine?"));
    panel->handleSendMsg();
    ASSERT_TRUE(running([&] {
        return panel->chatTextArea()->toPlainText().contains(QString::fromUtf8("You wrote: caf\xC3\xA9 at nine?"));
    }));
}

TEST_F(ChatWindowTest, TheAgentsDashboardFillsTheSystemInformationPanel) {
    Session session;
    session.login.otherPackets = [this](const viewer::VuPacket& packet) {
        for (const auto& reply : fixtures::FakeAgentChat::answer(packet)) agent->send(reply.type, reply.body);
    };
    startChatSession(session);
    if (HasFatalFailure()) return;
    // The chat hands its record on: the panel is made with the tiles before
    // anyone opens it.
    const auto tiles = [this] {
        const auto* brief = briefPanel->panel();
        return brief ? brief->quickDashboardView()->cells().size() : size_t(0);
    };
    // Seven cells arrive while the panel is still hidden: CPU and Network take two cells each,
    // against the chat's six tiles.
    ASSERT_TRUE(running([&] { return tiles() == 7; }));
    auto* brief = briefPanel->panel();
    EXPECT_FALSE(brief->isVisible());

    // The main menu's system info button opens the panel, and it still holds seven cells.
    controller->mainMenuHost()->didSystemInfoButtonClick();
    ASSERT_TRUE(running([&] { return brief->isVisible() && tiles() == 7; }));
    ASSERT_EQ(brief->tabView()->count(), 2);
    EXPECT_EQ(brief->tabView()->tabText(0), "PC Details");
    EXPECT_EQ(brief->tabView()->tabText(1), "Request Details");
    std::vector<std::string> captions;
    for (auto* cell : brief->quickDashboardView()->cells()) captions.push_back(cell->tfCaption()->text().toStdString());
    // The captions follow the record's order, and a section with two cells repeats its caption.
    EXPECT_EQ(captions, (std::vector<std::string>{"Operating system", "CPU", "CPU", "Memory", "Network", "Network",
                                                  "Disk Space"}));
    const auto& cells = brief->quickDashboardView()->cells();
    EXPECT_EQ(cells[0]->tfUpperLine()->text(), "Windows 11 Pro x64 ");
    EXPECT_EQ(cells[2]->tfMiddleLine()->text(), "Cores 4 ");
    // The memory cell and the disk cell show their totals in MB, the same figures the chat's tiles
    // show.
    EXPECT_EQ(cells[3]->tfUpperLine()->text(), "Total space: 16150 MB");
    EXPECT_EQ(cells[6]->tfUpperLine()->text(), "Total space: 488386 MB");
    const auto shot = std::filesystem::temp_directory_path() / "farlink-brief-system-info.png";
    EXPECT_TRUE(brief->grab().save(QString::fromStdString(shot.string())));
}

}  // namespace
