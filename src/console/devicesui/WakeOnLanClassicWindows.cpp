/*
 * Holds the classic device list's two wake-on-LAN dialogs. The warning dialog keeps a continuation
 * from showWarning. Its OK may record the skip in the user defaults, hides the dialog and runs the
 * continuation. WakeOnLanController is built once. Each showView resets the target and message,
 * rebuilds the host tree from the model's groups and online devices without the target, and
 * preselects the remembered host. OkClick hides the window, stores the choice and sends the wake
 * command through the model. CancelClick hides it and calls resumeGetPcsList. The success notice
 * is a child dialog that is shown and hidden on request.
 */
#include "console/devicesui/WakeOnLanClassicWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console/common/ConfigIniManager.h"
#include "console/common/NoxaLanguage.h"
#include "console/devices/DeviceActionRules.h"
#include "console/devices/MyComputersModel.h"
#include "console/devicesui/ClassicWindowPlacement.h"
#include "console/devicesui/NoxaGroupsTreeViewController.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"

namespace console {

namespace {

QString classicText(const std::string& key) { return classicKeyText(key); }

}  // namespace

WakeOnLanWarningController::WakeOnLanWarningController(platform::UserDefaults& defaults)
    : defaults_(defaults),
      dontShowAgain_(new NoxaCheckBox(classicText("dont_show_this_again"))),
      informativeLbl_(new QLabel(classicText("wol_warning"))) {
    setWindowTitle(QStringLiteral("Wake-on-LAN"));
    auto* column = new QVBoxLayout(this);
    informativeLbl_->setWordWrap(true);
    informativeLbl_->setMinimumWidth(360);
    column->addWidget(informativeLbl_);
    auto* row = new QHBoxLayout;
    row->addWidget(dontShowAgain_);
    row->addStretch(1);
    auto* ok = new NoxaButton(classicText("ok").toUpper());
    row->addWidget(ok);
    column->addLayout(row);
    connect(ok, &QAbstractButton::clicked, this, [this] { OkClick(); });
}

void WakeOnLanWarningController::showWarning(std::function<void()> showWOLWindow, QWidget* mainWindow) {
    showWOLWindow_ = std::move(showWOLWindow);
    presentClassicWindow(*this, mainWindow);
}

void WakeOnLanWarningController::OkClick() {
    // The skip is stored only when the box is ticked; leaving it unticked never clears a skip
    // stored earlier.
    if (dontShowAgain_->isChecked()) skipWakeWarning(defaults_);
    hide();
    // The copy keeps the running function alive even if it calls showWarning and replaces the
    // stored one.
    if (const auto next = showWOLWindow_) next();
}

WakeOnLanController::WakeOnLanController(std::shared_ptr<MyComputersModel> computersModel, ConfigIniManager& settings)
    : computersModel_(std::move(computersModel)),
      settings_(settings),
      wolInfoLbl_(new QLabel),
      treeHolder_(new QWidget),
      rememberWOLCheck_(new NoxaCheckBox(classicText("rememeber_my_choice"))),
      successWindow_(new QDialog(this)) {
    setWindowTitle(QStringLiteral("Wake-on-LAN"));
    setMinimumSize(360, 420);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Wake-on-LAN"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    wolInfoLbl_->setWordWrap(true);
    column->addWidget(wolInfoLbl_);
    // The layout belongs to treeHolder_, so each showView can put its new tree in the same place;
    // zero margins let the tree fill it.
    new QVBoxLayout(treeHolder_);
    treeHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(treeHolder_, 1);
    column->addWidget(rememberWOLCheck_);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new NoxaButton(classicText("cancel").toUpper());
    cancel->setIsSecondary(true);
    auto* ok = new NoxaButton(classicText("ok").toUpper());
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(ok, &QAbstractButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { CancelClick(); });

    auto* notice = new QVBoxLayout(successWindow_);
    notice->addWidget(new QLabel(classicText("wol_success")));
    auto* noticeOk = new NoxaButton(classicText("ok").toUpper());
    notice->addWidget(noticeOk, 0, Qt::AlignRight);
    connect(noticeOk, &QAbstractButton::clicked, this, [this] { dismissSuccessWindow(); });
}

WakeOnLanController::~WakeOnLanController() = default;

void WakeOnLanController::showView(QWidget* mainWindow, const std::string& serverUID, const std::string& serverName) {
    if (!mainWindow) return;
    serverUIDtoAwake_ = serverUID;
    serverName_ = serverName;
    // Clearing the choice stops an OK after reopening from waking with a host picked for an
    // earlier target.
    selectedComputer_ = nullptr;
    wolInfoLbl_->setText(
        QString::fromStdString(replacingToken(NoxaLocalizedString("select_device_wol"), "#computer#", serverName)));
    // Kept while shown: the tree finds its starting device through the
    // groups of this tree.
    hosts_ = computersModel_ ? computersModel_->getGroupsAndOnlinePCsAndExcludeServerWithUID(serverUID) : nullptr;
    const auto& hosts = hosts_;
    // The previous tree is removed before a new one is built; on the first show the pointer is
    // null and delete does nothing.
    delete hostsTree_;
    hostsTree_ = nullptr;
    // With no model, or no host tree from it, no tree is shown, and OK then only hides the window.
    if (hosts) {
        const auto remembered = rememberedWakeHost(settings_, hosts, serverUID);
        // The box shows whether a host is remembered for this target, so OK keeps that state
        // unless the user changes it.
        rememberWOLCheck_->setChecked(remembered != nullptr);
        // Only device rows can be chosen; groups leave the choice as it was.
        hostsTree_ = new NoxaGroupsTreeViewController(hosts, remembered, false, true,
                                                      [this](const std::shared_ptr<NoxaServerBase>& item) {
                                                          if (auto host = std::dynamic_pointer_cast<Computer>(item)) {
                                                              selectedComputer_ = std::move(host);
                                                          }
                                                      });
        treeHolder_->layout()->addWidget(hostsTree_);
    }
    presentClassicWindow(*this, mainWindow);
}

void WakeOnLanController::OkClick() {
    // Hiding first closes the window even when the guard below returns without sending anything.
    hide();
    const auto host = selectedComputer_;
    // An empty target, or a host without a UID, sends nothing and leaves the stored choice
    // untouched.
    if (!computersModel_ || serverUIDtoAwake_.empty() || !host || !host->UID) return;
    storeWakeHostChoice(settings_, *host->UID, serverUIDtoAwake_, rememberWOLCheck_->isChecked());
    computersModel_->sendWakeOnLan(*host->UID, serverUIDtoAwake_);
}

void WakeOnLanController::CancelClick() {
    hide();
    // Only Cancel calls resumeGetPcsList here; the OK path does not.
    if (computersModel_) computersModel_->resumeGetPcsList();
}

void WakeOnLanController::showSuccessWindow() {
    // Modality is set on each show, before show(), so it takes effect for this showing.
    successWindow_->setWindowModality(Qt::ApplicationModal);
    successWindow_->show();
}

void WakeOnLanController::dismissSuccessWindow() { successWindow_->hide(); }

}  // namespace console
