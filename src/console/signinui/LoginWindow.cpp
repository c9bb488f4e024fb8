/*
 * Builds the classic login window's widgets in code and implements the view interface that the
 * login controller drives: the form's enabled state, the progress display, alerts, sheets, and a
 * web view stacked over the form. The user's actions go to the delegate, which is held weakly;
 * they are dropped once the delegate is gone. The web view and the two-factor, revoke and
 * account-selection controllers are made on first use and then reused.
 * `ClassicLoginWindowController` wires everything up in a fixed order: it fills in missing
 * services, selects the saved language, creates the controller, makes it the delegate, and only
 * then reports that the window has loaded. On destruction it detaches the web form and destroys
 * the window before the controller.
 */
#include "console/signinui/LoginWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "console/common/NoxaLanguage.h"
#include "console/maintenance/LoginUpdateController.h"
#include "console/maintenanceui/LoginUpdateSheets.h"
#include "console/signin/NoxaSSOLoginPresenter.h"
#include "console/signinui/LanguageComboBox.h"
#include "console/signinui/NoxaSelectLoginAccountController.h"
#include "console/signinui/SignInWebFormView.h"
#include "console/signinui/TwoFactorController.h"
#include "console/widgets/LimitedNSTextField.h"
#include "console/widgets/NoxaSheetAlert.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

// Looks up a key in NoxaLanguage's strings and converts the result for Qt.
QString classicWindowText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }
QString classicQt(const std::string& value) { return QString::fromStdString(value); }

constexpr int kUserNameMaxLength = 60;
constexpr int kUserNameCharacterType = 1;
constexpr QSize kClassicLoginWindowSize(760, 540);

// The refusal codes after whose standard error the password is typed again.
bool emptiesPassword(const std::string& code) {
    return code == "0x80000001" || code == "0x80000002" || code == "0x80000008" || code == "0x80000005";
}

QStringList alertButtonTitles(const std::vector<std::string>& buttons) {
    QStringList list;
    for (const auto& button : buttons) list << classicQt(button);
    return list;
}

