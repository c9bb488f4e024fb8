/*
 * Runs the password-manager sign-in dialog, which holds two panels in one stacked widget: the
 * credentials form and the two-factor code form. showFormFromWindow resets the dialog to the
 * credentials panel and shows it. The login and SSO buttons read the chosen datacenter, build a
 * fresh login model with this controller as its weakly held delegate, and disable themselves. The
 * model then answers through the callbacks at the end: a two-factor request switches panels,
 * success tells the session delegate and hides the dialog, and failures show an error and
 * re-enable the buttons. The controller owns the window and deletes it on destruction; closing
 * only hides it.
 */
#include "viewer/lockwellui/LockwellLoginViewController.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "noxautils/log/Log.h"
#include "viewer/lockwell/LockwellLoginRules.h"

namespace viewer {

namespace {

namespace Rules = LockwellLoginRules;

// Language keys resolved through text(); with no language service set, the key itself is what the
// user sees.
constexpr const char* kUsernameKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_LBL_USERNAME";
constexpr const char* kPasswordKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_LBL_PASSWORD";
constexpr const char* kPassphraseKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_LBL_PASSPHRASE";
constexpr const char* kDatacenterKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_LBL_DATACENTER";
constexpr const char* kLoginErrorKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_LBL_LOGIN_ERROR";
constexpr const char* kLoginKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_BT_LOGIN";
constexpr const char* kLoginSSOKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_BT_LOGIN_SSO";
constexpr const char* kTwoFATitleKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_2FA_FORM_TITLE";
constexpr const char* kTwoFAInfoKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_2FA_FORM_SUB_TITLE";
constexpr const char* kTwoFAErrorKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_2FA_FORM_LBL_ERROR";
constexpr const char* kSubmitKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_2FA_FORM_BT_SUBMIT";
constexpr const char* kPushKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_2FA_FORM_BT_SEND_PUSH_NOTIFICATION";
constexpr const char* kPushSentKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_SELECT_FORM_2FA_FORM_LBL_PUSH_NOTIFICATION_SENT";
constexpr const char* kAdminKey = "MIVO_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_LOCKWEL_ADMIN";
constexpr const char* kSSOFailureKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_CRED_SELECT_FORM_SSO_API_FAILURE";
constexpr const char* kTitleKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_TITLE";
constexpr const char* kCloseKey = "Rask_TEXT_VIEWER_FORM_LOCKWELL_LOGIN_BT_CLOSE";

// Fixed dialog width in pixels; the height follows the content through adjustSize in
// showFormFromWindow.
constexpr int kWindowWidth = 420;
constexpr int kDigitsOnly = 1;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Error labels start hidden; showError and didLockwell2FAAuthFailed show them after setting their
// text.
QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setStyleSheet("color: #d9534f;");
    label->hide();
    return label;
}

QLabel* logo(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QIcon::fromTheme("dialog-password").pixmap(48, 48));
    return label;
}

// The icon falls back to a second theme icon, then to a text glyph when neither theme has one. The
// button stays disabled until its field has text (see didTextChanged), and NoFocus keeps the
// keyboard focus in the field while it is held.
QToolButton* revealButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme("view-reveal-symbolic", QIcon::fromTheme("document-preview")));
    if (button->icon().isNull()) button->setText("\u25C9");
    button->setEnabled(false);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

LockwellLoginViewController::LockwellLoginViewController(QWidget* mainWindow,
                                                         std::weak_ptr<LockwellLoginViewProtocol> delegate,
                                                         std::string techUsername, std::string appClientName,
                                                         Services services)
    : mainWindow_(mainWindow),
      delegate_(std::move(delegate)),
      techUsername_(std::move(techUsername)),
      appClientName_(std::move(appClientName)),
      services_(std::move(services)) {
    // Every widget pointer is created here, so the other methods can use the members without null
    // checks.
    windowDidLoad();
}

// window_ is parented to the main window, so Qt may already have destroyed it; the QPointer then
// yields null and the delete does nothing.
LockwellLoginViewController::~LockwellLoginViewController() { delete window_.data(); }

