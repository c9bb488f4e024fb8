#include "viewer/screenui/ShortcutsMessageController.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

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
    setWindowModality(Qt::WindowModal);
    warningLabel_->setWordWrap(true);
    okButton_->setDefault(true);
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
    connect(okButton_, &QPushButton::clicked, this, [this] { okButtonClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
}

void ShortcutsMessageController::beginSheet() {
    open();
}

void ShortcutsMessageController::save(const std::string& value) {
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
    if (parentWidget() != nullptr && isVisible()) close();
}

bool ShortcutsMessageController::openShortcutsPage() {
    const auto address =
        ShortcutsMessageModel::pageAddress(shortcutsHelpPageURL_, services_.language, services_.version);
    bool opened = false;
    if (address) {
        const QUrl url(QString::fromStdString(*address));
        opened = services_.openUrl ? services_.openUrl(url) : QDesktopServices::openUrl(url);
    }
    const auto lookup = [this](const std::string& key, const std::string& fallback) {
        const std::string text = services_.texts ? services_.texts(key) : std::string();
        return text.empty() || text == key ? fallback : text;
    };
    const auto notice = UnopenedPageNotice::after(address, opened, lookup);
    if (notice) {
        QWidget* over = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        VuDialog::ShowDialogOneButton(notice->message, notice->informativeText, notice->button, over, nullptr);
    }
    return opened;
}

}  // namespace viewer
