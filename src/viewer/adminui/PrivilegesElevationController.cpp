/*
 * Builds and runs the window-modal dialog for administrator rights. `windowDidLoad` creates the
 * widgets lazily, on the first `showView` or `setUsername`, and connects every handler through a
 * weak pointer to the controller; `translate` then fills in the texts. The two radio buttons
 * exclude each other by hand, and the chosen one enables or disables the account fields and the
 * pickers. OK reads both fields into wiped byte buffers, checks them with `PrivilegesElevation`
 * and sends a request with or without credentials. OK and Cancel then call the setup's callbacks
 * and hide the dialog, with `handling_` set while they run.
 */
#include "viewer/adminui/PrivilegesElevationController.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

#include "noxautils/log/Log.h"
#include "noxautils/security/SecretBytes.h"
#include "viewer/widgets/NoxaButton.h"
#include "viewer/widgets/VuDialog.h"
#include "viewer/widgets/YelmTextEncodingFormatter.h"

namespace viewer {

namespace {

constexpr int kElevationWindowWidth = 440;

QString elevationText(const std::string& text) { return QString::fromStdString(text); }

// The field's text as UTF-8 in bytes that are wiped when let go of; Qt's
// own transient copy is wiped as well.
noxa::SecretBytes fieldSecret(const QLineEdit* field) {
    QByteArray utf8 = field->text().toUtf8();
    noxa::SecretBytes secret{noxa::ByteView(reinterpret_cast<const uint8_t*>(utf8.constData()),
                                            static_cast<size_t>(utf8.size()))};
    utf8.fill('\0');
    return secret;
}

// The view points into the secret's own bytes, so each caller keeps the `SecretBytes` in a local
// that outlives every use of the view.
std::string_view secretText(const noxa::SecretBytes& secret) {
    return {reinterpret_cast<const char*>(secret.data()), secret.size()};
}

}  // namespace

// The constructor is private, so `make_shared` cannot reach it and `new` is used instead. Shared
// ownership is required, because `windowDidLoad` relies on `weak_from_this`.
std::shared_ptr<PrivilegesElevationController> PrivilegesElevationController::initWithVuConnection(
    PrivilegesElevationSetup setup, Translate translate) {
    return std::shared_ptr<PrivilegesElevationController>(
        new PrivilegesElevationController(std::move(setup), std::move(translate)));
}

// `privilegesElevation_` is built from `setup_.connection` after `setup_` has been moved in. This
// works only because `setup_` is declared before `privilegesElevation_`.
PrivilegesElevationController::PrivilegesElevationController(PrivilegesElevationSetup setup, Translate translate)
    : setup_(std::move(setup)), translate_(std::move(translate)), privilegesElevation_(setup_.connection) {}

// The session window lets go of the controller inside the dialog's own
// button handlers: the dialog goes once the click is over.
PrivilegesElevationController::~PrivilegesElevationController() {
    // `window_` is a `QPointer`, so it is null if the dialog was never built or has already been
    // destroyed with its parent.
    if (window_) {
        cleanupForm();
        window_->hide();
        window_->deleteLater();
    }
}

void PrivilegesElevationController::windowDidLoad() {
    // The dialog is parented to the session window: Qt deletes it along with that window, and
    // window modality blocks that window.
    auto* dialog = new QDialog(setup_.window);
    window_ = dialog;
    dialog->setObjectName("PrivilegesElevation");
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(kElevationWindowWidth);
    auto* layout = new QVBoxLayout(dialog);
    titleLabel = new QLabel(dialog);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    descriptionLabel = new QLabel(dialog);
    descriptionLabel->setWordWrap(true);
    clientProvideCredentialsRadio = new QRadioButton(dialog);
    techProvideCredentialsRadio = new QRadioButton(dialog);
    // The two choices exclude each other by the handlers, as clicked.
    clientProvideCredentialsRadio->setAutoExclusive(false);
    techProvideCredentialsRadio->setAutoExclusive(false);
    layout->addWidget(titleLabel);
    layout->addWidget(descriptionLabel);
    layout->addWidget(clientProvideCredentialsRadio);
    layout->addWidget(techProvideCredentialsRadio);

    auto* fields = new QGridLayout();
    usernameLabel = new QLabel(dialog);
    passwordLabel = new QLabel(dialog);
    usernameTextView = new QLineEdit(dialog);
    usernameTextView->setObjectName("username");
    passwordTextView = new QLineEdit(dialog);
    passwordTextView->setObjectName("password");
    passwordTextView->setEchoMode(QLineEdit::Password);
    // The account goes to the agent in Windows-1252: other characters are
    // refused as they are typed.
    for (QLineEdit* field : {usernameTextView, passwordTextView}) {
        field->setValidator(new YelmTextEncodingFormatter(noxa::TextEncoding::WindowsCP1252, field));
        // The connection's context is the dialog, so it ends when the dialog goes. The weak
        // pointer turns edits into no-ops once the controller is gone.
        QObject::connect(field, &QLineEdit::textChanged, dialog, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) self->updateOkButton();
        });
    }
    fields->addWidget(usernameLabel, 0, 0);
    fields->addWidget(usernameTextView, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(passwordTextView, 1, 1);
    layout->addLayout(fields);

    auto* pickers = new QHBoxLayout();
    vaultsButton = new QPushButton(dialog);
    lockwellButton = new QPushButton(dialog);
    pickers->addStretch();
    pickers->addWidget(vaultsButton);
    pickers->addWidget(lockwellButton);
    layout->addLayout(pickers);

    auto* buttons = new QHBoxLayout();
    okBtn = new NoxaButton(dialog);
    cancelBtn = new NoxaButton(dialog);
    okBtn->applyTextBasedSettings();
    cancelBtn->applyTextBasedSettings();
    buttons->addStretch();
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);
    layout->addLayout(buttons);

    // The handlers hold the controller weakly: the dialog dies with it.
    const std::weak_ptr<PrivilegesElevationController> weak = weak_from_this();
    // Wraps a member function into a slot that calls it only while the controller is still alive.
    const auto on = [weak](void (PrivilegesElevationController::*action)()) {
        return [weak, action] {
            if (const auto self = weak.lock()) ((*self).*action)();
        };
    };
    QObject::connect(clientProvideCredentialsRadio, &QRadioButton::clicked, dialog,
                     on(&PrivilegesElevationController::clientProviceCredentialsClick));
    QObject::connect(techProvideCredentialsRadio, &QRadioButton::clicked, dialog,
                     on(&PrivilegesElevationController::techProvideCredentialsClick));
    okBtn->addTarget(on(&PrivilegesElevationController::okBtnClick));
    cancelBtn->addTarget(on(&PrivilegesElevationController::cancelBtnClick));
    QObject::connect(vaultsButton, &QPushButton::clicked, dialog,
                     on(&PrivilegesElevationController::vaultsButtonClick));
    QObject::connect(lockwellButton, &QPushButton::clicked, dialog,
                     on(&PrivilegesElevationController::lockwellButtonClick));
    // Escape or the window's close button is a Cancel.
    QObject::connect(dialog, &QDialog::rejected, dialog, [weak] {
        const auto self = weak.lock();
        // `handling_` is true inside OK and Cancel, so a rejection that arrives while they run
        // does not start a second Cancel.
        if (self && !self->handling_) self->cancelBtnClick();
    });
    // This runs last, because it sets text on every widget created above.
    translate();
}

