/*
 * Builds three add-secret forms, for credentials, a note and a master password, on a shared edit
 * base, together with a factory that makes, for each selected vault, a form, its view models and a
 * coordinator that shows the form in a sheet. Each form copies the view model's state into its
 * fields in applyViewState. Through the callback set by bindFormData, it reports every edit back
 * as a form record with one field replaced. It blanks its fields in wipeInputs, which also runs on
 * dismissal and in the destructor. Typed text is stored as SecretBytes, and the temporary UTF-8
 * copy is zeroed.
 */
#include "viewer/vaultui/YelmAddSecretViewControllers.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "viewer/widgets/ButtonStates.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/YelmPasswordView.h"
#include "viewer/vaultui/YelmFormSheet.h"

namespace viewer {

namespace {

QLabel* boldTitleLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    // Enlarges the inherited size by a fifth, so a 10-point font becomes 12 points.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

QLineEdit* secureField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// The typed text into a secret field, without leaving a copy behind.
void assignTyped(noxa::SecretBytes& field, const QString& text) {
    // The secret field is assigned from a view over this UTF-8 array. The array is then
    // zero-filled so that this buffer no longer holds the typed text.
    QByteArray typed = text.toUtf8();
    field.assign(noxa::ByteView(reinterpret_cast<const uint8_t*>(typed.constData()), static_cast<size_t>(typed.size())));
    typed.fill('\0');
}

QString shownSecret(const noxa::SecretBytes& field) {
    // The explicit size means the bytes need no terminator; they are decoded as UTF-8.
    return QString::fromUtf8(reinterpret_cast<const char*>(field.data()), static_cast<qsizetype>(field.size()));
}

void showSecretIn(QLineEdit& field, const noxa::SecretBytes& value) {
    const QString text = shownSecret(value);
    // Setting only on a difference leaves the cursor where the user is typing, because setText
    // moves it to the end.
    if (field.text() != text) field.setText(text);
}

// Overwrites before clearing, so the line edit keeps no copy of its own.
void wipeLineEdit(QLineEdit& field) {
    // Writes as many spaces as the current text has characters, then clears.
    if (!field.text().isEmpty()) field.setText(QString(field.text().size(), QChar(' ')));
    field.clear();
}

}  // namespace

YelmAddSecretCredentialsViewController::YelmAddSecretCredentialsViewController(Language language, QWidget* parent)
    : YelmSecretEditViewController(std::move(language), parent),
      addSecretTitleLabel_(boldTitleLabel(this)),
      secretNameLabel_(new QLabel(this)),
      userNameLabel_(new QLabel(this)),
      usernameTextField_(new QLineEdit(this)),
      passwordLabel_(new QLabel(this)),
      passwordTextField_(secureField(this)),
      retypePasswordLabel_(new QLabel(this)),
      passwordConfirmTextField_(secureField(this)),
      insertPasswordLabel_(new QLabel(this)) {
    setObjectName("YelmAddSecretCredentialsViewController");
    // The base's layout must be a QVBoxLayout. The title and name labels are inserted at its top,
    // above whatever the base has already placed there.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, addSecretTitleLabel_);
    layout->insertWidget(1, secretNameLabel_);
    for (QWidget* widget : std::initializer_list<QWidget*>{userNameLabel_, usernameTextField_, passwordLabel_,
                                                           passwordTextField_, retypePasswordLabel_,
                                                           passwordConfirmTextField_, insertPasswordLabel_}) {
        // The fields go into the base's form area, in reading order.
        formLayout_->addWidget(widget);
    }
    resize(420, 0);
}

void YelmAddSecretCredentialsViewController::applyLocalization() {
    // Runs the base's texts first, then sets the form's own labels.
    YelmSecretEditViewController::applyLocalization();
    addSecretTitleLabel_->setText(text("secret-vault.add-secret.label.add-secret-title"));
    secretNameLabel_->setText(text("secret-vault.add-secret.label.secret-name-title"));
    userNameLabel_->setText(text("secret-vault.add-secret.label.username"));
    passwordLabel_->setText(text("secret-vault.add-secret.label.password"));
    retypePasswordLabel_->setText(text("secret-vault.add-secret.label.password-confirm"));
    insertPasswordLabel_->setText(text("secret-vault.add-secret.label.password-insert"));
}

void YelmAddSecretCredentialsViewController::applyViewState(const YelmAddSecretViewState& state) {
    // Makes sure the fields exist before they are written.
    loadViewIfNeeded();
    const QString username = shownSecret(state.formData.username);
    if (usernameTextField_->text() != username) usernameTextField_->setText(username);
    showSecretIn(*passwordTextField_, state.formData.secret);
    showSecretIn(*passwordConfirmTextField_, state.formData.confirmedSecret);
    // The base applies the shared part of the state, and the look it returns decides whether these
    // fields accept input.
    const YelmSecretEditLook look = applyCommonState(state);
    for (QLineEdit* field : {usernameTextField_, passwordTextField_, passwordConfirmTextField_}) {
        field->setEnabled(look.inputsEnabled);
    }
}

void YelmAddSecretCredentialsViewController::bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) {
    YelmSecretEditViewController::bindFormData(std::move(formUpdated));
    // Each change to a field sends the whole record, built by editedRecord with only that field
    // replaced. The callbacks only fire once bindFormData has stored formUpdated_.
    observe(*usernameTextField_, [this](const QString& typed) {
        if (formUpdated_) formUpdated_(editedRecord([&](YelmSecretFormData& r) { assignTyped(r.username, typed); }));
    });
    observe(*passwordTextField_, [this](const QString& typed) {
        if (formUpdated_) formUpdated_(editedRecord([&](YelmSecretFormData& r) { assignTyped(r.secret, typed); }));
    });
    observe(*passwordConfirmTextField_, [this](const QString& typed) {
        if (formUpdated_) {
            formUpdated_(editedRecord([&](YelmSecretFormData& r) { assignTyped(r.confirmedSecret, typed); }));
        }
    });
}

