/*
 * The controller builds its sheet dialog lazily, with a label, a check box and two buttons. It
 * copies the stored texts into them once, then sizes the sheet from the height of the wrapped
 * text. Each button click first reports to the delegate and then closes the dialog with accept or
 * reject. The controller owns the dialog and deletes it on destruction.
 */
#include "viewer/widgets/NoxaCustomMessageController.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/DialogRules.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

constexpr int kSheetWidth = 420;
// The text's least height: a short message keeps the sheet's usual size.
constexpr int kMinTextHeight = 60;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 28;
constexpr int kMargin = 20;

}  // namespace

NoxaCustomMessageController::NoxaCustomMessageController(NoxaCustomMessageDelegate* delegate, QWidget* mainWindow,
                                                         std::function<std::string(const std::string&)> lookup)
    : delegate_(delegate), mainWindow_(mainWindow), lookup_(std::move(lookup)) {}

// The guarded pointer is null if the dialog was already destroyed, for example with its parent
// window, so the delete then does nothing.
NoxaCustomMessageController::~NoxaCustomMessageController() { delete window_.data(); }

void NoxaCustomMessageController::show(const std::string& message, const std::string& affirmativeText) {
    // The texts only reach the window when it is built.
    informativeTextTranslation = message;
    affirmativeTextTranslation = affirmativeText;
    // Only the affirmative button is used by show; the negative one is hidden and the affirmative
    // one is centred.
    bHideNegativeButton = true;
    QDialog* sheet = window();
    // Window-modal: it blocks only its parent window, and open returns at once.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

QDialog* NoxaCustomMessageController::window() {
    if (window_) return window_;
    // If the main window is already gone, the guarded pointer is null and the sheet has no parent.
    window_ = new QDialog(mainWindow_, Qt::Sheet);
    informativeText_ = new QLabel(window_);
    informativeText_->setWordWrap(true);
    // Plain text, so any markup in the message is shown literally.
    informativeText_->setTextFormat(Qt::PlainText);
    dontShowAgain_ = new QCheckBox(window_);
    negativeBtn_ = new NoxaButton(window_);
    affirmativeBtn_ = new NoxaButton(window_);
    // The lambdas capture this; the destructor deletes the dialog, and the buttons with it.
    affirmativeBtn_->addTarget([this] { affirmativeBtnClick(); });
    negativeBtn_->addTarget([this] { negativeBtnClick(); });
    windowDidLoad();
    return window_;
}

void NoxaCustomMessageController::setMessage(const std::string& message) {
    informativeTextTranslation = message;
    // Before the window is built, the message is only stored; windowDidLoad applies it later.
    if (!window_) return;
    informativeText_->setText(QString::fromStdString(message));
    layOut();
}

// Example with text wrapped to 40 px: the text width is 420 - 40 = 380 and its height max(60, 40)
// = 60. The box then sits at 90, the buttons at 122, and the sheet is 170 high. The negative
// button is at x 170 and the affirmative one at x 290.
void NoxaCustomMessageController::layOut() {
    // The sheet grows with its text, so that a longer message is never cut.
    const int textWidth = kSheetWidth - 2 * kMargin;
    const int textHeight = std::max(kMinTextHeight, informativeText_->heightForWidth(textWidth));
    informativeText_->setGeometry(kMargin, kMargin, textWidth, textHeight);
    const int boxY = kMargin + textHeight + 10;
    dontShowAgain_->setGeometry(kMargin, boxY, textWidth, 20);
    const int buttonsY = boxY + 20 + 12;
    window_->setFixedSize(kSheetWidth, buttonsY + kButtonHeight + kMargin);
    negativeBtn_->setGeometry(kSheetWidth - kMargin - 2 * kButtonWidth - 10, buttonsY, kButtonWidth, kButtonHeight);
    affirmativeBtn_->setGeometry(kSheetWidth - kMargin - kButtonWidth, buttonsY, kButtonWidth, kButtonHeight);
    if (bHideNegativeButton) {
        QRect frame = affirmativeBtn_->geometry();
        frame.moveLeft(static_cast<int>(centredOriginX(window_->width(), frame.width())));
        affirmativeBtn_->setGeometry(frame);
    }
}

void NoxaCustomMessageController::windowDidLoad() {
    affirmativeBtn_->applyTextBasedSettings();
    negativeBtn_->applyTextBasedSettings();
    informativeText_->setText(QString::fromStdString(informativeTextTranslation));
    // A single title for the combined normal|hovered mask.
    constexpr uint64_t normalAndHovered = kButtonStateNormal | kButtonStateHovered;
    affirmativeBtn_->setTitle(QString::fromStdString(affirmativeTextTranslation), normalAndHovered);
    negativeBtn_->setTitle(QString::fromStdString(negativeTextTranslation), normalAndHovered);
    // Without a lookup, the key itself is shown.
    dontShowAgain_->setText(QString::fromStdString(lookup_ ? lookup_("dont_show_this_again") : "dont_show_this_again"));
    negativeBtn_->setVisible(!bHideNegativeButton);
    layOut();
}

void NoxaCustomMessageController::affirmativeBtnClick() {
    // A partly checked box counts as off.
    if (delegate_ != nullptr) {
        // The delegate runs while the sheet is still open; accept follows.
        delegate_->onDidSelectedAffirmativeButton(*this, dontShowAgain_->checkState() == Qt::Checked);
    }
    if (window_) window_->accept();
}

void NoxaCustomMessageController::negativeBtnClick() {
    if (delegate_ != nullptr) delegate_->onDidSelectedNegativeButton(*this);
    if (window_) window_->reject();
}

}  // namespace viewer
