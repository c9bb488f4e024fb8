#pragma once

#include <memory>

#include "console/signin/NoxaLoginPresenter.h"
#include "console/widgets/NoxaViewController.h"

namespace console {

class NoxaButton;
class NoxaLabel;
class NoxaTextField;

// The sheet that asks for the two-factor code of a password sign-in and
// repeats the pre-login with it. Its decisions are the presenter's.
//
// Threads: main thread only.
class Noxa2FAViewController : public NoxaViewController, public Noxa2FAView {
public:
    explicit Noxa2FAViewController(Noxa2FAPresenter::Inputs inputs, PreLoginStarter startPreLogin = {},
                                   QWidget* parent = nullptr);

    void loginAction() { presenter_->loginAction(); }
    void cancelAction() { presenter_->cancelAction(); }
    void resetCodeAction() { presenter_->resetCodeAction(); }

    std::string codeText() const override;
    void showCodeError(const std::string& message) override;
    void dismiss() override { dismissFromParentVC(); }

    NoxaTextField* authCodeTextField() const { return authCodeTextField_; }
    NoxaButton* loginButton() const { return loginButton_; }
    NoxaButton* cancelButton() const { return cancelButton_; }

private:
    std::shared_ptr<Noxa2FAPresenter> presenter_;
    NoxaLabel* titleLabel_ = nullptr;
    NoxaLabel* authCodeLabel_ = nullptr;
    NoxaTextField* authCodeTextField_ = nullptr;
    NoxaButton* resetCodeButton_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    NoxaButton* loginButton_ = nullptr;
};

}  // namespace console