// Moves `field` into a new container below a new caption label, hands the label back through
// `caption`, and returns the container. Hiding the container therefore hides the caption and the
// field together.
QWidget* captionedField(QWidget* parent, QLabel*& caption, QWidget* field) {
    auto* container = new QWidget(parent);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    caption = new QLabel(container);
    // The field arrives without a parent; reparenting it gives its ownership to the container.
    field->setParent(container);
    layout->addWidget(caption);
    layout->addWidget(field);
    // Never squeezed below their own height when the progress text wraps.
    caption->setMinimumHeight(caption->sizeHint().height());
    field->setMinimumHeight(field->sizeHint().height());
    return container;
}

}  // namespace

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent) {
    resize(kClassicLoginWindowSize);
    // The object names let the stylesheet's `#classicLoginWindow` and `#loginBox` selectors match
    // only these two widgets, not their children.
    setObjectName(QStringLiteral("classicLoginWindow"));
    setStyleSheet(
        QStringLiteral("#classicLoginWindow { background: #e9eef3; }"
                       "#loginBox { background: #ffffff; border: 1px solid #d5dde5; border-radius: 6px; }"));
    // A one-cell grid, so that `whatsNewWebView` can later add the web view to the same cell (0,
    // 0) and stack it over `content_`.
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(24, 16, 24, 24);

    auto* top = new QHBoxLayout;
    topLeftLogo_ = new QLabel(QStringLiteral("Steerwell"), content_);
    topLeftLogo_->setObjectName(QStringLiteral("steerwell_logo"));
    QFont topFont = topLeftLogo_->font();
    topFont.setBold(true);
    // The top-left label is 1.3 times the default point size.
    topFont.setPointSizeF(topFont.pointSizeF() * 1.3);
    topLeftLogo_->setFont(topFont);
    topLogo_ = new QLabel(content_);
    top->addWidget(topLeftLogo_);
    top->addStretch(1);
    top->addWidget(topLogo_);
    contentLayout->addLayout(top);
    // This stretch of 1 and the one of 2 after the form split the spare height 1 to 2. For
    // example, with 300 px spare, 100 px go above the box and 200 px below.
    contentLayout->addStretch(1);

    // The form's parent carries the shadow, 5 to the right and 5 down.
    loginFormView_ = new QWidget(content_);
    auto* shadow = new QGraphicsDropShadowEffect(loginFormView_);
    shadow->setOffset(5.0, 5.0);
    shadow->setBlurRadius(18.0);
    shadow->setColor(QColor(0, 0, 0, 70));
    loginFormView_->setGraphicsEffect(shadow);
    // The form has a fixed width of 380 px; `addWidget` with `AlignHCenter` then centres it.
    loginFormView_->setFixedWidth(380);
    auto* formLayout = new QVBoxLayout(loginFormView_);
    formLayout->setContentsMargins(0, 0, 0, 0);

    loginBox_ = new QFrame(loginFormView_);
    loginBox_->setObjectName(QStringLiteral("loginBox"));
    auto* box = new QVBoxLayout(loginBox_);
    box->setContentsMargins(32, 26, 32, 24);
    box->setSpacing(12);

    centralLogoImage_ = new QLabel(QStringLiteral("Quenda"), loginBox_);
    centralLogoImage_->setObjectName(QStringLiteral("brand_logo"));
    centralLogoImage_->setAlignment(Qt::AlignCenter);
    QFont logoFont = centralLogoImage_->font();
    logoFont.setBold(true);
    logoFont.setPointSizeF(logoFont.pointSizeF() * 2.2);
    centralLogoImage_->setFont(logoFont);

    // Created without a parent; `captionedField` reparents it.
    tfUsername_ = new LimitedNSTextField;
    tfUsername_->setMaxLength(kUserNameMaxLength);
    tfUsername_->setTextFieldType(kUserNameCharacterType);
    tfPassword_ = new QLineEdit;
    tfPassword_->setEchoMode(QLineEdit::Password);
    loginContaner_ = captionedField(loginBox_, lblEmail_, tfUsername_);
    passwordContaner_ = captionedField(loginBox_, lblPassword_, tfPassword_);
    cbLanguage_ = new LanguageComboBox;
    QWidget* languageContainer = captionedField(loginBox_, lblLanguage_, cbLanguage_);

    btnLogin_ = new QPushButton(loginBox_);
    btnLogin_->setDefault(true);
    btnLogin_->setMinimumHeight(34);

    viewInfo_ = new QWidget(loginBox_);
    auto* info = new QHBoxLayout(viewInfo_);
    info->setContentsMargins(0, 0, 0, 0);
    spinInProgress_ = new QProgressBar(viewInfo_);
    spinInProgress_->setTextVisible(false);
    // A 60 × 8 px bar with no text.
    spinInProgress_->setFixedSize(60, 8);
    lblProgressLable_ = new QLabel(viewInfo_);
    lblProgressLable_->setWordWrap(true);
    // Room for two lines, so that the box grows by them instead of
    // squeezing the form.
    lblProgressLable_->setMinimumHeight(2 * lblProgressLable_->fontMetrics().lineSpacing() + 2);
    info->addWidget(spinInProgress_);
    info->addWidget(lblProgressLable_, 1);

    forgotPasswordContaner_ = new QFrame(loginBox_);
    auto* forgot = new QHBoxLayout(forgotPasswordContaner_);
    forgot->setContentsMargins(0, 0, 0, 0);
    forgotPasswordBtn_ = new QPushButton(forgotPasswordContaner_);
    forgotPasswordBtn_->setFlat(true);
    forgot->addWidget(forgotPasswordBtn_, 0, Qt::AlignHCenter);

    box->addWidget(centralLogoImage_);
    box->addSpacing(8);
    box->addWidget(loginContaner_);
    box->addWidget(passwordContaner_);
    box->addWidget(languageContainer);
    box->addSpacing(6);
    box->addWidget(btnLogin_);
    box->addWidget(viewInfo_);
    box->addWidget(forgotPasswordContaner_);
    formLayout->addWidget(loginBox_);

    contentLayout->addWidget(loginFormView_, 0, Qt::AlignHCenter);
    contentLayout->addStretch(2);
    outer->addWidget(content_, 0, 0);

    connect(btnLogin_, &QPushButton::clicked, this, [this] { loginButtonClicked(); });
    // Return in the password field starts the same sign-in as the button does, through
    // `passwordFieldResigned`.
    connect(tfPassword_, &QLineEdit::returnPressed, this, [this] { passwordFieldResigned(); });
    connect(forgotPasswordBtn_, &QPushButton::clicked, this, [this] { forgotPasswordClicked(); });
    // `activated` fires only on the user's choice, not on `setCurrentIndex` or `setCurrentText`.
    // The preselection below and `selectSavedLanguage` therefore report nothing to the delegate.
    connect(cbLanguage_, &QComboBox::activated, this, [this] { cbLanguageSelected(); });

    // As the window loads: the language box, the
    // title, and the hidden containers.
    cbLanguage_->fillCbLanguage();
    cbLanguage_->preselectPreferredLanguage();
    // The title includes the bundle's application version.
    setWindowTitle(classicQt("Quenda farlink-console - [v." + noxa::Bundle::appVersion() + "]"));
    loginContaner_->setVisible(false);
    passwordContaner_->setVisible(false);
    forgotPasswordContaner_->setVisible(false);
    // Starts with the progress display hidden. `translate` runs last, so the sign-in button ends
    // up with its uppercase text.
    changeLoginProgressStatus(false);
    translate();
}

