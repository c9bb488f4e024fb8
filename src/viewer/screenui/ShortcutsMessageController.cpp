/*
 * A window-modal dialog with the model's warning text, a do-not-show-again box and OK and Cancel
 * buttons. OK saves the show preference from the box, opens the online shortcuts page and closes
 * the dialog. Cancel saves the model's cancel value and closes it. The page opens through the
 * injected openUrl, or else through the desktop opener. A missing address or a refused opening
 * ends in a one-button alert over the parent's window.
 */
#include "viewer/screenui/ShortcutsMessageController.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/qt/DesktopURLOpener.h"
#include "viewer/widgets/DialogRules.h"
#include "viewer/widgets/VuDialog.h"

namespace viewer {

ShortcutsMessageController::ShortcutsMessageController(const std::string& shortcutsHelpPageURL, Services services,
                                                       QWidget* parent)
    : QDialog(parent),
      shortcutsHelpPageURL_(shortcutsHelpPageURL),
      services_(std::move(services)),
      warningLabel_(new QLabel(this)),
      dontShowAgain_(new QCheckBox(this)),
      okButton_(new QPushButton(this)),
      cancelButton_(new QPushButton(this)) {
    // Window modality blocks only the parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    warningLabel_->setWordWrap(true);
    okButton_->setDefault(true);
    // Without a texts function, the raw keys are shown.
    const auto text = [this](const char* key) {
        return QString::fromStdString(services_.texts ? services_.texts(key) : key);
    };
    warningLabel_->setText(QString::fromStdString(ShortcutsMessageModel::label(services_.texts)));
    dontShowAgain_->setText(text("shortcuts_warning_dontshowagain"));
    okButton_->setText(text("ok"));
    cancelButton_->setText(text("cancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warningLabel_);
    layout->addWidget(dontShowAgain_);
    layout->addLayout(buttons);
    // With this as the context, the connections end when the dialog is destroyed.
    connect(okButton_, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
}

void ShortcutsMessageController::beginSheet() {
    // open() shows the dialog and returns at once, without a local event loop.
    open();
}

void ShortcutsMessageController::save(const std::string& value) {
    // Without a save callback, the choice is not stored.
    if (services_.handleViewerSettingsSave) services_.handleViewerSettingsSave(ShortcutsMessageModel::kShowKey, value);
}

void ShortcutsMessageController::okButtonClick() {
    save(ShortcutsMessageModel::valueAfterOk(dontShowAgain_->isChecked()));
    openShortcutsPage();
    dismissWindow();
}

void ShortcutsMessageController::cancelButtonClick() {
    save(ShortcutsMessageModel::valueAfterCancel());
    dismissWindow();
}

void ShortcutsMessageController::dismissWindow() {
    // A dialog without a parent is never closed here.
    if (parentWidget() != nullptr && isVisible()) close();
}

void ShortcutsMessageController::openShortcutsPage() {
    const auto address =
        ShortcutsMessageModel::pageAddress(shortcutsHelpPageURL_, services_.language, services_.version);
    // With no address, the alert is shown at once.
    if (!address) {
        reportNotOpened(address);
        return;
    }
    const QUrl url(QString::fromStdString(*address));
    // The failure callback may run later, after the dialog is gone; the guarded pointer then shows
    // nothing.
    auto notOpened = [self = QPointer<ShortcutsMessageController>(this), address] {
        if (self) self->reportNotOpened(address);
    };
    if (services_.openUrl) {
        services_.openUrl(url, std::move(notOpened));
    } else {
        platform::openOnDesktop(url, std::move(notOpened));
    }
}

void ShortcutsMessageController::reportNotOpened(const std::optional<std::string>& address) {
    const auto lookup = [this](const std::string& key, const std::string& fallback) {
        const std::string text = services_.texts ? services_.texts(key) : std::string();
        // A text that equals its key counts as untranslated, so the fallback is used.
        return text.empty() || text == key ? fallback : text;
    };
    const auto notice = UnopenedPageNotice::after(address, false, lookup);
    // When the notice model gives no notice, no alert appears.
    if (!notice) return;
    // The alert goes over the parent's top-level window, or has no owner when there is no parent.
    QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    VuDialog::ShowDialogOneButton(notice->message, notice->informativeText, notice->button, over, nullptr);
}

}  // namespace viewer
