// Pictures of the session window as the technician meets it, in English,
// saved for looking at: the start notice, the connected window, full
// screen, the chat tab and the mini chat, the remote-audio notice, the
// saved request details, the question before the end and the reconnect
// page after the agent dropped.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <string>

#include "support/LanguageTables.h"
#include "viewer/app/launch/BriefSystemInfo.h"
#include "viewer/app/launch/QtAppPlatform.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/chatui/ChatWindowFeature.h"
#include "viewer/sysinfoui/BriefSystemInfoFeature.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"

namespace {

using namespace viewertest;
using viewer::ViewerController;

class SessionGalleryTest : public SessionWindowFixture {};

TEST_F(SessionGalleryTest, TheSessionWindowAsTheTechnicianSeesIt) {
    Session session;
    session.texts =
        farlink::test::readLanguageTable(std::filesystem::path(FARLINK_SOURCE_DIR) / "resources/languages/en.json");
    startSession(session);
    auto brief = viewer::addBriefSystemInfo(*controller, window);
    auto chat = viewer::QtAppPlatform::makeChatFeature(controller, window, brief);
    controller->windowFeatures().add(chat);
    ASSERT_TRUE(showing(window->sessionPage()));
    window->resize(1100, 720);
    auto panel = static_cast<viewer::ChatWindowFeature&>(*chat).panel();
    ASSERT_TRUE(panel);

    ASSERT_TRUE(running([&] { return controller->warningType() >= ViewerController::kOptionKeyInfo; }));
    main->drain();
    ASSERT_NE(window->warningMessage(), nullptr);
    savePicture(window->warningMessage()->window(), "start-notice");
    window->warningMessage()->affirmativeBtn()->click();
    main->drain();
    savePicture(window, "session-window-connected");

    controller->btnFullscreenClick();
    main->drain();
    savePicture(window, "session-window-full-screen");
    controller->btnFullscreenClick();
    main->drain();

    QPushButton* chatTab = window->featureBar().tabButton(viewer::ChatWindowFeature::kTabIdentifier);
    ASSERT_NE(chatTab, nullptr);
    chatTab->click();
    main->drain();
    savePicture(window, "session-window-chat-tab");
    // A line from the remote user waits: leaving the chat tab brings the
    // mini chat up.
    panel->HandleNewChatMsg("Hello, the printer prints blank pages.", 1, "Dana");
    main->drain();
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    ASSERT_TRUE(running([&] { return panel->miniChat()->isVisible(); }));
    savePicture(panel->miniChat(), "chat-floating");
    // Beside the session window, as they lie on the screen.
    saveDesktopPicture({window, panel->miniChat()}, "chat-floating-beside-the-window");
    panel->HandleMiniChatClick();

    // The remote-audio notice, as the feature puts it up.
    viewer::RemoteAudioFeature remoteAudio(remoteAudioNotices());
    remoteAudio.showCannotPlayNotice();
    main->drain();
    QMessageBox* audio = nullptr;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible()) audio = box;
    }
    ASSERT_NE(audio, nullptr);
    savePicture(audio, "remote-audio-notice");
    audio->close();

    // The request details were saved.
    controller->handleSaveCustomerDetailsResult(true);
    ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
    savePicture(window->openAlert(), "request-details-saved");
    window->endAlert();

    // The question before the end.
    controller->showCloseSessionAlert();
    ASSERT_TRUE(running([&] { return window->openAlert() != nullptr; }));
    savePicture(window->openAlert(), "end-session-question");
    window->endAlert();

    agent->setPacketHandler({});
    agent->close();
    ASSERT_TRUE(showing(window->reconnectPage()));
    savePicture(window, "session-window-reconnecting");
}

}  // namespace