LoginWindow::~LoginWindow() {
    // Detaches the web form's controller before the window's child widgets, the web view among
    // them, are deleted.
    if (whatsNewWebView_) whatsNewWebView_->setController(nullptr);
}

void LoginWindow::selectSavedLanguage(platform::UserDefaults& defaults) {
    // Nothing changes when no name is saved or when `findText` returns -1 for it; the preselected
    // language stays.
    if (const auto saved = defaults.string(LoginController::kLanguageKey)) {
        if (const int index = cbLanguage_->findText(classicQt(*saved)); index >= 0) cbLanguage_->setCurrentIndex(index);
    }
}

void LoginWindow::translate() {
    lblEmail_->setText(classicWindowText("login_email"));
    lblLanguage_->setText(classicWindowText("login_language"));
    lblPassword_->setText(classicWindowText("login_password"));
    btnLogin_->setText(classicWindowText("login_now").toUpper());
    forgotPasswordBtn_->setText(classicWindowText("MIVO_CONSOLE_TEXT_LOGIN_FORM_LBL_FORGOT_PASSWD"));
}

void LoginWindow::clearPasswordField() { tfPassword_->clear(); }

// The form and the progress display are opposites: disabling the form shows the progress and turns
// the button's text into "cancel".
void LoginWindow::changeLoginFormStatus(bool enabled) {
    btnLogin_->setEnabled(enabled);
    tfUsername_->setEnabled(enabled);
    tfPassword_->setEnabled(enabled);
    changeLoginProgressStatus(!enabled);
}

void LoginWindow::changeLoginProgressStatus(bool inProgress) {
    btnLogin_->setText(classicWindowText(inProgress ? "cancel" : "login_now"));
    viewInfo_->setVisible(inProgress);
    // A busy bar turns while the browser sign-in runs.
    spinInProgress_->setRange(0, inProgress ? 0 : 1);
    // The label's text is the same in both states; it is seen only while `viewInfo_` is visible.
    lblProgressLable_->setText(classicWindowText("complete_login_on_web"));
    // The box grows or shrinks with the progress display at once.
    loginBox_->layout()->activate();
    content_->layout()->activate();
}

void LoginWindow::showWhatsNew() {
    // Creates the web view on first use.
    whatsNewWebView();
    whatsNewWebView_->setVisible(true);
    whatsNewWebView_->raise();
}

void LoginWindow::hideWhatsNew() {
    if (!whatsNewWebView_) return;
    whatsNewWebView_->setVisible(false);
    // `lower` puts the web view back under `content_` in the shared grid cell.
    whatsNewWebView_->lower();
}

void LoginWindow::showLoginBox() { loginBox_->setVisible(true); }
void LoginWindow::hideLoginBox() { loginBox_->setVisible(false); }
void LoginWindow::showForgotPasswordButton() { forgotPasswordBtn_->setVisible(true); }
void LoginWindow::hideForgotPasswordButton() { forgotPasswordBtn_->setVisible(false); }
void LoginWindow::enableLoginButton() { btnLogin_->setEnabled(true); }
void LoginWindow::disableLoginButton() { btnLogin_->setEnabled(false); }

