// The session interactions menu in a real session, offscreen: opened from
// the bottom bar's interactions button, its record entry against the
// simulated agent.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTabWidget>

#include <string>

#include "SessionWindowFixture.h"
#include "viewer/app/sessionwindow/InteractionMenuController.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/SessionPopovers.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/clipboard/ClipboardManager.h"
#include "viewer/clipboardui/CopyPasteController.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace {

using viewertest::SessionWindowFixture;

// Button titles come out as standard strings, to compare them with the language table's texts.
std::string title(const viewer::VuMenuButton* button) { return button->text().toStdString(); }

class InteractionMenuWindowTest : public SessionWindowFixture {
protected:
    // `allowRecording`: the back end lets the technician record by hand.
    void start(bool allowRecording) {
        Session session;
        // Without this lookup field, the back end leaves manual recording switched off.
        if (allowRecording) session.lookupExtra = "<flv_allow_recording>1</flv_allow_recording>";
        startSession(session);
        // An assertion failing inside startSession returns only from startSession, so the fixture
        // has to check for that itself before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(showing(window->sessionPage()));
    }

    // Opens the menu the way a click does, and returns the popover's interaction menu, which is
    // null if none was made.
    viewer::InteractionMenuController* openMenu() {
        window->bottomBar()->remoteDesktopInteractionsButton()->click();
        return window->popovers().interactionMenu();
    }
};

TEST_F(InteractionMenuWindowTest, TheRecordEntryStartsAndStopsTheRecordingAndIsRetitled) {
    start(true);
    if (HasFatalFailure()) return;
    // The session popover open before gives way to the interactions menu.
    window->sessionButton()->click();
    // The session popover is opened first, so the test can check that opening the interaction menu
    // closes it.
    ASSERT_TRUE(window->popovers().sessionPopover()->IsShown());
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsShown());
    EXPECT_FALSE(window->popovers().sessionPopover()->IsShown());
    EXPECT_TRUE(window->hasPopoverVisible());
    // Not an applet session: no share-screen entries.
    EXPECT_EQ(menu->nibName(), "InteractionMenuNoShareScreen");
    EXPECT_EQ(menu->shareScreenBtn, nullptr);
    EXPECT_EQ(title(menu->videoRecordingBtn), viewer::VuLanguage::get("start_recording"));
    ASSERT_TRUE(menu->VideoRecordingBtn->isEnabled());

    menu->videoRecordingBtn->click();
    // Waits until the agent has received one recording-started packet.
    ASSERT_TRUE(agentReceived(viewer::RecordingControl::kRecordingStartedPacket, 1));
    EXPECT_TRUE(controller->canRecord());
    // After a successful start, the entry is retitled to stop the recording and the menu closes.
    EXPECT_EQ(title(menu->videoRecordingBtn), viewer::VuLanguage::get("stop_recording"));
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(window->hasPopoverVisible());

    // The same menu shows again and stops the recording.
    EXPECT_EQ(openMenu(), menu);
    EXPECT_TRUE(menu->IsShown());
    menu->videoRecordingBtn->click();
    // The second click stops the recording: one stopped packet is sent, and the title goes back to
    // starting.
    ASSERT_TRUE(agentReceived(viewer::RecordingControl::kRecordingStoppedPacket, 1));
    EXPECT_FALSE(controller->canRecord());
    EXPECT_EQ(title(menu->videoRecordingBtn), viewer::VuLanguage::get("start_recording"));
}

TEST_F(InteractionMenuWindowTest, WithoutPermissionOrAgentSupportTheEntriesAreOffAndAFailedStartKeepsTheTitle) {
    start(false);
    if (HasFatalFailure()) return;
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Recording stays disabled because the session was started without the lookup permission.
    EXPECT_FALSE(menu->VideoRecordingBtn->isEnabled());
    // The simulated agent maps no keyboard and prints nothing.
    EXPECT_FALSE(menu->enableKeyboardMappingBtn->isEnabled());
    EXPECT_FALSE(menu->enableRemotePrintingBtn->isEnabled());
    // The timeout entry follows the session data's flag, whatever its value is.
    EXPECT_EQ(menu->sessionInactivityTimeoutBtn->isEnabled(),
              controller->sessionData()->inactivity()->sessionInactivityTimeoutChangeEnabled);

    // The click handler is called directly because the button is disabled; the start fails, so the
    // title does not change, but the menu still closes.
    menu->recordVideoClick(menu->videoRecordingBtn);
    EXPECT_FALSE(controller->canRecord());
    EXPECT_EQ(title(menu->videoRecordingBtn), viewer::VuLanguage::get("start_recording"));
    EXPECT_FALSE(menu->IsShown());
}

TEST_F(InteractionMenuWindowTest, CopyAndPasteOpensItsSubMenuWhoseChoiceClosesBothOnTheRemoteDesktop) {
    start(false);
    if (HasFatalFailure()) return;
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Without keyboard mapping the entry keeps its state: enabled.
    ASSERT_TRUE(menu->copyPasteBtn->isEnabled());
    menu->copyPasteBtn->click();
    auto* copyPaste = menu->aCopyPasteMenuController();
    ASSERT_TRUE(copyPaste->IsShown());
    // Switches to the last tab, so that returning to tab 0 after the choice can be seen.
    window->tabView()->setCurrentIndex(window->tabView()->count() - 1);
    ASSERT_NE(window->tabView()->currentIndex(), 0);
    // Choosing the remote clipboard closes the submenu and the interaction menu, and brings back
    // the remote desktop tab at index 0.
    copyPaste->getRemoteClipboardBtn()->click();
    EXPECT_FALSE(copyPaste->IsShown());
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(window->tabView()->currentIndex(), 0);
}

TEST_F(InteractionMenuWindowTest, SharedClipboardOpensTheModesWhoseChoiceIsAppliedAndClosesTheMenu) {
    start(false);
    if (HasFatalFailure()) return;
    const auto hub = controller->viewer();
    ASSERT_TRUE(hub);
    const auto clipboard = hub->clipboardManager();
    ASSERT_TRUE(clipboard);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->shareClipboardBtn->click();
    QMenu* modes = window->mainMenu()->openedMenu();
    ASSERT_NE(modes, nullptr);
    // The four modes, the current one ticked, and saving it as the default.
    const auto entry = [&](int64_t code) -> QAction* {
        for (QAction* action : modes->actions()) {
            if (!action->isSeparator() && action->data().toLongLong() == code) return action;
        }
        return nullptr;
    };
    for (int64_t code = 4928; code <= 4932; ++code) {
        SCOPED_TRACE(code);
        QAction* action = entry(code);
        ASSERT_NE(action, nullptr);
        // An entry is ticked only when its offset from 4928 equals the current status: for
        // example, code 4930 gives offset 2, so it is ticked only while the status is 2.
        EXPECT_EQ(action->isChecked(), uint64_t(code - 4928) == clipboard->clipboardStatus());
    }
    // Makes sure that triggering the remote-to-local entry really changes the status, so the check
    // after it proves something.
    ASSERT_NE(clipboard->clipboardStatus(), viewer::ClipboardManager::kStatusRemoteToLocal);
    entry(4930)->trigger();
    EXPECT_EQ(clipboard->clipboardStatus(), viewer::ClipboardManager::kStatusRemoteToLocal);
    EXPECT_FALSE(menu->IsShown());
}

}  // namespace
