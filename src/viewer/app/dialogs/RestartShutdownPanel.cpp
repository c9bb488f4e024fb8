/*
 * Builds and runs the restart or shut-down sheet: a bold title, one radio button with a wrapped
 * description per option, then Cancel and OK on the right. The radio buttons share a button group
 * whose ids are the option tags, so OK reports the checked option's tag directly. showPanel stores
 * the completion and opens the window-modal sheet. OK, Cancel and a rejection all end in
 * closeRestartPanel, which hides the sheet and hands over the answer.
 */
#include "viewer/app/dialogs/RestartShutdownPanel.h"

#include <utility>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>

#include "viewer/app/config/LanguageText.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

// The label's and the descriptions' point sizes: the tab font's 13 plus
// two and minus one.
constexpr int kTitlePointSize = 15;
constexpr int kDescriptionPointSize = 12;

}  // namespace

RestartShutdownPanel::RestartShutdownPanel(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName("RestartShutdownPanel");
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    RestartShutdownPanelTfPleaseSelect_ = new QLabel(this);
    layout->addWidget(RestartShutdownPanelTfPleaseSelect_);
    RestartShutdownPanelOptions_ = new QButtonGroup(this);
    for (size_t i = 0; i < options_.size(); ++i) {
        options_[i] = new QRadioButton(this);
        // The id is the option's tag, not its index, so checkedId on OK yields 1, 2 or 3 directly.
        RestartShutdownPanelOptions_->addButton(options_[i], static_cast<int>(kOptionTags[i]));
        descriptions_[i] = new QLabel(this);
        descriptions_[i]->setWordWrap(true);
        layout->addWidget(options_[i]);
        layout->addWidget(descriptions_[i]);
    }
    // Restart and reconnect starts checked, so OK has a tag to hand over.
    options_[0]->setChecked(true);
    btnRestartPanelOk_ = new NoxaButton(this);
    btnRestartPanelCancel_ = new NoxaButton(this);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnRestartPanelCancel_);
    buttons->addWidget(btnRestartPanelOk_);
    layout->addLayout(buttons);
    connect(btnRestartPanelOk_, &QPushButton::clicked, this,
            [this] { closeRestartPanel(RestartShutdownPanelOptions_->checkedId()); });
    connect(btnRestartPanelCancel_, &QPushButton::clicked, this, [this] { closeRestartPanel(std::nullopt); });
    // Closing the sheet any other way counts as a cancel.
    connect(this, &QDialog::rejected, this, [this] { closeRestartPanel(std::nullopt); });
    configureRestartPanel();
}

void RestartShutdownPanel::removeSafeModeRow() {
    constexpr size_t kSafeMode = 1;
    // A second call does nothing.
    if (options_[kSafeMode] == nullptr) return;
    // Leaving the group first keeps its tag 2 out of checkedId.
    RestartShutdownPanelOptions_->removeButton(options_[kSafeMode]);
    delete std::exchange(options_[kSafeMode], nullptr);
    delete std::exchange(descriptions_[kSafeMode], nullptr);
    // The removed row might have been the checked one, so the first option is checked again.
    options_[0]->setChecked(true);
}

void RestartShutdownPanel::configureRestartPanel() {
    setAutoFillBackground(true);
    RestartShutdownPanelTfPleaseSelect_->setText(languageText("please_select_"));
    QFont title = RestartShutdownPanelTfPleaseSelect_->font();
    title.setBold(true);
    title.setPointSize(kTitlePointSize);
    RestartShutdownPanelTfPleaseSelect_->setFont(title);
    for (size_t i = 0; i < options_.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // Option i reads the keys numbered i + 1; index 0 takes "restart_shutdown_option_1" and
        // "restart_shutdown_option_1_desc".
        options_[i]->setText(languageText("restart_shutdown_option_" + number));
        descriptions_[i]->setText(languageText("restart_shutdown_option_" + number + "_desc"));
        QFont description = descriptions_[i]->font();
        description.setPointSize(kDescriptionPointSize);
        descriptions_[i]->setFont(description);
    }
    btnRestartPanelOk_->setText(languageText("ok"));
    btnRestartPanelCancel_->setText(languageText("cancel"));
    btnRestartPanelOk_->applyTextBasedSettings();
    btnRestartPanelCancel_->applyTextBasedSettings();
}

void RestartShutdownPanel::showPanel(Completion onEnd) {
    onEnd_ = std::move(onEnd);
    // open shows the window-modal sheet and returns at once; the answer arrives later through
    // onEnd_.
    open();
}

void RestartShutdownPanel::closeRestartPanel(std::optional<int64_t> tag) {
    // onEnd_ is emptied before hiding and calling, so a later close such as the rejected signal
    // finds nothing to call. Each showPanel's completion therefore runs at most once, and a
    // completion that calls showPanel again keeps its new one.
    auto onEnd = std::move(onEnd_);
    onEnd_ = nullptr;
    hide();
    if (onEnd) onEnd(tag);
}

}  // namespace viewer
