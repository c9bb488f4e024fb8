// The session window's menus, sheets and small windows over it: the computer
// menu, the naming sheet, the port-forwarding list, the restart panel, the
// sign-in forms, the session transfer and the feedback window.

#include "viewer/app/sessionwindow/ViewerWindow.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/uiqt/QtText.h"
#include "viewer/app/dialogs/AddMyPCsNameController.h"
#include "viewer/app/sessionwindow/ComputerMenuController.h"
#include "viewer/app/sessionwindow/MainMenuHost.h"
#include "viewer/app/dialogs/RestartShutdownPanel.h"
#include "viewer/app/sessionwindow/NoxaBottomBarViewController.h"
#include "viewer/app/sessionwindow/NoxaReconnectViewController.h"
#include "viewer/app/sessionwindow/SessionPageParts.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/connection/VuConnection.h"
#include "viewer/filesui/FTPViewController.h"
#include "viewer/screenui/RemoteDesktop.h"
#include "viewer/screenui/RemoteDesktopImageView.h"
#include "viewer/sessionmenuui/NoxaConnectionIndicatorView.h"
#include "viewer/sessionmenuui/YelmMainMenuButton.h"
#include "viewer/sessionmenu/YelmMainMenuRules.h"
#include "viewer/sessionmenuui/YelmMainMenuViewController.h"

namespace viewer {

// The menu controller is made on the first show with that setup's flavour. Later setups change
// only whether "add to my computers" is enabled.
void ViewerWindow::showComputerMenu(const ViewerController::View::ComputerMenuSetup& setup) {
    if (!computerMenu_) {
        computerMenu_ = std::make_unique<ComputerMenuController>(controller_, setup.flavour);
    }
    computerMenu_->setFAddToMyPCsEnabled(setup.addToMyPCsEnabled);
    // Closes the open popovers, excepting none, before the menu pops up from the bottom bar's
    // computer button.
    popovers_->CloseAllPopoversExcept(nullptr);
    computerMenu_->showPopup(noxaBottomBar_->btnComputer());
}

void ViewerWindow::showAddToMyPCsName(std::function<void(std::optional<std::string>)> onEnd) {
    // The naming sheet is made on first use, parented to this window, and reused for every later
    // show. Each show passes on its own `onEnd`.
    if (!addMyPCsName_) addMyPCsName_ = new AddMyPCsNameController(this);
    addMyPCsName_->showView(std::move(onEnd));
}

void ViewerWindow::showPortForwardingList(NoxaTunelSettingsManager& rules) {
    // Each opening makes a new list, which deletes itself when closed.
    portForwardingList_ = new NoxaPortForwardingList(
        {.get = [](const std::string& key) { return VuLanguage::get(key); }, .appName = "Farlink"}, rules);
    // The list's texts come from VuLanguage lookups, with "Farlink" as the app name.
    portForwardingList_->showFormOverWindow(this);
}

// The flag is kept so that a panel made later also drops the safe-mode row. A panel that already
// exists drops the row at once.
void ViewerWindow::removeSafeRestartOption() {
    safeRestartRemoved_ = true;
    if (restartPanel_) restartPanel_->removeSafeModeRow();
}

// The panel is made once and reused. If the safe restart was removed before the panel existed, its
// row is removed here at creation.
void ViewerWindow::showRestartShutdownPanel(std::function<void(std::optional<int64_t>)> onEnd) {
    if (!restartPanel_) {
        restartPanel_ = new RestartShutdownPanel(this);
        if (safeRestartRemoved_) restartPanel_->removeSafeModeRow();
    }
    restartPanel_->showPanel(std::move(onEnd));
    // Unlike other sheets, which hang from the window's top edge, the
    // panel sits in the middle of the window; across it stays where it
    // was put.
    const QRect window = geometry();
    // Only the vertical position is set. For example, a window with top 100 and height 800 and a
    // panel of height 200 gives y = 100 + 400 - 100 = 400, which puts the panel's centre at 500,
    // the window's middle.
    restartPanel_->move(restartPanel_->x(), window.top() + window.height() / 2 - restartPanel_->height() / 2);
}

// Both login-form calls pass straight to the login box, which decides how each form is shown or
// hidden.
void ViewerWindow::showLoginForm(SecureLoginRules::Form form, bool passwordManagerButtonShown) {
    loginBox_->showLoginForm(form, passwordManagerButtonShown);
}

void ViewerWindow::hideLoginForm(SecureLoginRules::Form form) { loginBox_->hideLoginForm(form); }

// Does nothing when there is no main menu yet or the menu has no button for the Lockwell code. The
// vault setter follows the same rule.
void ViewerWindow::setLockwellButtonEnabled(bool enabled) {
    if (auto* button = mainMenu_ ? mainMenu_->toolButton(YelmMainMenuViewController::kLockwellCode) : nullptr) {
        button->setEnabled(enabled);
    }
}

void ViewerWindow::setVaultButtonEnabled(bool enabled) {
    if (auto* button = mainMenu_ ? mainMenu_->toolButton(YelmMainMenuViewController::kVaultCode) : nullptr) {
        button->setEnabled(enabled);
    }
}

// Each presentation makes a new window parented to this one and overwrites the stored pointer with
// it.
void ViewerWindow::presentTransferSession(std::shared_ptr<NoxaTransferSessionWindowController> controller) {
    transferSession_ = new TransferSessionWindow(std::move(controller), this);
    transferSession_->presentFromWindow(this);
}

void ViewerWindow::showSubmitFeedback(SubmitFeedbackHandler onSubmit) {
    // A window of its own; this window keeps it until it closes.
    submitFeedback_ = new NoxaSubmitFeedbackWindow(std::move(onSubmit), this);
    // Showing, raising and then activating the window puts it in front of the others and gives it
    // focus.
    submitFeedback_->show();
    submitFeedback_->raise();
    submitFeedback_->activateWindow();
}

}  // namespace viewer
