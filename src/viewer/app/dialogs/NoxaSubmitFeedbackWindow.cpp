/*
 * Builds the problem-report dialog: a wrapped info label, a plain-text description and a
 * right-aligned Cancel/OK row. Every description edit and every progress change runs through
 * refreshControls, which lets ProblemReport::refreshControls decide whether the description and OK
 * are usable. OK hands the description and a weak pointer to the window's Face to the submit
 * handler. The session side then drives the window through Face (progress, alert sheets, raising,
 * closing). Face reaches the window through a QPointer, so these calls do nothing once the window
 * is deleted.
 */
#include "viewer/app/dialogs/NoxaSubmitFeedbackWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "noxautils/uiqt/QtText.h"
#include "viewer/app/config/VuLanguage.h"
#include "viewer/app/dialogs/WarningSheet.h"
#include "viewer/widgets/NoxaButton.h"

namespace viewer {

namespace {

using noxa::ui::toQString;

}  // namespace

// The window as the session window sees it; it goes with the window.
class NoxaSubmitFeedbackWindow::Face final : public SubmitFeedbackWindow {
public:
    // The session only gets a weak pointer to this object, and the window owns it, so the weak
    // pointer expires when the window is destroyed.
    explicit Face(NoxaSubmitFeedbackWindow* window) : window_(window) {}

    void setIsInProgress(bool inProgress) override {
        if (window_) window_->setIsInProgress(inProgress);
    }
    void showAlert(const std::string& message, const std::string& informativeText,
                   const std::vector<std::string>& buttons, std::function<void(int64_t)> onEnd) override {
        // The sheet is kept in a QPointer for openAlert(); the pointer clears itself when the box
        // is destroyed.
        if (window_) window_->alert_ = showWarningSheet(window_, message, informativeText, buttons, std::move(onEnd));
    }
    void makeKey() override {
        if (!window_) return;
        window_->raise();
        window_->activateWindow();
    }
    void close() override {
        if (window_) window_->close();
    }

private:
    // A QPointer becomes null when the dialog is deleted, which guards every call above.
    QPointer<NoxaSubmitFeedbackWindow> window_;
};

// Qt::Window makes the dialog a top-level window even though it has a parent. WA_DeleteOnClose
// deletes it on close, which also destroys face_.
NoxaSubmitFeedbackWindow::NoxaSubmitFeedbackWindow(SubmitFeedbackHandler handler, QWidget* keeper)
    : QDialog(keeper, Qt::Window), onSubmit_(std::move(handler)), face_(std::make_shared<Face>(this)) {
    setObjectName("NoxaSubmitFeedbackWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(toQString(VuLanguage::get("menu-main.menu-more.title.submit-feedback")));
    auto* layout = new QVBoxLayout(this);
    infoField_ = new QLabel(toQString(VuLanguage::get("Rask_TEXT_VIEWER_REPORT_PROBLEM_FORM_INFO")), this);
    infoField_->setWordWrap(true);
    descriptionField_ = new QPlainTextEdit(this);
    layout->addWidget(infoField_);
    layout->addWidget(descriptionField_, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    const auto textButton = [this, buttons](const std::string& title) {
        // Every button of the window takes the text-button look.
        auto* button = new NoxaButton(this);
        button->applyTextBasedSettings();
        button->setTitle(toQString(title));
        // Without auto-default, no button becomes the dialog's default on focus, so Return does
        // not press OK or Cancel through the dialog.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    cancelButton_ = textButton(VuLanguage::get("cancel"));
    okButton_ = textButton(VuLanguage::get("ok"));
    layout->addLayout(buttons);
    resize(420, 300);
    connect(descriptionField_, &QPlainTextEdit::textChanged, this, [this] { refreshControls(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { onSubmit(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { close(); });
    // Applies the rules once for the initial empty description, before any edit signal arrives.
    refreshControls();
}

NoxaSubmitFeedbackWindow::~NoxaSubmitFeedbackWindow() = default;

std::weak_ptr<SubmitFeedbackWindow> NoxaSubmitFeedbackWindow::face() const { return face_; }

void NoxaSubmitFeedbackWindow::setIsInProgress(bool inProgress) {
    isInProgress_ = inProgress;
    refreshControls();
}

void NoxaSubmitFeedbackWindow::refreshControls() {
    const auto controls =
        ProblemReport::refreshControls(isInProgress_, descriptionField_->toPlainText().toStdString());
    // Both are set, so a disabled field is also read-only.
    descriptionField_->setReadOnly(!controls.descriptionEnabled);
    descriptionField_->setEnabled(controls.descriptionEnabled);
    okButton_->setEnabled(controls.okEnabled);
}

void NoxaSubmitFeedbackWindow::onSubmit() {
    // The handler receives the weak face so it can report progress or close the window later, even
    // though it may outlive the window.
    if (onSubmit_) onSubmit_(face(), descriptionField_->toPlainText().toStdString());
}

}  // namespace viewer