void YelmAddSecretCredentialsViewController::wipeInputs() {
    YelmSecretEditViewController::wipeInputs();
    // The base wipes its own inputs first, then each of the three line edits is blanked.
    for (QLineEdit* field : {usernameTextField_, passwordTextField_, passwordConfirmTextField_}) wipeLineEdit(*field);
}

YelmAddSecretNoteViewController::YelmAddSecretNoteViewController(Language language, QWidget* parent)
    : YelmSecretEditViewController(std::move(language), parent),
      addSecretTitleLabel_(boldTitleLabel(this)),
      secretNameLabel_(new QLabel(this)),
      noteLabel_(new QLabel(this)),
      noteTextView_(new QPlainTextEdit(this)),
      insertPasswordLabel_(new QLabel(this)) {
    setObjectName("YelmAddSecretNoteViewController");
    // With undo off, the edit history keeps no earlier copies of the note.
    noteTextView_->setUndoRedoEnabled(false);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, addSecretTitleLabel_);
    layout->insertWidget(1, secretNameLabel_);
    formLayout_->addWidget(noteLabel_);
    // A stretch factor of 1 lets the note take the height the form gains when resized.
    formLayout_->addWidget(noteTextView_, 1);
    formLayout_->addWidget(insertPasswordLabel_);
    resize(460, 380);
}

void YelmAddSecretNoteViewController::applyLocalization() {
    YelmSecretEditViewController::applyLocalization();
    addSecretTitleLabel_->setText(text("secret-vault.add-secret.label.add-secret-title"));
    secretNameLabel_->setText(text("secret-vault.add-secret.label.secret-name-title"));
    noteLabel_->setText(text("secret-vault.add-secret.label.note"));
    insertPasswordLabel_->setText(text("secret-vault.add-master-password.label.password-insert-title"));
    // Note forms title their done button "save" and then refit the button widths to the new
    // titles.
    doneButton()->setTitle(text("secret-vault.button.title.save"), kButtonStateNormal);
    fitButtonWidths();
}

void YelmAddSecretNoteViewController::applyViewState(const YelmAddSecretViewState& state) {
    loadViewIfNeeded();
    const QString note = shownSecret(state.formData.secret);
    // Rewriting only on a difference keeps the cursor in place while the user types.
    if (noteTextView_->toPlainText() != note) {
        // The cut note keeps the cursor at its end.
        noteTextView_->setPlainText(note);
        noteTextView_->moveCursor(QTextCursor::End);
    }
    const YelmSecretEditLook look = applyCommonState(state);
    // A read-only note can still be scrolled and selected, unlike the disabled line edits of the
    // other forms.
    noteTextView_->setReadOnly(!look.inputsEnabled);
}

void YelmAddSecretNoteViewController::bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) {
    YelmSecretEditViewController::bindFormData(std::move(formUpdated));
    observe(*noteTextView_, [this](const QString& typed) {
        if (formUpdated_) formUpdated_(editedRecord([&](YelmSecretFormData& r) { assignTyped(r.secret, typed); }));
    });
}

void YelmAddSecretNoteViewController::wipeInputs() {
    YelmSecretEditViewController::wipeInputs();
    // characterCount includes the final paragraph separator, so an empty note counts 1 and is only
    // cleared. A note "abc" counts 4 and is overwritten with 4 spaces before clearing.
    const qsizetype length = noteTextView_->document()->characterCount();
    if (length > 1) noteTextView_->setPlainText(QString(length, QChar(' ')));
    noteTextView_->clear();
}

YelmAddMasterPasswordViewController::YelmAddMasterPasswordViewController(Language language, QWidget* parent)
    : YelmSecretEditViewController(std::move(language), parent),
      addSecretTitleTextField_(boldTitleLabel(this)),
      secretNameLabel_(new QLabel(this)),
      passwordLabel_(new QLabel(this)),
      passwordTextField_(secureField(this)),
      insertPasswordLabel_(new QLabel(this)) {
    setObjectName("YelmAddMasterPasswordViewController");
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, addSecretTitleTextField_);
    layout->insertWidget(1, secretNameLabel_);
    formLayout_->addWidget(passwordLabel_);
    formLayout_->addWidget(passwordTextField_);
    formLayout_->addWidget(insertPasswordLabel_);
    resize(420, 0);
}