void LoginWindow::fillWithUserName(const std::string& name) {
    tfUsername_->setText(classicQt(name));
    // Only a mask: the saved password never reaches the field.
    tfPassword_->setText(QStringLiteral("********"));
}

void LoginWindow::selectLoginText() {
    // A zero-delay timer defers the selection to a later pass of the event loop instead of doing
    // it at once.
    QTimer::singleShot(0, this, [this] { tfUsername_->selectAll(); });
}

void LoginWindow::showForgotPasswordDialog() {
    QMessageBox* dialog = NoxaSheetAlert::alertWithType(
        0, classicWindowText("MIVO_CONSOLE_TEXT_LOGIN_FORM_LBL_FORGOT_PASSWD"),
        classicWindowText("MIVO_CONSOLE_TEXT_LOGIN_FORM_FORGOT_PASSWD_ENTER_EMAIL_ADDRESS"),
        {classicWindowText("ok"), classicWindowText("cancel")}, this);
    dialog->setObjectName(QStringLiteral("forgotPasswordDialog"));
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("forgotPasswordField"));
    field->setFixedSize(250, 24);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Adds the e-mail field in a new row that spans from column 1 to the last column. For example,
    // a 3 × 3 grid puts the field at row 3, column 1, spanning 2 columns. The field is not added
    // if the dialog has no grid layout.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        grid->addWidget(field, grid->rowCount(), 1, 1, grid->columnCount() - 1);
    }
    // The callback holds the controller weakly, and the dialog's answer is dropped if the
    // controller is gone by then.
    std::weak_ptr<LoginController> weak = windowDelegate_;
    NoxaSheetAlert::beginSheet(dialog, [weak, field](int response) {
        // Only the first button ("ok") acts; any other response is ignored.
        if (response != NoxaSheetAlert::kAlertFirstButtonReturn) return;
        const std::string address = field->text().toStdString();
        auto delegate = weak.lock();
        if (!delegate) return;
        // An empty or invalid address is logged, and the controller is asked to prompt again.
        if (!address.empty() && noxa::isValidEmail(address)) {
            delegate->didPromptForgotPasswordWithUserName(address);
        } else {
            noxa::log::error("LoginWindow - Invalid Email");
            delegate->didPromptRetryForgotPassword();
        }
    });
}

bool LoginWindow::handleLoginResult(const std::string& code) {
    const auto message = NoxaSSOLoginPresenter::standardErrorMessage(code);
    // Codes without a standard message show nothing and return false, which leaves them to the
    // caller.
    if (!message) return false;
    NoxaSheetAlert::showAlertWithType(LoginController::kAlertError, classicWindowText("error_"), classicQt(*message),
                                      {classicWindowText("ok")}, this, nullptr);
    if (emptiesPassword(code)) clearPasswordField();
    return true;
}

CustomWebFormView* LoginWindow::whatsNewWebView() {
    if (!whatsNewWebView_) {
        whatsNewWebView_ = new SignInWebFormView(this);
        whatsNewWebView_->setVisible(false);
        // `layout()` is the outer grid from the constructor. The web view shares cell (0, 0) with
        // `content_` and stays beneath it until `showWhatsNew` raises it.
        static_cast<QGridLayout*>(layout())->addWidget(whatsNewWebView_, 0, 0);
        whatsNewWebView_->lower();
    }
    return whatsNewWebView_;
}

void LoginWindow::attachWebForm(CustomWKWebViewController* controller) {
    // With a controller, the view is created first. With nullptr, no view is created just to
    // detach it.
    if (controller) whatsNewWebView();
    if (whatsNewWebView_) whatsNewWebView_->setController(controller);
}

void LoginWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

// Only hides the window; `hide` sends no close event, so the delegate is not consulted.
void LoginWindow::closeWindow() { hide(); }

