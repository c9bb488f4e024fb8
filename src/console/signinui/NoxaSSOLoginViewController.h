#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "console/signin/NoxaSSOLoginPresenter.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/signinui/SignInViewParts.h"

class QLabel;

namespace console {

class NoxaButton;
class SignInWebFormView;

// The sign-in view: the maker's logo, the button that starts or cancels
// the sign-on in the browser, the hint shown meanwhile, the password
// recovery button, and the area where the back end's web form is shown.
// Its decisions are the presenter's.
//
// Threads: main thread only.
class NoxaSSOLoginViewController : public QWidget, public NoxaSSOLoginView, public SignInAlerts {
public:
    explicit NoxaSSOLoginViewController(NoxaSSOLoginPresenter::Services services = {}, QWidget* parent = nullptr);
    ~NoxaSSOLoginViewController() override;

    void setBlocks(NoxaSSOLoginPresenter::Blocks blocks) { presenter_->setBlocks(std::move(blocks)); }

    void loginAction() { presenter_->loginAction(); }
    void resetPasswordAction() { presenter_->resetPasswordAction(); }

    void changeLoginProgressStatus(bool inProgress) override;
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> completion) override;
    void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen onSuccess,
                            std::function<void()> onCancel) override;
    void showWebForm(const std::string& url, std::function<void(WebFormCommand)> handler) override;
    void hideWebForm() override;
    void showForgotPassword() override;

    const std::shared_ptr<NoxaSSOLoginPresenter>& presenter() const { return presenter_; }
    NoxaButton* loginButton() const { return loginButton_; }
    NoxaButton* resetPasswordButton() const { return resetPasswordButton_; }
    QLabel* infoField() const { return infoField_; }
    // The account chooser while it is shown.
    NoxaSelectRegionViewController* accountChooser() const { return chooser_.data(); }

private:
    std::shared_ptr<NoxaSSOLoginPresenter> presenter_;
    QWidget* panel_ = nullptr;
    QLabel* logoImageView_ = nullptr;
    QLabel* infoField_ = nullptr;
    NoxaButton* loginButton_ = nullptr;
    NoxaButton* resetPasswordButton_ = nullptr;
    SignInWebFormView* webView_ = nullptr;
    std::unique_ptr<CustomWKWebViewController> webController_;
    QPointer<NoxaSelectRegionViewController> chooser_;
};

}  // namespace console