std::string LockwellLoginViewController::text(const std::string& key) const {
    return services_.language ? services_.language(key) : key;
}

void LockwellLoginViewController::windowDidLoad() {
    window_ = new QWidget(mainWindow_, Qt::Dialog);
    window_->setObjectName("LockwellLoginView");
    window_->setFixedWidth(kWindowWidth);
    // Return and Enter on the dialog are intercepted in eventFilter and routed to the current
    // panel's button.
    window_->installEventFilter(this);
    panels_ = new QStackedWidget(window_);
    loginPanel_ = makeLoginPanel();
    twoFAPanel_ = makeTwoFactorPanel();
    panels_->addWidget(loginPanel_);
    panels_->addWidget(twoFAPanel_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(panels_);
    // With the fields still empty, this enables SSO and leaves the login button to canSignIn.
    setLoginButtonState(true);
    // Submit starts disabled; updateSubmitButton enables it only once the typed code passes
    // canSubmitCode.
    btLockwellTwoFASubmit_->setEnabled(false);
    // Runs after both panels exist because it sets texts on widgets in both of them.
    formLoadTranslations();
    // Names for tests and accessibility tools.
    tfLockwellUsername_->setObjectName("tfLockwellUsername");
    tfLockwellPasswd_->setObjectName("tfLockwellPasswd");
    tfLockwellPassphrase_->setObjectName("tfLockwellPassphrase");
    btLockwellLogin_->setObjectName("btLockwellLogin");
    btLockwellLoginSSO_->setObjectName("btLockwellLoginSSO");
    tfLockwellTwoFACode_->setObjectName("tfLockwellTwoFACode");
    btLockwellTwoFASubmit_->setObjectName("btLockwellTwoFASubmit");
}

QWidget* LockwellLoginViewController::makeLoginPanel() {
    // Created without a parent; adding it to panels_ in windowDidLoad reparents it into the
    // dialog.
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logo(panel));
    auto* grid = new QGridLayout;
    lblLockwellUsername_ = new QLabel(panel);
    tfLockwellUsername_ = new QLineEdit(panel);
    // Username edits re-run the sign-in rule; the two secret fields get this controller at
    // initialize and reach the same check through didTextChanged.
    connect(tfLockwellUsername_, &QLineEdit::textChanged, this, [this] { setLoginButtonState(true); });
    lblLockwellPasswd_ = new QLabel(panel);
    tfLockwellPasswd_ = new PasswordTextDelegate(panel);
    // Both secrets are typed here: the fields take the keyboard.
    tfLockwellPasswd_->initialize(true, this);
    btShowPassword_ = revealButton(panel);
    lblLockwellPassphrase_ = new QLabel(panel);
    tfLockwellPassphrase_ = new PasswordTextDelegate(panel);
    tfLockwellPassphrase_->initialize(true, this);
    btShowPassphrase_ = revealButton(panel);
    lblLockwellDatacenter_ = new QLabel(panel);
    cbLockwellDatacenter_ = new QComboBox(panel);
    grid->addWidget(lblLockwellUsername_, 0, 0);
    grid->addWidget(tfLockwellUsername_, 0, 1, 1, 2);
    grid->addWidget(lblLockwellPasswd_, 1, 0);
    grid->addWidget(tfLockwellPasswd_, 1, 1);
    grid->addWidget(btShowPassword_, 1, 2);
    grid->addWidget(lblLockwellPassphrase_, 2, 0);
    grid->addWidget(tfLockwellPassphrase_, 2, 1);
    grid->addWidget(btShowPassphrase_, 2, 2);
    grid->addWidget(lblLockwellDatacenter_, 3, 0);
    grid->addWidget(cbLockwellDatacenter_, 3, 1, 1, 2);
    layout->addLayout(grid);
    // Hold-to-reveal: pressing shows the field's text and releasing hides it again. Using the
    // field as the connection context drops the connection if the field goes away.
    for (auto [button, field] : {std::pair{btShowPassword_, tfLockwellPasswd_},
                                 std::pair{btShowPassphrase_, tfLockwellPassphrase_}}) {
        connect(button, &QToolButton::pressed, field, [field = field] { field->displayText(); });
        connect(button, &QToolButton::released, field, [field = field] { field->hideText(); });
    }
    lblLockwellLoginError_ = errorLabel(panel);
    layout->addWidget(lblLockwellLoginError_);
    auto* buttons = new QHBoxLayout;
    btLockwellLoginClose_ = new QPushButton(panel);
    btLockwellLoginSSO_ = new QPushButton(panel);
    btLockwellLogin_ = new QPushButton(panel);
    btLockwellLogin_->setDefault(true);
    buttons->addWidget(btLockwellLoginClose_);
    buttons->addStretch();
    buttons->addWidget(btLockwellLoginSSO_);
    buttons->addWidget(btLockwellLogin_);
    layout->addLayout(buttons);
    lockwellAdminBtn_ = new QPushButton(panel);
    lockwellAdminBtn_->setFlat(true);
    lockwellAdminBtn_->setCursor(Qt::PointingHandCursor);
    layout->addWidget(lockwellAdminBtn_, 0, Qt::AlignHCenter);
    connect(btLockwellLogin_, &QPushButton::clicked, this, [this] { btLockwellLoginClick(); });
    connect(btLockwellLoginSSO_, &QPushButton::clicked, this, [this] { btLockwellLoginSSO(); });
    connect(btLockwellLoginClose_, &QPushButton::clicked, this, [this] { close(); });
    connect(lockwellAdminBtn_, &QPushButton::clicked, this, [this] { lockwellAdminClick(); });
    return panel;
}

