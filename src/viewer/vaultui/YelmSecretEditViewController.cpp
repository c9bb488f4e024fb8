/*
 * Builds the part shared by the add-secret forms: the name field, the vault-password view, the
 * form's own field area and the done and cancel buttons. A subclass adds its fields to formLayout_
 * and shows state through applyCommonState. That call stores each applied state as previousState_.
 * Input observers build on previousState_ through editedRecord, so each edit reports the last
 * applied record with one field replaced. Button taps go only to the close and done callbacks set
 * from outside.
 */
#include "viewer/vaultui/YelmSecretEditViewController.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"

namespace viewer {

// The password view's error text stays hidden here and after every state, so an error shows only
// as the view's error look.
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
    // With no language function the key itself becomes the text.
    return QString::fromStdString(language_ ? language_(key) : key);
}

void YelmSecretEditViewController::applyTheme() {
    doneButton_->applyTextBasedSettings();
    cancelButton_->applyTextBasedSettings();
}

void YelmSecretEditViewController::applyLocalization() {
    doneButton_->setTitle(text("secret-vault.button.title.done"), kButtonStateNormal);
    cancelButton_->setTitle(text("secret-vault.button.title.cancel"), kButtonStateNormal);
    fitButtonWidths();
}

void YelmSecretEditViewController::fitButtonWidths() {
    for (NoxaButton* button : {doneButton_, cancelButton_}) {
        const QString title = button->titleForState(kButtonStateNormal);
        // The minimum width is the title's pixel width plus 24; a title 50 pixels wide gives 74.
        button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(title) + 24);
    }
}

// Fields are written only when their text differs, so an unchanged field keeps its cursor and
// selection.
YelmSecretEditLook YelmSecretEditViewController::applyCommonState(const YelmAddSecretViewState& state) {
    loadViewIfNeeded();
    const QString name = QString::fromStdString(state.formData.name);
    if (secretNameTextField_->text() != name) secretNameTextField_->setText(name);
    QLineEdit* password = vaultPasswordView_->secureTextField();
    // The password field is overwritten only when the state keeps a vault password; otherwise what
    // the user typed stays.
    if (state.isVaultPasswordStored()) {
        const QString kept = QString::fromStdString(std::string(textOf(state.formData.vaultPassword)));
        if (password->text() != kept) password->setText(kept);
    }
    // Length is counted in code points: one emoji is two UTF-16 units but counts as 1 here.
    const auto typed = static_cast<size_t>(password->text().toStdU32String().size());
    // The look compares the previous state with this one, so previousState_ must be updated only
    // after this call.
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

YelmSecretFormData YelmSecretEditViewController::editedRecord(
    const std::function<void(YelmSecretFormData&)>& edit) const {
    // Before any state has been applied, edits start from an empty record.
    YelmSecretFormData record = previousState_ ? previousState_->formData : YelmSecretFormData{};
    edit(record);
    return record;
}

void YelmSecretEditViewController::bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) {
    formUpdated_ = std::move(formUpdated);
    observe(*secretNameTextField_, [this](const QString& text) {
        if (!formUpdated_) return;
        formUpdated_(editedRecord([&](YelmSecretFormData& record) { record.name = text.toStdString(); }));
    });
    observe(*vaultPasswordView_->secureTextField(), [this](const QString& text) {
        if (!formUpdated_) return;
        // The UTF-8 copy is zero-filled once the record holds the bytes, before the callback runs.
        QByteArray typed = text.toUtf8();
        const YelmSecretFormData record = editedRecord([&](YelmSecretFormData& edited) {
            edited.vaultPassword.assign(noxa::ByteView(reinterpret_cast<const uint8_t*>(typed.constData()),
                                                       static_cast<size_t>(typed.size())));
        });
        typed.fill('\0');
        formUpdated_(record);
    });
}

void YelmSecretEditViewController::wipeInputs() {
    // The callback is dropped first, so clearing the field below reports no empty password.
    formUpdated_ = nullptr;
    vaultPasswordView_->secureTextField()->clear();
    // Forgetting the state makes the next edit start from an empty record.
    previousState_.reset();
}

void YelmSecretEditViewController::cancelButtonTapped() {
    if (close_) close_();
}

void YelmSecretEditViewController::addButtonTapped() {
    if (done_) done_();
}

}  // namespace viewer
