// The start-up notices of a session window offscreen, against the
// simulated session.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"

namespace {

using namespace viewertest;

class StartupNoticesWindowTest : public SessionWindowFixture {
protected:
    void SetUp() override {
        startSession({});
        ASSERT_TRUE(showing(window->sessionPage()));
    }
};

TEST_F(StartupNoticesWindowTest, TheOptionKeyNoticeShowsOnceReadyAndStoresItsTickedBox) {
    ASSERT_TRUE(running([&] { return window->warningMessage() != nullptr; }));
    auto* notice = window->warningMessage();
    EXPECT_TRUE(notice->window()->isVisible());
    EXPECT_EQ(notice->informativeText()->text(), "OPTION_KEY_INFO");
    EXPECT_FALSE(notice->negativeBtn()->isVisible());
    notice->dontShowAgain()->setChecked(true);
    notice->affirmativeBtn()->click();
    EXPECT_EQ(settingsStore->string("option_key_info_show_again_key").value_or(""), "1");
    EXPECT_EQ(controller->warningType(), viewer::ViewerController::kShortcutsHelp);
}

}  // namespace