QWidget* LockwellLoginViewController::makeTwoFactorPanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logo(panel));
    lblLockwellTwoFATitle_ = new QLabel(panel);
    QFont bold = lblLockwellTwoFATitle_->font();
    bold.setBold(true);
    lblLockwellTwoFATitle_->setFont(bold);
    lblLockwellTwoFAInfoText_ = new QLabel(panel);
    lblLockwellTwoFAInfoText_->setWordWrap(true);
    tfLockwellTwoFACode_ = new LimitedNSTextField(panel);
    lblLockwellTwoFAError_ = errorLabel(panel);
    btLockwellPushNotification_ = new QPushButton(panel);
    lblLockwellTwoFAPushNotificationSent_ = new QLabel(panel);
    layout->addWidget(lblLockwellTwoFATitle_);
    layout->addWidget(lblLockwellTwoFAInfoText_);
    layout->addWidget(tfLockwellTwoFACode_);
    layout->addWidget(lblLockwellTwoFAError_);
    layout->addWidget(btLockwellPushNotification_, 0, Qt::AlignLeft);
    layout->addWidget(lblLockwellTwoFAPushNotificationSent_);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    btLockwellTwoFAClose_ = new QPushButton(panel);
    btLockwellTwoFASubmit_ = new QPushButton(panel);
    buttons->addWidget(btLockwellTwoFAClose_);
    buttons->addStretch();
    buttons->addWidget(btLockwellTwoFASubmit_);
    layout->addLayout(buttons);
    connect(btLockwellTwoFASubmit_, &QPushButton::clicked, this, [this] { btTwoFASubmitClick(); });
    connect(btLockwellPushNotification_, &QPushButton::clicked, this, [this] { btPushNotificationClick(); });
    connect(btLockwellTwoFAClose_, &QPushButton::clicked, this, [this] { close(); });
    return panel;
}

