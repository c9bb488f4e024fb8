#include "viewer/vaultui/YelmSecretEditViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace viewer {

YelmSecretEditViewController::YelmSecretEditViewController(Language language, QWidget* parent)
    : NoxaViewController(parent),
      formLayout_(new QVBoxLayout),
      language_(std::move(language)),
      secretNameTextField_(new QLineEdit(this)),
      vaultPasswordView_(new YelmPasswordView(QString(), QColor(0xB0, 0xB0, 0xB0), QColor(0xD0, 0x30, 0x30), this)),
      doneButton_(new NoxaButton(this)),
      cancelButton_(new NoxaButton(this)) {
    vaultPasswordView_->errorTextField()->hide();
    cancelButton_->addTarget([this] { cancelButtonTapped(); });
    doneButton_->addTarget([this] { addButtonTapped(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(doneButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(secretNameTextField_);
    layout->addLayout(formLayout_);
    layout->addWidget(vaultPasswordView_);
    layout->addLayout(buttons);
}

QString YelmSecretEditViewController::text(const std::string& key) const {
    return QString::fromStdString(language_ ? language_(key) : key);
}

void YelmSecretEditViewController::applyTheme() {
    doneButton_->applyTextBasedSettings();
    cancelButton_->applyTextBasedSettings();
}

void YelmSecretEditViewController::applyLocalization() {
    doneButton_->setTitle(text("secret-vault.button.title.done"), kButtonStateNormal);
    cancelButton_->setTitle(text("secret-vault.button.title.cancel"), kButtonStateNormal);
}

YelmSecretEditLook YelmSecretEditViewController::applyCommonState(const YelmAddSecretViewState& state) {
    loadViewIfNeeded();
    const QString name = QString::fromStdString(state.formData.name);
    if (secretNameTextField_->text() != name) secretNameTextField_->setText(name);
    QLineEdit* password = vaultPasswordView_->secureTextField();
    if (state.isVaultPasswordStored()) {
        const QString kept = QString::fromStdString(std::string(textOf(state.formData.vaultPassword)));
        if (password->text() != kept) password->setText(kept);
    }
    const auto typed = static_cast<size_t>(password->text().toStdU32String().size());
    const YelmSecretEditLook look = lookOfSecretEditForm(previousState_, state, typed);
    doneButton_->setEnabled(look.doneEnabled);
    errorShown_ = look.errorMark == YelmSecretEditLook::ErrorMark::Mark;
    vaultPasswordView_->setError(errorShown_);
    vaultPasswordView_->errorTextField()->hide();
    secretNameTextField_->setEnabled(look.inputsEnabled);
    vaultPasswordView_->setEnabled(look.inputsEnabled);
    previousState_ = state;
    return look;
}

void YelmSecretEditViewController::cancelButtonTapped() {
    if (close_) close_();
}

void YelmSecretEditViewController::addButtonTapped() {
    if (done_) done_();
}

}  // namespace viewer
