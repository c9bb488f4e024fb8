// The classic device list's menu actions, its action windows, and the
// answers to the model and the details pane.

#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/AddComputer.h"
#include "console/devicesui/ClassicDeviceWindows.h"
#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/devicesui/MyComputersController.h"
#include "console/devicesui/MyComputersTableView.h"
#include "console/devicesui/WakeOnLanClassicWindows.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"

namespace console {

// Creates the new-group window on first use and binds it to the model; later clicks reuse that
// window. The list poll is stopped before the window opens, and the group now shown is passed as
// the place for the new group. Nothing happens before initDataModel has made a model.
void MyComputersController::newGroupClick() {
    const auto& model = list_.model();
    if (!model) return;
    if (!newGroupWindow_) {
        newGroupWindow_ = std::make_unique<NewGroupViewController>();
        newGroupWindow_->setDataModel(model);
    }
    model->stopGetPcsList();
    newGroupWindow_->showView(mainWindow_, list_.shownGroupId());
}

// Needs both a model and a chosen entry. A device goes to the window with true and its UID, a
// group with false and its ID, and an unset id or name becomes an empty string. For an entry that
// is neither, the window is still made but not shown, and polling goes on.
void MyComputersController::deleteClick() {
    const auto& model = list_.model();
    const auto chosen = list_.chosenEntry();
    if (!model || !chosen) return;
    if (!deleteWindow_) {
        deleteWindow_ = std::make_unique<DeleteController>();
        deleteWindow_->setDataModel(model);
    }
    if (const auto computer = std::dynamic_pointer_cast<Computer>(chosen)) {
        model->stopGetPcsList();
        deleteWindow_->showView(mainWindow_, true, computer->UID.value_or(""), computer->name.value_or(""));
    } else if (const auto group = std::dynamic_pointer_cast<ComputerGroup>(chosen)) {
        model->stopGetPcsList();
        deleteWindow_->showView(mainWindow_, false, group->ID.value_or(""), group->name.value_or(""));
    }
}

// Unlike delete, the move window opens without stopping the list poll, and it receives the chosen
// entry itself rather than an id.
void MyComputersController::moveToClick() {
    const auto& model = list_.model();
    const auto chosen = list_.chosenEntry();
    if (!model || !chosen) return;
    if (!moveWindow_) {
        moveWindow_ = std::make_unique<MoveToController>();
        moveWindow_->setDataModel(model);
    }
    moveWindow_->showView(mainWindow_, chosen);
}

// Does nothing before the model exists; otherwise the list is requested at once rather than
// waiting for the next poll.
void MyComputersController::refreshClick() {
    if (list_.model()) list_.model()->getPCList(true);
}

// The restart window opens in mode 0 with the chosen device's UID. When the chosen entry is not a
// device, the window is still created but stays hidden.
void MyComputersController::restartRemoteServiceClick() {
    const auto& model = list_.model();
    if (!model) return;
    if (!restartWindow_) {
        restartWindow_ = std::make_unique<RestartRemoteServiceController>();
        restartWindow_->setDataModel(model);
    }
    if (const auto computer = chosenComputer()) restartWindow_->showView(mainWindow_, computer->UID.value_or(""), 0);
}

// The model's success notice reuses the same window, making it here if the menu action never ran,
// and shows it in mode 1 with no UID.
void MyComputersController::handleRestartRemoteServiceSuccess() {
    if (!restartWindow_) {
        restartWindow_ = std::make_unique<RestartRemoteServiceController>();
        restartWindow_->setDataModel(list_.model());
    }
    restartWindow_->showView(mainWindow_, "", 1);
}

// With no device chosen, nothing happens. If the stored defaults say the warning is skipped, the
// Wake-on-LAN window opens at once; otherwise the warning is shown first and its continuation
// opens the window. The continuation holds a QPointer, so it does nothing if this list is
// destroyed before the user answers.
void MyComputersController::wakeOnLanClick() {
    if (!chosenComputer()) return;
    if (wakeWarningSkipped(defaults_)) {
        showWOLWindow();
        return;
    }
    if (!wakeOnLanWarning_) wakeOnLanWarning_ = std::make_unique<WakeOnLanWarningController>(defaults_);
    const QPointer<MyComputersController> weak(this);
    wakeOnLanWarning_->showWarning(
        [weak] {
            if (weak) weak->showWOLWindow();
        },
        mainWindow_);
}

// The details pane's wake button takes the same path as the menu item, warning included.
void MyComputersController::handleWakeOnLanClick() { wakeOnLanClick(); }

// The device is read when this runs, so after a warning it is the one selected when the user
// answers, not when the menu was used. The window is made once, with the model and settings of
// that moment.
void MyComputersController::showWOLWindow() {
    const auto computer = chosenComputer();
    if (!computer || !list_.model()) return;
    if (!wakeOnLanWindow_) wakeOnLanWindow_ = std::make_unique<WakeOnLanController>(list_.model(), settings_);
    wakeOnLanWindow_->showView(mainWindow_, computer->UID.value_or(""), computer->name.value_or(""));
}

// Only a Wake-on-LAN window that has already been opened shows the success window; a notice that
// arrives before any such window exists is dropped.
void MyComputersController::handleWOLSentSuccess() {
    if (wakeOnLanWindow_) wakeOnLanWindow_->showSuccessWindow();
}

// The UID is passed on as an optional, so an unset UID reaches the model unchanged.
void MyComputersController::createSupportTicketClick() {
    const auto computer = chosenComputer();
    if (computer && list_.model()) list_.model()->createTicketLinkForServerUID(computer->UID);
}

// Rename runs in two steps. Once beginRename agrees, the row is selected and made editable at
// once. On the next main-queue turn the cell's text is recorded as the starting name, the editor
// opens, and all of its text is selected.
void MyComputersController::renameClick() {
    if (!list_.beginRename()) return;
    const int row = *list_.lastRowIndex();
    computersTableView_->selectRow(row);
    auto* item = computersTableView_->item(row, 0);
    if (!item) return;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const QPointer<MyComputersController> weak(this);
    platform::MainQueue::shared().async([weak, row] {
        // The table may have been rebuilt before this runs, so both this list and the cell are
        // checked again first.
        if (!weak) return;
        auto* cell = weak->computersTableView_->item(row, 0);
        if (!cell) return;
        weak->list_.editingStarted(cell->text().toStdString());
        weak->computersTableView_->editItem(cell);
        if (auto* editor = weak->computersTableView_->findChild<QLineEdit*>()) editor->selectAll();
    });
}

// Called when the in-place editor closes, and skipped unless a rename is under way. The typed text
// (empty if the editor is not a line edit) goes to editingEnded, which may return a text to put
// back in the cell. On cancel, a chosen group loses its selection and the rows are redrawn.
// Otherwise, on the next main-queue turn, the cell gets the returned text, if any, and loses its
// editable flag.
void MyComputersController::renameEditorClosed(QWidget* editor, bool cancelled) {
    if (!list_.renaming()) return;
    auto* field = qobject_cast<QLineEdit*>(editor);
    const std::string text = field ? field->text().toStdString() : std::string();
    const auto row = list_.lastRowIndex();
    const auto putBack = list_.editingEnded(text, cancelled);
    if (cancelled) {
        if (std::dynamic_pointer_cast<ComputerGroup>(list_.chosenEntry())) computersTableView_->clearSelection();
        refreshUI();
        return;
    }
    const QPointer<MyComputersController> weak(this);
    platform::MainQueue::shared().async([weak, row, putBack] {
        if (!weak || !row) return;
        auto* cell = weak->computersTableView_->item(*row, 0);
        if (!cell) return;
        if (putBack) cell->setText(QString::fromStdString(*putBack));
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    });
}

// The add-device form is cleared each time this page is shown, so earlier input never reappears.
void MyComputersController::addPCsClick() {
    rightTabView_->setCurrentIndex(2);
    addComputerView_->ClearForm();
}

// An empty UID is logged and dropped before it reaches the model.
void MyComputersController::connectToServer(const std::string& serverUid) {
    if (!noxa::hasContent(serverUid)) {
        noxa::log::error("Error, empty server id...");
        return;
    }
    if (list_.model()) list_.model()->connectToPC(serverUid);
}

// The chat goes to the device chosen in the list, not to the details pane's stored UID. With no
// device chosen, or an empty UID, the request is logged and dropped; an unset name is sent as
// empty.
void MyComputersController::handleChatToServerClick() {
    const auto computer = chosenComputer();
    const std::string uid = computer ? computer->UID.value_or("") : std::string();
    if (!noxa::hasContent(uid)) {
        noxa::log::error("Error, empty server id...");
        return;
    }
    if (list_.model()) list_.model()->chatToPC(uid, computer->name.value_or(""));
}

// The model's chat notice is handed on to the console window's controller; with no delegate set,
// it is dropped.
void MyComputersController::newChatRequestForURL(const std::string& url, const std::string& serverName,
                                                 const std::string& chatToken) {
    if (delegate_) delegate_->addChatWindow(url, serverName, chatToken);
}

void MyComputersController::savePCDetails(const std::map<std::string, std::string>& details,
                                          const std::string& serverUid) {
    if (list_.model()) list_.model()->savePCDetails(details, serverUid);
}

// An empty message shows nothing. The model's text is shown as it is, as a type 1 alert with a
// fixed OK button. The alert's parent is the main window, or this widget's own window once the
// main window is gone.
void MyComputersController::computersModelError(const std::string& message) {
    if (!noxa::hasContent(message)) return;
    NoxaSheetAlert::showAlertWithType(1, QString::fromStdString(message), QString(), {QStringLiteral("OK")},
                                      mainWindow_ ? mainWindow_.data() : window(), nullptr);
}

// Works like the error alert, but the message, the details and the button are language keys looked
// up with classicKeyText.
void MyComputersController::showSheetAlert(int type, const std::string& messageKey,
                                           const std::string& informativeKey) {
    NoxaSheetAlert::showAlertWithType(type, classicKeyText(messageKey), classicKeyText(informativeKey),
                                      {classicKeyText("ok")}, mainWindow_ ? mainWindow_.data() : window(), nullptr);
}

// The type 0 success alert is posted to the main queue rather than shown at once, and is skipped
// if the list has been destroyed by then.
void MyComputersController::handleSavePCDetails() {
    const QPointer<MyComputersController> weak(this);
    platform::MainQueue::shared().async([weak] {
        if (weak) weak->showSheetAlert(0, "client_details", "client_details_saved_success");
    });
}

// Sent by the details pane when the customer fields fail the check; the alert is shown at once as
// type 1.
void MyComputersController::handleInvalidCustomerEmail() {
    showSheetAlert(1, "client_details", "client_details_invalid_email");
}

}  // namespace console