void PrivilegesElevationController::translate() {
    // Without a translator, the key itself is shown.
    const auto text = [this](const char* key) { return elevationText(translate_ ? translate_(key) : key); };
    window_->setWindowTitle(text("request_admin_privileges_title"));
    titleLabel->setText(text("request_admin_privileges_title"));
    descriptionLabel->setText(text("request_admin_privileges_description"));
    clientProvideCredentialsRadio->setText(text("request_admin_privileges_client_opt"));
    techProvideCredentialsRadio->setText(text("request_admin_privileges_tech_opt"));
    usernameLabel->setText(text("username_"));
    passwordLabel->setText(text("login_password"));
    // The plain text sizes the buttons to their titles.
    for (const auto& [button, key] : {std::pair{okBtn, "ok"}, std::pair{cancelBtn, "cancel"}}) {
        button->setTitle(text(key), kButtonStateNormal);
        button->setText(text(key));
    }
    vaultsButton->setText(text("viewer.topbar.button.vault"));
    lockwellButton->setText(text("viewer.topbar.button.lockwell"));
}

void PrivilegesElevationController::showView() {
    // The dialog is built once and reused by every later showing.
    if (!window_) windowDidLoad();
    window_->show();
    window_->raise();
    // Every showing starts with the remote user's choice.
    clientProvideCredentialsRadio->click();
}

void PrivilegesElevationController::dismissView() {
    // Clearing the fields fires `textChanged`, which refreshes the OK button.
    if (window_) window_->hide();
    cleanupForm();
}

void PrivilegesElevationController::cleanupForm() {
    // The fields are null if `dismissView` runs before the dialog has ever been built.
    if (usernameTextView) usernameTextView->clear();
    if (passwordTextView) passwordTextView->clear();
}

