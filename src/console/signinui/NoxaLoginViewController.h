#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "console/signin/NoxaLoginPresenter.h"
#include "console/signinui/Noxa2FAViewController.h"
#include "console/signinui/NoxaSelectRegionViewController.h"
#include "console/signinui/SignInViewParts.h"

class QLabel;

namespace console {

class NoxaButton;
class NoxaCheckBox;
class NoxaLabel;
class NoxaPopUpButton;
class NoxaSecureTextField;
class NoxaTextField;

// The sign-in view for an e-mail address and a password: the maker's logo,
// the two fields, the language choice, "remember me", the login button and
// the way into password recovery. Its decisions are the presenter's.
//
// Threads: main thread only.
class NoxaLoginViewController : public QWidget, public NoxaLoginView, public SignInAlerts {
public:
    explicit NoxaLoginViewController(NoxaLoginPresenter::Services services = {}, QWidget* parent = nullptr);

    void setOnLogin(std::function<void(std::shared_ptr<UserData>)> block) { presenter_->setOnLogin(std::move(block)); }
    // Fills the view from the saved values (and may sign in at once); the
    // host calls it once, after setting `onLogin`.
    void viewDidLoad(bool disableAutologin);
    void translate();

    void loginAction() { presenter_->loginAction(); }
    void resetPasswordAction() { presenter_->resetPasswordAction(); }
    void languageChangedAction();

    std::string fieldText(Field field) const override;
    void setFieldText(Field field, const std::string& text) override;
    void showFieldError(Field field, const std::string& message) override;
    bool rememberMe() const override;
    void setRememberMe(bool on) override;
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> completion) override;
    void showTwoFactor(const std::string& username, const std::string& password,
                       const std::optional<std::string>& deviceToken, OptionsChosen onSuccess) override;
    void showAccountChooser(const std::vector<NoxaLoginAccountOption>& options, Chosen onSuccess) override;
    void showForgotPassword() override;

    const std::shared_ptr<NoxaLoginPresenter>& presenter() const { return presenter_; }
    NoxaTextField* emailTextField() const { return emailTextField_; }
    NoxaSecureTextField* passwordTextField() const { return passwordTextField_; }
    NoxaPopUpButton* languagePopUp() const { return languagePopUp_; }
    NoxaCheckBox* rememberMeCheckBox() const { return rememberMeCheckBox_; }
    NoxaButton* loginButton() const { return loginButton_; }
    // The sheets while they are shown.
    Noxa2FAViewController* twoFactorSheet() const { return twoFactor_.data(); }
    NoxaSelectRegionViewController* accountChooser() const { return chooser_.data(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    NoxaLoginPresenter::Services services_;
    std::shared_ptr<NoxaLoginPresenter> presenter_;
    QLabel* logoImageView_ = nullptr;
    NoxaLabel* emailLabel_ = nullptr;
    NoxaLabel* passwordLabel_ = nullptr;
    NoxaLabel* languageLabel_ = nullptr;
    NoxaTextField* emailTextField_ = nullptr;
    NoxaSecureTextField* passwordTextField_ = nullptr;
    NoxaPopUpButton* languagePopUp_ = nullptr;
    NoxaButton* loginButton_ = nullptr;
    NoxaCheckBox* rememberMeCheckBox_ = nullptr;
    NoxaButton* resetPasswordButton_ = nullptr;
    QPointer<Noxa2FAViewController> twoFactor_;
    QPointer<NoxaSelectRegionViewController> chooser_;
};

}  // namespace console