void LockwellLoginViewController::formLoadTranslations() {
    window_->setWindowTitle(qt(text(kTitleKey)));
    lblLockwellUsername_->setText(qt(text(kUsernameKey)));
    lblLockwellPasswd_->setText(qt(text(kPasswordKey)));
    lblLockwellPassphrase_->setText(qt(text(kPassphraseKey)));
    lblLockwellDatacenter_->setText(qt(text(kDatacenterKey)));
    lblLockwellLoginError_->setText(qt(text(kLoginErrorKey)));
    btLockwellLogin_->setText(qt(text(kLoginKey)));
    btLockwellLoginSSO_->setText(qt(text(kLoginSSOKey)));
    btLockwellLoginClose_->setText(qt(text(kCloseKey)));
    btLockwellTwoFAClose_->setText(qt(text(kCloseKey)));
    // Clearing first lets a second call refill the datacenter list instead of appending
    // duplicates.
    cbLockwellDatacenter_->clear();
    for (int32_t index = 0; index < Rules::kDatacenterCount; ++index) {
        // Each item key is the rule's prefix plus the index, e.g. index 2 gives kDatacenterItemKey
        // followed by "2". The combo index therefore lines up with what regionForDatacenterIndex
        // expects.
        cbLockwellDatacenter_->addItem(qt(text(Rules::kDatacenterItemKey + std::to_string(index))));
    }
    cbLockwellDatacenter_->setCurrentIndex(Rules::kDefaultDatacenterIndex);
    lblLockwellTwoFATitle_->setText(qt(text(kTwoFATitleKey)));
    lblLockwellTwoFAError_->setText(qt(text(kTwoFAErrorKey)));
    btLockwellTwoFASubmit_->setText(qt(text(kSubmitKey)));
    btLockwellPushNotification_->setText(qt(text(kPushKey)));
    lblLockwellTwoFAPushNotificationSent_->setText(qt(text(kPushSentKey)));
    lockwellAdminBtn_->setText(qt(text(kAdminKey)));
}

bool LockwellLoginViewController::loginPanelShown() const { return panels_->currentWidget() == loginPanel_; }

// The SSO permission is ignored, so both sign-in ways are always offered.
void LockwellLoginViewController::doLogin(bool /*ssoPermitted*/, QWidget* window) {
    // Both ways in stay offered whatever the session's permission says.
    showFormFromWindow(window);
}

