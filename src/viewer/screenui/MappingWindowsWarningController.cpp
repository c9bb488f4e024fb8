/*
 * Shows a window-modal warning dialog. Its message comes from MappingWindowsWarningModel, and its
 * labels come from a translation function that falls back to the keys themselves. OK asks the
 * model for a response and an optional don't-show-again choice, closes with that response, and
 * then passes the choice to the delegate. Cancel closes with the stop response.
 */
#include "viewer/screenui/MappingWindowsWarningController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace viewer {

// Forwards to the full constructor with an empty informative text.
MappingWindowsWarningController::MappingWindowsWarningController(MappingWindowsWarningDelegate* delegate,
                                                                 LanguageTexts texts, QWidget* parent)
    : MappingWindowsWarningController(delegate, std::move(texts), std::string(), parent) {}

MappingWindowsWarningController::MappingWindowsWarningController(MappingWindowsWarningDelegate* delegate,
                                                                 LanguageTexts texts,
                                                                 const std::string& informativeText, QWidget* parent)
    : QDialog(parent),
      delegate_(delegate),
      texts_(std::move(texts)),
      informativeText_(new QLabel(this)),
      dontShowAgain_(new QCheckBox(this)),
      ok_(new QPushButton(this)),
      cancel_(new QPushButton(this)) {
    model_.informativeTextTranslation = informativeText;
    // Window modality blocks input only to the parent window, not to the whole application.
    setWindowModality(Qt::WindowModal);
    informativeText_->setWordWrap(true);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(informativeText_);
    layout->addWidget(dontShowAgain_);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // The labels are set here and applied again by beginSheet and setInformativeTextTranslation.
    applyTexts();
}

void MappingWindowsWarningController::setHideDontShowAgainCb(bool hide) {
    model_.hideDontShowAgainCb = hide;
    dontShowAgain_->setHidden(hide);
}

void MappingWindowsWarningController::setInformativeTextTranslation(const std::string& text) {
    model_.informativeTextTranslation = text;
    applyTexts();
}

void MappingWindowsWarningController::applyTexts() {
    // With no translation function, the key itself is shown.
    const auto text = [this](const char* key) { return QString::fromStdString(texts_ ? texts_(key) : key); };
    informativeText_->setText(QString::fromStdString(model_.message(texts_)));
    dontShowAgain_->setText(text("dont_show_this_again"));
    cancel_->setText(text("cancel"));
    ok_->setText(text("ok"));
}

void MappingWindowsWarningController::beginSheet() {
    // The texts are applied again just before opening, so the message follows the model's current
    // state.
    applyTexts();
    // `open` shows the dialog and returns at once; the result arrives later through `done`.
    open();
}

void MappingWindowsWarningController::OkBtnClick() {
    // The model receives whether a delegate exists and whether the box is checked.
    const auto outcome = model_.ok(delegate_ != nullptr, dontShowAgain_->isChecked());
    // The dialog closes with the response before the delegate hears about the choice.
    done(outcome.response);
    if (outcome.dontShowAgain) delegate_->receivedDontShowAgain(*outcome.dontShowAgain);
}

void MappingWindowsWarningController::CancelBtnClick() {
    // On Cancel the checkbox is ignored.
    done(MappingWindowsWarningModel::kStopResponse);
}

}  // namespace viewer
