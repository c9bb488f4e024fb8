/*
 * Builds the single-sign-on panel and serves as the NoxaSSOLoginView of a NoxaSSOLoginPresenter.
 * The presenter switches between the idle and in-progress states, asks for alerts and the account
 * chooser, and can replace the panel with an embedded web form. The web form view is created on
 * first use and then reused. Each showWebForm swaps in a new controller, and the panel returns
 * through hideWebForm or a failed load.
 */
#include "console/signinui/NoxaSSOLoginViewController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>

#include "console/common/NoxaLanguage.h"
#include "console/signinui/SignInViewParts.h"
#include "console/signinui/SignInWebFormView.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaButton.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

QString languageText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

// The size of the view while it shows the back end's web form.
constexpr QSize kWebFormSize(820, 620);

}  // namespace

NoxaSSOLoginViewController::NoxaSSOLoginViewController(NoxaSSOLoginPresenter::Services services, QWidget* parent)
    : QWidget(parent) {
    presenter_ = std::make_shared<NoxaSSOLoginPresenter>(*this, std::move(services));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new QWidget(this);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(48, 40, 48, 36);
    layout->setSpacing(16);

    logoImageView_ = makeWordMark(panel_);

    infoField_ = new QLabel(panel_);
    infoField_->setAlignment(Qt::AlignCenter);
    infoField_->setWordWrap(true);
    infoField_->setVisible(false);

    loginButton_ = new NoxaButton(panel_);
    resetPasswordButton_ = new NoxaButton(languageText("forgot_password"), panel_);
    resetPasswordButton_->setIsBorderless(true);

    layout->addStretch(1);
    layout->addWidget(logoImageView_);
    layout->addSpacing(12);
    layout->addWidget(infoField_);
    layout->addWidget(loginButton_, 0, Qt::AlignHCenter);
    layout->addWidget(resetPasswordButton_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    outer->addWidget(panel_);

    connect(loginButton_, &QAbstractButton::clicked, this, [this] { loginAction(); });
    connect(resetPasswordButton_, &QAbstractButton::clicked, this, [this] { resetPasswordAction(); });
    // Puts the button text and the visibility of the hint and recovery button into the idle state
    // from the start.
    changeLoginProgressStatus(false);
}

NoxaSSOLoginViewController::~NoxaSSOLoginViewController() {
    // Members are destroyed before the QWidget base deletes its children, so the web view would
    // outlive webController_. Detaching first keeps the view from holding a freed controller.
    if (webView_) webView_->setController(nullptr);
}

void NoxaSSOLoginViewController::changeLoginProgressStatus(bool inProgress) {
    // In progress, the button reads "cancel", the hint shows and the recovery button hides; when
    // idle it is the other way round.
    loginButton_->setText(languageText(inProgress ? "cancel" : "login_now"));
    infoField_->setText(languageText("complete_login_on_web"));
    QPalette palette = infoField_->palette();
    // Uses the active text-field title color for the current appearance, falling back to the
    // label's present color.
    palette.setColor(QPalette::WindowText,
                     namedColor("text_field_title_active", appearanceOf(*this), palette.color(QPalette::WindowText)));
    infoField_->setPalette(palette);
    infoField_->setVisible(inProgress);
    resetPasswordButton_->setVisible(!inProgress);
    // Applies the visibility changes to the layout at once rather than on the next event pass.
    panel_->layout()->activate();
}

void NoxaSSOLoginViewController::showAlert(int type, const std::string& title, const std::string& message,
                                           const std::vector<std::string>& buttons,
                                           std::function<void(int)> completion) {
    alertShower_(window(), type, title, message, buttons, std::move(completion));
}

void NoxaSSOLoginViewController::showAccountChooser(const std::vector<NoxaLoginAccountOption>& options,
                                                    Chosen onSuccess, std::function<void()> onCancel) {
    chooser_ = presentAccountChooser(this, options, std::move(onSuccess), std::move(onCancel));
}

void NoxaSSOLoginViewController::showWebForm(const std::string& url, std::function<void(WebFormCommand)> handler) {
    if (webView_ == nullptr) {
        webView_ = new SignInWebFormView(this);
        webView_->setVisible(false);
        layout()->addWidget(webView_);
    }
    // The old controller is detached before the assignment destroys it.
    webView_->setController(nullptr);
    webController_ = std::make_unique<CustomWKWebViewController>(url, webView_, false);
    // A command may end the sign-in and take this view with it: it runs
    // once the page has finished deciding the link.
    webController_->setHandleCommandFromURL([handler = std::move(handler)](WebFormCommand command) {
        // Posting to the main queue defers the handler until the current URL decision has
        // returned.
        platform::MainQueue::shared().async([handler, command] { handler(command); });
    });
    webView_->setController(webController_.get());
    panel_->setVisible(false);
    // Only the width is checked. An 800×900 window grows to 820×620, but a 900×400 window is left
    // as it is.
    if (QWidget* top = window(); top->size().width() < kWebFormSize.width()) top->resize(kWebFormSize);
    // If the load fails, the controller is detached and dropped and the panel is shown again, so
    // the view is back where it started.
    if (!webController_->load()) {
        webView_->setController(nullptr);
        webController_.reset();
        panel_->setVisible(true);
    }
}

void NoxaSSOLoginViewController::hideWebForm() {
    // The web view may never have been created, hence the null check.
    if (webView_) webView_->setVisible(false);
    panel_->setVisible(true);
}

void NoxaSSOLoginViewController::showForgotPassword() { presentForgotPassword(this); }

}  // namespace console