void LockwellLoginViewController::showFormFromWindow(QWidget* window) {
    // Every show starts on the credentials panel with both secrets and the code wiped, while the
    // username is kept. The reveal buttons go disabled because their fields are now empty.
    panels_->setCurrentWidget(loginPanel_);
    tfLockwellPasswd_->clearText();
    tfLockwellPassphrase_->clearText();
    tfLockwellTwoFACode_->clear();
    btShowPassword_->setEnabled(false);
    btShowPassphrase_->setEnabled(false);
    setLoginButtonState(true);
    // An explicit window wins over the main window. The dialog is reparented only when the parent
    // changes, and Qt::Dialog is passed again because setParent with flags replaces the window
    // flags.
    QWidget* parent = window ? window : mainWindow_.data();
    if (parent && window_->parentWidget() != parent) window_->setParent(parent, Qt::Dialog);
    window_->adjustSize();
    // Centres on the main window's frame: for a 1000x800 frame at (100,50) and a 420x300 dialog,
    // the offset is (290,250), giving a top-left of (390,300).
    if (mainWindow_) {
        const QRect main = mainWindow_->frameGeometry();
        window_->move(main.topLeft() + QPoint((main.width() - window_->width()) / 2,
                                              (main.height() - window_->height()) / 2));
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    tfLockwellUsername_->setFocus();
}

void LockwellLoginViewController::setLoginButtonState(bool enabled) {
    // false disables both ways in while a request is running. The outcome callbacks restore them
    // through showError or ssoLoginCanceled.
    if (!enabled) {
        btLockwellLogin_->setEnabled(false);
        btLockwellLoginSSO_->setEnabled(false);
        return;
    }
    // SSO needs no typed input; the password login is enabled only when canSignIn accepts the
    // username and both secrets.
    btLockwellLoginSSO_->setEnabled(true);
    btLockwellLogin_->setEnabled(Rules::canSignIn(tfLockwellUsername_->text().toStdString(),
                                                  tfLockwellPasswd_->valueString().toStdString(),
                                                  tfLockwellPassphrase_->valueString().toStdString()));
}

void LockwellLoginViewController::didTextChanged(QLineEdit& sender) {
    // The code field only affects the submit button. Any other sender is taken to be one of the
    // two secret fields, hence the cast.
    if (&sender == tfLockwellTwoFACode_) {
        updateSubmitButton();
        return;
    }
    QToolButton* reveal = &sender == tfLockwellPasswd_ ? btShowPassword_ : btShowPassphrase_;
    const auto* field = static_cast<PasswordTextDelegate*>(&sender);
    const bool hasText = !field->valueString().isEmpty();
    // Changes the reveal button's state only when it differs from whether the field has text.
    if (reveal->isEnabled() != hasText) reveal->setEnabled(hasText);
    setLoginButtonState(true);
}

void LockwellLoginViewController::loadEndpointFromDatacenter() {
    // Maps the selected combo index to the account region that the next login model is built with.
    accountEndPoint_ = Rules::regionForDatacenterIndex(cbLockwellDatacenter_->currentIndex());
}

void LockwellLoginViewController::prepareSsoLoginModel() {
    // A fresh model is made for every attempt and replaces any model held here. The delegate is
    // passed weakly, so the model does not keep this controller alive.
    ssoLoginModel_ = NoxaLockwellLoginModel::make(accountEndPoint_, techUsername_, appClientName_, services_.model);
    ssoLoginModel_->setDelegate(weak_from_this());
}

void LockwellLoginViewController::btLockwellLoginClick() {
    const std::string username = tfLockwellUsername_->text().toStdString();
    const std::string password = tfLockwellPasswd_->valueString().toStdString();
    const std::string passphrase = tfLockwellPassphrase_->valueString().toStdString();
    // The same rule that enables the button; nothing is sent when it fails.
    if (!Rules::canSignIn(username, password, passphrase)) return;
    loadEndpointFromDatacenter();
    prepareSsoLoginModel();
    ssoLoginModel_->handleLockwellLoginRequest(username, password, passphrase, accountEndPoint_);
    // Disabled until an outcome callback re-enables the buttons.
    setLoginButtonState(false);
}

void LockwellLoginViewController::btLockwellLoginSSO() {
    loadEndpointFromDatacenter();
    // The staging flag overrides the chosen datacenter, and only for SSO.
    if (services_.stagingSSO) accountEndPoint_ = Rules::kStagingRegion;
    prepareSsoLoginModel();
    ssoLoginModel_->doSSOLoginWithWindows();
    setLoginButtonState(false);
}

// Uses whatever accountEndPoint_ was last loaded by a sign-in click; a failure comes back through
// refreshTokenFailed.
void LockwellLoginViewController::refreshToken() {
    prepareSsoLoginModel();
    ssoLoginModel_->refeshAccessToken();
}

void LockwellLoginViewController::close() {
    if (window_) window_->hide();
}

void LockwellLoginViewController::didLockwellLoginRequireTwoFA(const std::optional<std::string>& method) {
    // With no method given, the empty string is what the rules use to decide the code length and
    // whether push is offered.
    twoFactorMethod_ = method.value_or("");
    showTwoFactorPanel();
}

void LockwellLoginViewController::showTwoFactorPanel() {
    lblLockwellTwoFAInfoText_->setText(
        qt(Rules::twoFactorInstruction(text(kTwoFAInfoKey), twoFactorMethod_)));
    btLockwellPushNotification_->hide();
    lblLockwellTwoFAPushNotificationSent_->hide();
    lblLockwellTwoFAError_->hide();
    tfLockwellTwoFACode_->setEnabled(true);
    // The code field gets a maximum length chosen by the rules for this method, plus the
    // kDigitsOnly flag.
    tfLockwellTwoFACode_->setTextFieldSettingsWithMaxLength(Rules::codeMaxLength(twoFactorMethod_), false, kDigitsOnly,
                                                            this);
    tfLockwellTwoFACode_->clear();
    // The push button stays hidden unless offersPush accepts the method.
    if (Rules::offersPush(twoFactorMethod_)) {
        btLockwellPushNotification_->show();
        btLockwellPushNotification_->setEnabled(true);
    }
    updateSubmitButton();
    panels_->setCurrentWidget(twoFAPanel_);
    tfLockwellTwoFACode_->setFocus();
}

void LockwellLoginViewController::updateSubmitButton() {
    btLockwellTwoFASubmit_->setEnabled(
        Rules::canSubmitCode(twoFactorMethod_, tfLockwellTwoFACode_->valueString().toStdString()));
}

void LockwellLoginViewController::btTwoFASubmitClick() {
    // Without a model from an earlier sign-in there is nothing to send the code to.
    if (!ssoLoginModel_) return;
    ssoLoginModel_->handleDoSendTwoFactorCode(tfLockwellTwoFACode_->valueString().toStdString(), false);
    // Disabled so the code is not sent twice. Typing in the code field re-enables it through
    // updateSubmitButton.
    btLockwellTwoFASubmit_->setEnabled(false);
    lblLockwellTwoFAError_->hide();
}

void LockwellLoginViewController::btPushNotificationClick() {
    // The code field and push button stay disabled while waiting; didLockwell2FAAuthFailed
    // re-enables them.
    lblLockwellTwoFAPushNotificationSent_->show();
    btLockwellPushNotification_->setEnabled(false);
    tfLockwellTwoFACode_->setEnabled(false);
    if (ssoLoginModel_) ssoLoginModel_->handleDoSendTwoFactorCode(tfLockwellTwoFACode_->valueString().toStdString(), true);
    lblLockwellTwoFAError_->hide();
}

void LockwellLoginViewController::lockwellAdminClick() {
    if (services_.openUrl && !services_.adminPage.empty()) services_.openUrl(services_.adminPage);
}

void LockwellLoginViewController::returnPressed() {
    // The rule decides from whether the two-factor panel is the one shown.
    if (Rules::returnAction(!loginPanelShown()) == Rules::ReturnAction::SubmitCode) {
        // click() does nothing on a disabled button, so Return cannot send while a request is
        // running or the input fails the rules.
        btLockwellTwoFASubmit_->click();
    } else {
        btLockwellLogin_->click();
    }
}

bool LockwellLoginViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            returnPressed();
            // The key is consumed so no other handler on the dialog reacts to it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LockwellLoginViewController::didLockwellLoginSucceeded() {
    // The session delegate is told before the dialog hides.
    if (const auto delegate = delegate_.lock()) delegate->didLockwellLoginSuccessfully();
    close();
}

