/*
 * Builds the password sign-in form and serves as the NoxaLoginView of a NoxaLoginPresenter. The
 * presenter reads and writes the two fields and the remember-me box, puts rule messages under the
 * fields, and asks this view for alerts and for the two-factor, account-chooser and
 * forgot-password sheets. The login button and Return in either field all go to the presenter's
 * login action. The language pop-up switches the console's language and the back end's language
 * code, then relabels every control through translate.
 */
#include "console/signinui/NoxaLoginViewController.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "console/backend/VuComServerComm.h"
#include "console/common/NoxaLanguage.h"
#include "console/signin/LoginController.h"
#include "console/signinui/Noxa2FAViewController.h"
#include "console/signinui/SignInViewParts.h"
#include "console/widgets/NoxaButton.h"
#include "console/widgets/NoxaCheckBox.h"
#include "console/widgets/NoxaLabel.h"
#include "console/widgets/NoxaPopUpButton.h"
#include "console/widgets/NoxaSecureTextField.h"
#include "console/widgets/NoxaTextField.h"

namespace console {

namespace {

// Vertical space, in pixels, left under each field.
constexpr int kErrorRoom = 14;

QString passwordViewText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

}  // namespace

// services_ is copied in the initializer list before the body moves the parameter into the
// presenter, so the member still holds startPreLogin for the two-factor sheet.
NoxaLoginViewController::NoxaLoginViewController(NoxaLoginPresenter::Services services, QWidget* parent)
    : QWidget(parent), services_(services) {
    // The presenter keeps a reference to this view, so it is created before any widget exists and
    // must not call back into the view while it is being constructed.
    presenter_ = std::make_shared<NoxaLoginPresenter>(*this, std::move(services));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 32, 48, 28);
    layout->setSpacing(10);

    logoImageView_ = makeWordMark(this);

    emailLabel_ = new NoxaLabel(this);
    emailTextField_ = new NoxaTextField(this);
    // Each rule returns either no message, meaning the text is valid, or the message to show under
    // the field.
    emailTextField_->setValidateBlock([](const std::string& text) { return emailRule(text); });
    passwordLabel_ = new NoxaLabel(this);
    passwordTextField_ = new NoxaSecureTextField(this);
    passwordTextField_->setValidateBlock([](const std::string& text) { return passwordRule(text); });
    languageLabel_ = new NoxaLabel(this);
    languagePopUp_ = new NoxaPopUpButton(this);
    // Each language by its own name, in the order of the codes, as the
    // settings tab lists them.
    for (const auto& name : LanguageChoice::displayNames()) languagePopUp_->addItemWithTitle(QString::fromStdString(name));
    // When none of the preferred languages is available, no index comes back and the pop-up keeps
    // its default selection.
    const auto preselected = preselectedLanguageIndex(NoxaLanguage::getAvailableLocalizationsArray(),
                                                      NoxaLanguage::getPreferredLanguages());
    if (preselected) languagePopUp_->setSelectedItemIndex(static_cast<int64_t>(*preselected));
    languagePopUp_->setAction([this](NoxaPopUpButton&) { languageChangedAction(); });
    rememberMeCheckBox_ = new NoxaCheckBox(this);
    loginButton_ = new NoxaButton(this);
    resetPasswordButton_ = new NoxaButton(this);
    resetPasswordButton_->setIsBorderless(true);

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(languageLabel_);
    languageRow->addWidget(languagePopUp_, 1);

    layout->addStretch(1);
    layout->addWidget(logoImageView_);
    layout->addSpacing(12);
    layout->addWidget(emailLabel_);
    // Room below each field for its rule's message, which slides in there.
    layout->addWidget(emailTextField_);
    layout->addSpacing(kErrorRoom);
    layout->addWidget(passwordLabel_);
    layout->addWidget(passwordTextField_);
    layout->addSpacing(kErrorRoom);
    layout->addLayout(languageRow);
    layout->addWidget(rememberMeCheckBox_);
    layout->addSpacing(6);
    layout->addWidget(loginButton_, 0, Qt::AlignHCenter);
    layout->addWidget(resetPasswordButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // The button and Return in either field all trigger the same login.
    connect(loginButton_, &QAbstractButton::clicked, this, [this] { loginAction(); });
    connect(resetPasswordButton_, &QAbstractButton::clicked, this, [this] { resetPasswordAction(); });
    connect(emailTextField_, &QLineEdit::returnPressed, this, [this] { loginAction(); });
    connect(passwordTextField_, &QLineEdit::returnPressed, this, [this] { loginAction(); });
    // The labels and buttons are created without text, so translate fills them here.
    translate();
}

// translate runs after the presenter has filled the view, so the labels match whatever language is
// current at that point.
void NoxaLoginViewController::viewDidLoad(bool disableAutologin) {
    presenter_->viewDidLoad(disableAutologin);
    translate();
}

// Each time the view is shown, the cursor starts in the e-mail field.
void NoxaLoginViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emailTextField_->setFocus();
}