void LoginWindow::closeEvent(QCloseEvent* event) {
    auto delegate = windowDelegate_.lock();
    // With no delegate the window closes. When the delegate refuses, the event is ignored and the
    // window stays open.
    if (delegate && !delegate->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void LoginWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only activation changes that leave the window visible and active reach the delegate;
    // deactivation and activation while hidden do not.
    if (event->type() != QEvent::ActivationChange || !isVisible() || !isActiveWindow()) return;
    if (auto delegate = windowDelegate_.lock()) delegate->windowDidBecomeMain();
}

void LoginWindow::showAlert(int type, const std::string& title, const std::string& text,
                            const std::vector<std::string>& buttons, AlertHandler handler) {
    NoxaSheetAlert::showAlertWithType(type, classicQt(title), classicQt(text), alertButtonTitles(buttons), this,
                                      std::move(handler));
}

void LoginWindow::showBackEndMessage(const std::string& text, const std::vector<std::string>& buttons,
                                     AlertHandler handler) {
    // The back end's own message names the error picture.
    NoxaSheetAlert::showAlertWithType(LoginController::kAlertError, classicWindowText("error_"), classicQt(text),
                                      alertButtonTitles(buttons), this, std::move(handler));
}

TwoFactorController* LoginWindow::twoFactorAuthenticationController() {
    if (!twoFactorAuthenticationController_) {
        // Created on the first request and reused after that, with the window and the weak
        // delegate.
        twoFactorAuthenticationController_ = new TwoFactorController(this, windowDelegate_);
    }
    return twoFactorAuthenticationController_;
}

TwoFactorRevokeController* LoginWindow::twoFactorRevokeController() {
    if (!twoFactorRevokeController_) twoFactorRevokeController_ = new TwoFactorRevokeController(this, windowDelegate_);
    return twoFactorRevokeController_;
}

NoxaSelectLoginAccountController* LoginWindow::selectLoginAccountController() {
    if (!selectLoginAccountController_) {
        selectLoginAccountController_ = new NoxaSelectLoginAccountController(this, windowDelegate_);
    }
    return selectLoginAccountController_;
}

void LoginWindow::showTwoFactorSheet() { twoFactorAuthenticationController()->show(); }
void LoginWindow::showTwoFactorRevokeSheet() { twoFactorRevokeController()->show(); }
void LoginWindow::showAccountSelector(const std::vector<NoxaLoginAccountOption>& options) {
    selectLoginAccountController()->showSelector(options);
}

void LoginWindow::cbLanguageSelected() {
    if (auto delegate = windowDelegate_.lock()) {
        // Sends the displayed name, not the index.
        delegate->didPromptChangeLanguageWithValue(cbLanguage_->currentText().toStdString());
    }
}

void LoginWindow::loginPrompted() {
    // Both the button and the password field start the browser sign-in;
    // the typed password is not sent.
    if (auto delegate = windowDelegate_.lock()) delegate->didPromptSsoLogin();
}

// MARK: - The window with its controller

ClassicLoginWindowController::ClassicLoginWindowController(LoginController::Services services, bool selfUpdate)
    : window_(std::make_unique<LoginWindow>()) {
    // Only when self-update is asked for and no `updates` service was given. The sheets lock and
    // unlock the form through `changeLoginFormStatus` on this window, which this object owns.
    if (selfUpdate && !services.updates) {
        LoginWindow* window = window_.get();
        auto sheets = std::make_shared<LoginUpdateSheets>(
            window, [window](bool enabled) { window->changeLoginFormStatus(enabled); });
        services.updates = std::make_shared<LoginUpdateController>(
            sheets, services.defaults ? *services.defaults : platform::UserDefaults::standard());
    }
    if (!services.terminate) {
        // The fallback `terminate` quits the Qt application.
        services.terminate = [] { QCoreApplication::quit(); };
    }
    // The saved language is selected before the controller is made.
    window_->selectSavedLanguage(services.defaults ? *services.defaults : platform::UserDefaults::standard());
    controller_ = std::make_shared<LoginController>(*window_, std::move(services));
    // The delegate is set before `windowDidLoad`, so anything that call triggers on the window
    // reaches a live controller.
    window_->setWindowDelegate(controller_);
    controller_->windowDidLoad();
}

ClassicLoginWindowController::~ClassicLoginWindowController() {
    // The sheets and alerts hold the controller weakly; the window goes
    // first so that none of them outlives it, and its web view lets go of
    // the controller's form.
    window_->attachWebForm(nullptr);
    // Members are destroyed in reverse order, which would delete `controller_` before `window_`;
    // resetting here deletes the window first.
    window_.reset();
}

bool ClassicLoginWindowController::applicationShouldTerminate() {
    // When no alert is needed, the application quits at once; otherwise the exit popup's answer
    // decides.
    if (!controller_->requiresShowAlert()) return true;
    return controller_->showExitPopup();
}

}  // namespace console