// Both failure flags are ignored; every credential failure shows the same translated message.
void LockwellLoginViewController::didLockwellFailed(bool /*first*/, bool /*second*/) { showError(text(kLoginErrorKey)); }

void LockwellLoginViewController::didLockwell2FAAuthFailed() {
    lblLockwellTwoFAError_->setText(qt(text(kTwoFAErrorKey)));
    lblLockwellTwoFAError_->show();
    lblLockwellTwoFAPushNotificationSent_->hide();
    tfLockwellTwoFACode_->setEnabled(true);
    if (Rules::offersPush(twoFactorMethod_)) btLockwellPushNotification_->setEnabled(true);
}

void LockwellLoginViewController::ssoLoginFailed() {
    showError(text(kSSOFailureKey));
    // The model is dropped so the next attempt builds a new one; showError has already re-enabled
    // the buttons.
    ssoLoginModel_.reset();
}

void LockwellLoginViewController::ssoLoginCanceled() {
    // A cancelled SSO shows no error and just makes the buttons usable again.
    ssoLoginModel_.reset();
    setLoginButtonState(true);
}

void LockwellLoginViewController::refreshTokenFailed() {
    if (const auto delegate = delegate_.lock()) delegate->didRefreshTokenFailed();
}

void LockwellLoginViewController::showError(const std::string& message) {
    lblLockwellLoginError_->setText(qt(message));
    lblLockwellLoginError_->show();
    // Any error returns to the credentials panel, even from the two-factor panel, with the sign-in
    // buttons re-enabled.
    panels_->setCurrentWidget(loginPanel_);
    setLoginButtonState(true);
}

}  // namespace viewer
