#pragma once

#include "console/widgets/NoxaViewController.h"

namespace console {

class NoxaButton;
class NoxaLabel;
class NoxaTextField;

// The sheet that asks for an e-mail address and opens the password-reset
// page for it in the browser.
//
// Threads: main thread only.
class NoxaForgotPasswordViewController : public NoxaViewController {
public:
    explicit NoxaForgotPasswordViewController(QWidget* parent = nullptr);

    void resetPasswordAction();
    void cancelAction();

    NoxaTextField* emailTextField() const { return emailTextField_; }

private:
    NoxaLabel* titleLabel_ = nullptr;
    NoxaLabel* enterEmailLabel_ = nullptr;
    NoxaTextField* emailTextField_ = nullptr;
    NoxaButton* cancelButton_ = nullptr;
    NoxaButton* resetPasswordButton_ = nullptr;
};

}  // namespace console