void NoxaLoginViewController::translate() {
    emailLabel_->setText(passwordViewText("login_email"));
    languageLabel_->setText(passwordViewText("login_language"));
    passwordLabel_->setText(passwordViewText("login_password"));
    loginButton_->setText(passwordViewText("login_now"));
    passwordTextField_->setPlaceholderText(passwordViewText("password"));
    rememberMeCheckBox_->setText(passwordViewText("login_remember_me"));
    resetPasswordButton_->setText(passwordViewText("forgot_password"));
}

void NoxaLoginViewController::languageChangedAction() {
    const auto& codes = NoxaLanguage::getAvailableLocalizationsArray();
    const int64_t index = languagePopUp_->selectedItemIndex();
    // Pop-up item i matches code i. An index of -1 (nothing selected) or one past the list changes
    // nothing, but the texts are still refreshed. For example, choosing item 2 sets codes[2].
    if (index >= 0 && static_cast<size_t>(index) < codes.size()) {
        NoxaLanguage::setLanguage(codes[static_cast<size_t>(index)]);
        // The language is read back after the change, so the back end gets the code the console
        // actually uses.
        VuComServerComm::setLanguageCode(NoxaLanguage::getCurrentLanguage());
    }
    translate();
}

std::string NoxaLoginViewController::fieldText(Field field) const {
    // Field::email picks the e-mail field and any other value the password field. The cast gives
    // both arms of the conditional a common type.
    return (field == Field::email ? static_cast<QLineEdit*>(emailTextField_) : passwordTextField_)
        ->text()
        .toStdString();
}

void NoxaLoginViewController::setFieldText(Field field, const std::string& text) {
    (field == Field::email ? static_cast<QLineEdit*>(emailTextField_) : passwordTextField_)
        ->setText(QString::fromStdString(text));
}

void NoxaLoginViewController::showFieldError(Field field, const std::string& message) {
    (field == Field::email ? static_cast<NoxaFieldBase*>(emailTextField_) : passwordTextField_)
        ->showErrorMessage(QString::fromStdString(message));
}

bool NoxaLoginViewController::rememberMe() const { return rememberMeCheckBox_->checkValue() == CheckState::on; }

void NoxaLoginViewController::setRememberMe(bool on) {
    rememberMeCheckBox_->setCheckValue(on ? CheckState::on : CheckState::off);
}

void NoxaLoginViewController::showAlert(int type, const std::string& title, const std::string& message,
                                        const std::vector<std::string>& buttons,
                                        std::function<void(int)> completion) {
    // The alert is parented to the top-level window, not to this view.
    alertShower_(window(), type, title, message, buttons, std::move(completion));
}

void NoxaLoginViewController::showTwoFactor(const std::string& username, const std::string& password,
                                            const std::optional<std::string>& deviceToken,
                                            OptionsChosen onSuccess) {
    // The sheet gets the credentials and device token so it can repeat the pre-login with the
    // code. It also gets the stored startPreLogin, and onSuccess passes through unchanged.
    auto* sheet = new Noxa2FAViewController({username, password, deviceToken, std::move(onSuccess)},
                                            services_.startPreLogin);
    // The sheet paints its own background in the window's colors.
    sheet->setPalette(window()->palette());
    sheet->setAutoFillBackground(true);
    sheet->presentFromParentVC(this);
    releaseWithSheet(sheet);
    // twoFactor_ is a QPointer, so it becomes null once the sheet is destroyed, and twoFactorSheet
    // then returns null.
    twoFactor_ = sheet;
}

void NoxaLoginViewController::showAccountChooser(const std::vector<NoxaLoginAccountOption>& options,
                                                 Chosen onSuccess) {
    // chooser_ also clears itself when the chooser is destroyed.
    chooser_ = presentAccountChooser(this, options, std::move(onSuccess));
}

void NoxaLoginViewController::showForgotPassword() { presentForgotPassword(this); }

}  // namespace console
