// The notices a session window starts with, offscreen against the
// simulated session.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include <map>
#include <string>

#include "viewer/app/config/ConfigFileModel.h"
#include "viewer/app/sessionwindow/ViewerWindow.h"
#include "viewer/appui/SessionWindowFixture.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/NoxaCustomMessageController.h"

namespace {

using namespace viewertest;
using viewer::ViewerController;

class StartupNoticesWindowTest : public SessionWindowFixture {
protected:
    // The notices and dialogs on screen over the window.
    static int sheetsShown() {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(widget) && widget->isVisible()) ++shown;
        }
        return shown;
    }
    // Runs until the start-up series has had its turn.
    bool seriesAsked() {
        return running([&] { return controller->warningType() >= ViewerController::kOptionKeyInfo; });
    }
};

TEST_F(StartupNoticesWindowTest, TheSessionStartsWithOneNoticeWhoseBoxKeepsItAway) {
    startSession({});
    ASSERT_TRUE(showing(window->sessionPage()));
    ASSERT_TRUE(seriesAsked());
    main->drain();
    // The fixture's agent is a Windows computer: the keyboard-mapping
    // warning and the option-key notice are both due, in one sheet.
    auto* notice = window->warningMessage();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->window()->isVisible());
    EXPECT_EQ(sheetsShown(), 1);
    EXPECT_EQ(notice->informativeText()->text(), "WINDOWS_MAPPING_KEYBOARD_WARNING\n\nOPTION_KEY_INFO");
    EXPECT_FALSE(notice->negativeBtn()->isVisible()) << "one button";
    EXPECT_EQ(notice->affirmativeBtn()->titleForState(viewer::kButtonStateNormal), "notice_continue");
    // The sheet grows with its text: nothing of it is cut.
    const QRect text = notice->informativeText()->geometry();
    EXPECT_GE(text.height(), notice->informativeText()->heightForWidth(text.width()));
    EXPECT_LE(notice->affirmativeBtn()->geometry().bottom(), notice->window()->height());

    notice->dontShowAgain()->setChecked(true);
    notice->affirmativeBtn()->click();
    // Nothing comes after it.
    EXPECT_EQ(controller->warningType(), ViewerController::kShortcutsHelp);
    main->drain();
    EXPECT_EQ(sheetsShown(), 0);
    EXPECT_EQ(settingsStore->string(viewer::ConfigFileModel::kWindowsKeyboardMappingDontShow).value_or(""), "1");
    EXPECT_EQ(settingsStore->string(viewer::ConfigFileModel::kOptionKeyInfoShowAgain).value_or(""), "1");
}

TEST_F(StartupNoticesWindowTest, NextTimeTheTickedBoxKeepsTheNoticeAway) {
    Session session;
    session.settings = {{viewer::ConfigFileModel::kWindowsKeyboardMappingDontShow, "1"},
                        {viewer::ConfigFileModel::kOptionKeyInfoShowAgain, "1"}};
    startSession(session);
    ASSERT_TRUE(showing(window->sessionPage()));
    controller->selectTab(ViewerController::Tab::RemoteDesktop);
    ASSERT_TRUE(running([&] { return controller->warningType() == ViewerController::kWarningsDone; }));
    main->drain();
    EXPECT_EQ(window->warningMessage(), nullptr);
    EXPECT_EQ(sheetsShown(), 0);
}

}  // namespace
