#pragma once

#include <string>

#include "viewer/widgets/NoxaViewController.h"
#include "viewer/widgets/PasswordTextDelegate.h"

class QKeyEvent;
class QLabel;

namespace viewer {

class NoxaAccountAuthController;
class NoxaButton;

// What the master-password and two-factor forms report.
class NoxaAccountAuthControllerDelegate {
public:
    virtual ~NoxaAccountAuthControllerDelegate() = default;
    virtual void accountAuthControllerDidCancel(NoxaAccountAuthController& form) = 0;
    // OK or Return; the delegate reads `GetPassword`.
    virtual void accountAuthControllerDidConfirm(NoxaAccountAuthController& form) = 0;
    // The vault button: pick the password from a vault.
    virtual void accountAuthControllerDidCallPasswordManager(NoxaAccountAuthController& form) = 0;
    virtual void accountAuthControllerDidOpenLockwell(NoxaAccountAuthController& form) = 0;
};

// The master-password form of the session window's login box: a masked
// password field, OK, Cancel and the vault button. It neither checks nor
// keeps the password; the session window reads it on confirmation and
// clears the field.
//
// Threads: main thread only.
class NoxaAccountAuthController : public NoxaViewController, public PasswordTextDelegateProtocol {
public:
    explicit NoxaAccountAuthController(QWidget* parent = nullptr);

    // The delegate outlives the form.
    void setDelegate(NoxaAccountAuthControllerDelegate* delegate) { delegate_ = delegate; }
    void setPasswordManagerEnabled(bool enabled);
    bool passwordManagerEnabled() const;
    // The field's real (unmasked) value.
    std::string GetPassword() const;
    // Empties the field, wiping what it kept.
    void clearPassword();
    void focusPasswordField();

    // PasswordTextDelegateProtocol: nothing here; the two-factor form
    // follows each edit.
    void didTextChanged(QLineEdit& sender) override;

    PasswordTextDelegate* passwordTextField() const { return passwordTextField_; }
    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* informativeLbl() const { return informativeLbl_; }
    QLabel* passwordLbl() const { return passwordLbl_; }
    NoxaButton* OKBtn() const { return OKBtn_; }
    NoxaButton* CancelBtn() const { return CancelBtn_; }
    NoxaButton* passwordManagerButton() const { return passwordManagerButton_; }

protected:
    void loadView() override;
    void onViewDidLoad() override;
    void applyTheme() override;
    void applyLocalization() override;
    // Return confirms, like OK, whatever the field holds.
    void keyReleaseEvent(QKeyEvent* event) override;

    void openPasswordManager();
    void didClickOkButton();
    void didClickCancelButton();
    void openLockwell();

    NoxaAccountAuthControllerDelegate* delegate_ = nullptr;
    QLabel* titleLbl_ = nullptr;
    QLabel* informativeLbl_ = nullptr;
    QLabel* passwordLbl_ = nullptr;
    PasswordTextDelegate* passwordTextField_ = nullptr;
    NoxaButton* OKBtn_ = nullptr;
    NoxaButton* CancelBtn_ = nullptr;
    NoxaButton* passwordManagerButton_ = nullptr;
};

// The two-factor form: the same form for a security code, without the
// vault button; OK only takes a code of the field's full length.
class NoxaTFAAuthController final : public NoxaAccountAuthController {
public:
    // The length of the security codes the agent sends for.
    static constexpr int64_t kCodeLength = 6;

    explicit NoxaTFAAuthController(QWidget* parent = nullptr);

    void didTextChanged(QLineEdit& sender) override;
    void updateButtonState();

protected:
    void onViewDidLoad() override;
    void applyLocalization() override;
};

}  // namespace viewer