void PrivilegesElevationController::setUsername(const std::string& username, const std::string& password) {
    // A picked account can arrive before the dialog has been shown, so the widgets are created
    // here if needed. `setText` fires `textChanged`, which updates OK.
    if (!window_) windowDidLoad();
    usernameTextView->setText(QString::fromStdString(username));
    passwordTextView->setText(QString::fromStdString(password));
}

void PrivilegesElevationController::clientProviceCredentialsClick() {
    // Auto-exclusivity is off, so a click on the checked button unchecks it. Setting both states
    // here keeps exactly one choice checked, even on the `click()` that `showView` makes.
    clientProvideCredentialsRadio->setChecked(true);
    techProvideCredentialsRadio->setChecked(false);
    onSelectionStatusChange(false);
}

void PrivilegesElevationController::techProvideCredentialsClick() {
    techProvideCredentialsRadio->setChecked(true);
    clientProvideCredentialsRadio->setChecked(false);
    onSelectionStatusChange(true);
}

void PrivilegesElevationController::onSelectionStatusChange(bool technicianProvides) {
    // The fields and pickers are only disabled, so their text survives a switch back to the
    // technician's choice.
    for (QWidget* widget : std::initializer_list<QWidget*>{usernameLabel, usernameTextView, passwordLabel,
                                                           passwordTextView, lockwellButton, vaultsButton}) {
        widget->setEnabled(technicianProvides);
    }
    updateOkButton();
}

void PrivilegesElevationController::updateOkButton() {
    // Guards calls that arrive before the buttons exist.
    if (!okBtn) return;
    const bool technician = techProvideCredentialsRadio->isChecked();
    // The fields are read into wiped buffers on every check, so a password is never held in a
    // plain `std::string`.
    const noxa::SecretBytes username = fieldSecret(usernameTextView);
    const noxa::SecretBytes password = fieldSecret(passwordTextView);
    okBtn->setEnabled(PrivilegesElevation::canConfirm(technician, secretText(username), secretText(password)));
}

void PrivilegesElevationController::okBtnClick() {
    // `onRequestSent` may make the session window let go of the controller. `keep` holds it until
    // `dismissView` and the reset of `handling_` are done.
    const auto keep = shared_from_this();
    if (!window_) return;
    // When neither choice is checked, OK does nothing and the dialog stays.
    if (clientProvideCredentialsRadio->isChecked()) {
        privilegesElevation_.RequestElevationWithoutCredentials();
    } else if (techProvideCredentialsRadio->isChecked()) {
        const noxa::SecretBytes username = fieldSecret(usernameTextView);
        const noxa::SecretBytes password = fieldSecret(passwordTextView);
        // Without both texts there is no request, and so no restart to
        // wait for: the dialog stays.
        if (!PrivilegesElevation::canConfirm(true, secretText(username), secretText(password))) return;
        // An account picked from a vault or the password manager may hold
        // characters the fields refuse when typed: the technician is told
        // which text cannot go, and the dialog stays for another choice.
        const auto field = PrivilegesElevation::unrepresentableField(secretText(username), secretText(password));
        if (field != PrivilegesElevation::AccountField::None) {
            showUnrepresentable(field);
            return;
        }
        // The two `SecretBytes` live to the end of this block, so the views passed to the request
        // stay valid.
        privilegesElevation_.RequestElevationWithCredentials(secretText(username), secretText(password));
    } else {
        return;
    }
    // The flag covers the callback and the dismissal, so any rejection they cause is not treated
    // as a Cancel.
    handling_ = true;
    if (setup_.onRequestSent) setup_.onRequestSent();
    dismissView();
    handling_ = false;
}

void PrivilegesElevationController::showUnrepresentable(PrivilegesElevation::AccountField field) {
    // Every field other than the user name gets the password message.
    const auto text = [this](const std::string& key) { return translate_ ? translate_(key) : key; };
    VuDialog::ShowDialogOneButton(text(field == PrivilegesElevation::AccountField::UserName
                                           ? "request_admin_privileges_username_unsupported"
                                           : "request_admin_privileges_password_unsupported"),
                                  std::nullopt, text("ok"), window_, nullptr, /*warns=*/true);
}

void PrivilegesElevationController::cancelBtnClick() {
    // Keeps the controller alive in case `onRequestCancelled` makes the session window let go of
    // it.
    const auto keep = shared_from_this();
    handling_ = true;
    // The dialog is hidden and its fields cleared before the session window is told.
    dismissView();
    if (setup_.onRequestCancelled) setup_.onRequestCancelled();
    handling_ = false;
}

void PrivilegesElevationController::vaultsButtonClick() {
    // Without a callback, the button does nothing.
    if (setup_.openVault) setup_.openVault();
}

void PrivilegesElevationController::lockwellButtonClick() {
    if (setup_.openPasswordManager) setup_.openPasswordManager();
}

}  // namespace viewer
