#include "console/signinui/NoxaSSOLoginViewController.h"

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWindow>

#include "console/common/NoxaLanguage.h"
#include "console/signinui/NoxaForgotPasswordViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/signinui/SignInWebFormView.h"
#include "console/widgets/KitAppearance.h"
#include "console/widgets/NoxaAlert.h"
#include "console/widgets/NoxaButton.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

QString languageText(const char* key) { return QString::fromStdString(NoxaLanguage::get(key)); }

// The size of the view while it shows the back end's web form.
constexpr QSize kWebFormSize(820, 620);

// A dismissed sheet hands its view back; this one is not reused.
void releaseWithSheet(NoxaViewController* view) {
    if (QDialog* sheet = view->sheet()) QObject::connect(sheet, &QObject::destroyed, view, &QObject::deleteLater);
}

}  // namespace

NoxaSSOLoginViewController::NoxaSSOLoginViewController(NoxaSSOLoginPresenter::Services services, QWidget* parent)
    : QWidget(parent) {
    presenter_ = std::make_shared<NoxaSSOLoginPresenter>(*this, std::move(services));
    alertShower_ = [](QWidget* parentWindow, int type, const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, std::function<void(int)> completion) {
        QStringList titles;
        for (const auto& button : buttons) titles << QString::fromStdString(button);
        NoxaAlert::showAlertWithType(type, QString::fromStdString(title), QString::fromStdString(message), titles,
                                     std::move(completion), parentWindow);
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    panel_ = new QWidget(this);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(48, 40, 48, 36);
    layout->setSpacing(16);

    // The maker's word mark, drawn: no theme icon stands for it.
    logoImageView_ = new QLabel(QStringLiteral("Quenda"), panel_);
    logoImageView_->setAlignment(Qt::AlignCenter);
    logoImageView_->setFont(openSansFont(30, OpenSansFace::bold));
    logoImageView_->setObjectName(QStringLiteral("quendaLogo"));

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
    changeLoginProgressStatus(false);
}

NoxaSSOLoginViewController::~NoxaSSOLoginViewController() {
    if (webView_) webView_->setController(nullptr);
}

void NoxaSSOLoginViewController::changeLoginProgressStatus(bool inProgress) {
    loginButton_->setText(languageText(inProgress ? "cancel" : "login_now"));
    infoField_->setText(languageText("complete_login_on_web"));
    QPalette palette = infoField_->palette();
    palette.setColor(QPalette::WindowText,
                     namedColor("text_field_title_active", appearanceOf(*this), palette.color(QPalette::WindowText)));
    infoField_->setPalette(palette);
    infoField_->setVisible(inProgress);
    resetPasswordButton_->setVisible(!inProgress);
    panel_->layout()->activate();
}

void NoxaSSOLoginViewController::showAlert(int type, const std::string& title, const std::string& message,
                                           const std::vector<std::string>& buttons,
                                           std::function<void(int)> completion) {
    alertShower_(window(), type, title, message, buttons, std::move(completion));
}

void NoxaSSOLoginViewController::showAccountChooser(const std::vector<NoxaLoginAccountOption>& options,
                                                    Chosen onSuccess, std::function<void()> onCancel) {
    auto* chooser = new NoxaSelectRegionViewController;
    // A sheet is a window of its own: it takes the sign-in window's look.
    chooser->setPalette(window()->palette());
    chooser->setLoginOptions(options);
    chooser->setOnSuccess(std::move(onSuccess));
    chooser->setOnCancel(std::move(onCancel));
    chooser->presentFromParentVC(this);
    releaseWithSheet(chooser);
    chooser_ = chooser;
}

void NoxaSSOLoginViewController::showWebForm(const std::string& url, std::function<void(WebFormCommand)> handler) {
    if (webView_ == nullptr) {
        webView_ = new SignInWebFormView(this);
        webView_->setVisible(false);
        layout()->addWidget(webView_);
    }
    webView_->setController(nullptr);
    webController_ = std::make_unique<CustomWKWebViewController>(url, webView_, false);
    // A command may end the sign-in and take this view with it: it runs
    // once the page has finished deciding the link.
    webController_->setHandleCommandFromURL([handler = std::move(handler)](WebFormCommand command) {
        platform::MainQueue::shared().async([handler, command] { handler(command); });
    });
    webView_->setController(webController_.get());
    panel_->setVisible(false);
    if (QWidget* top = window(); top->size().width() < kWebFormSize.width()) top->resize(kWebFormSize);
    if (!webController_->load()) {
        webView_->setController(nullptr);
        webController_.reset();
        panel_->setVisible(true);
    }
}

void NoxaSSOLoginViewController::hideWebForm() {
    if (webView_) webView_->setVisible(false);
    panel_->setVisible(true);
}

void NoxaSSOLoginViewController::showForgotPassword() {
    auto* sheet = new NoxaForgotPasswordViewController;
    sheet->setPalette(window()->palette());
    sheet->setAutoFillBackground(true);
    sheet->presentFromParentVC(this);
    releaseWithSheet(sheet);
}

}  // namespace console