void YelmAddMasterPasswordViewController::applyLocalization() {
    YelmSecretEditViewController::applyLocalization();
    // This form uses the master-password keys for its title and labels.
    addSecretTitleTextField_->setText(text("secret-vault.add-master-password.label.add-secret-title"));
    secretNameLabel_->setText(text("secret-vault.add-master-password.label.secret-name-title"));
    passwordLabel_->setText(text("secret-vault.add-master-password.label.password-title"));
    insertPasswordLabel_->setText(text("secret-vault.add-master-password.label.password-insert-title"));
}

void YelmAddMasterPasswordViewController::applyViewState(const YelmAddSecretViewState& state) {
    loadViewIfNeeded();
    showSecretIn(*passwordTextField_, state.formData.secret);
    const YelmSecretEditLook look = applyCommonState(state);
    // There is a single input, so only the password field follows the enabled state.
    passwordTextField_->setEnabled(look.inputsEnabled);
}

void YelmAddMasterPasswordViewController::bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) {
    YelmSecretEditViewController::bindFormData(std::move(formUpdated));
    observe(*passwordTextField_, [this](const QString& typed) {
        if (formUpdated_) formUpdated_(editedRecord([&](YelmSecretFormData& r) { assignTyped(r.secret, typed); }));
    });
}

void YelmAddMasterPasswordViewController::wipeInputs() {
    YelmSecretEditViewController::wipeInputs();
    // The base wipes its own inputs first, then the password field is blanked.
    wipeLineEdit(*passwordTextField_);
}

YelmAddSecretFormCoordinator::YelmAddSecretFormCoordinator(YelmSecretEditViewController* form,
                                                           std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel,
                                                           Presenter present, Presenter dismiss)
    : YelmAddSecretCoordinator(std::make_shared<YelmSecretEditViewAdapter>(form), std::move(viewModel),
                               std::move(present), std::move(dismiss)),
      form_(form) {}

void YelmAddSecretFormCoordinator::bindFormData() {
    // A form already destroyed leaves nothing to bind.
    if (!form_) return;
    // The callback holds the view model weakly, so edits that arrive after the model is gone are
    // dropped.
    const std::weak_ptr<YelmAddSecretViewModelProtocol> model = viewModel_;
    form_->bindFormData([model](const YelmSecretFormData& record) {
        if (const auto held = model.lock()) held->formUpdated(record);
    });
}

std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&)> makeAddSecretScreen(
    YelmSecretType type, const YelmCredentialsStoreDependencyContainer& dependency,
    std::function<QWidget*()> vaultWindow, YelmSecretEditViewController::Language language) {
    // The list model and the vaults model are taken from the container once, when the screen is
    // made, and every form made later shares them.
    return [type, model = dependency.credentialsListModel(), vaults = dependency.vaultsStoreModel(),
            vaultWindow = std::move(vaultWindow),
            language = std::move(language)](const YelmSelectedVault& vault) -> std::shared_ptr<YelmViewControllerCoordinator> {
        std::shared_ptr<YelmAddSecretFormViewModel> formModel;
        YelmSecretEditViewController* form = nullptr;
        if (type == kSecretTypeOSCredentials) {
            formModel = std::make_shared<YelmAddSecretCredentialsViewModel>(model, vault.vault);
            form = new YelmAddSecretCredentialsViewController(language);
        } else if (type == kSecretTypeSecureNote) {
            formModel = std::make_shared<YelmAddSecretNoteViewModel>(model, vault.vault);
            form = new YelmAddSecretNoteViewController(language);
        } else if (type == kSecretTypeMasterPassword) {
            formModel = std::make_shared<YelmAddMasterPasswordViewModel>(model, vault.vault);
            form = new YelmAddMasterPasswordViewController(language);
        } else {
            // A secret type other than these three yields no coordinator.
            return nullptr;
        }
        // The view model receives the vault's kept or forgotten password state along with the
        // form's model.
        auto viewModel = std::make_shared<YelmAddSecretViewModel>(formModel, vaults, vault.passwordState(), vault.vault);
        const QPointer<YelmSecretEditViewController> shown = form;
        // present and dismiss share this slot, so dismiss closes exactly the dialog that present
        // opened.
        auto sheet = std::make_shared<QPointer<QDialog>>();
        auto present = [shown, sheet, vaultWindow](std::function<void()> completion) {
            if (shown) {
                *sheet = presentFormSheet(vaultWindow ? vaultWindow() : nullptr, shown, QString(), [shown] {
                    if (shown) shown->cancelButtonTapped();
                });
            }
            // The completion runs even when the form is already gone.
            if (completion) completion();
        };
        auto dismiss = [shown, sheet](std::function<void()> completion) {
            // The fields are blanked before the sheet closes.
            if (shown) shown->wipeInputs();
            dismissFormSheet(*sheet);
            *sheet = nullptr;
            if (completion) completion();
        };
        return std::make_shared<YelmAddSecretFormCoordinator>(form, std::move(viewModel), std::move(present),
                                                              std::move(dismiss));
    };
}

}  // namespace viewer
