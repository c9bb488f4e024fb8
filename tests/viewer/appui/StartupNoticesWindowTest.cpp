// The start-up notices of a session window offscreen, against the
// simulated session.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/screenui/MappingWindowsWarningController.h"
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

TEST_F(StartupNoticesWindowTest, OneNoticeAtATimeAndTheOptionKeyNoticeStoresItsTickedBox) {
    // The fixture's Windows agent opens the remote desktop with the mapping
    // warning; the option-key notice asked for meanwhile waits for it.
    ASSERT_TRUE(running([&] { return window->mappingWarning() && window->mappingWarning()->isVisible(); }));
    ASSERT_TRUE(running([&] { return controller->warningType() == viewer::ViewerController::kOptionKeyInfo; }));
    main->drain();
    EXPECT_EQ(window->warningMessage(), nullptr) << "no second notice over the first";
    window->mappingWarning()->OkBtnClick();

    ASSERT_TRUE(running([&] { return window->warningMessage() != nullptr; }));
    auto* notice = window->warningMessage();
    EXPECT_TRUE(notice->window()->isVisible());
    EXPECT_FALSE(window->mappingWarning()->isVisible());
    EXPECT_EQ(notice->informativeText()->text(), "OPTION_KEY_INFO");
    EXPECT_FALSE(notice->negativeBtn()->isVisible());
    notice->dontShowAgain()->setChecked(true);
    notice->affirmativeBtn()->click();
    EXPECT_EQ(settingsStore->string("option_key_info_show_again_key").value_or(""), "1");
    EXPECT_EQ(controller->warningType(), viewer::ViewerController::kShortcutsHelp);
}

}  // namespace
