#pragma once

#include <string>

#include "viewer/app/dialogs/SecureLoginForm.h"
#include "viewer/widgets/PasswordTextDelegate.h"

class QLabel;

namespace viewer {

class NoxaAccountAuthController;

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
// password field, OK, Cancel and the vault button.
class NoxaAccountAuthController : public SecureLoginForm, public PasswordTextDelegateProtocol {
public:
    explicit NoxaAccountAuthController(QWidget* parent = nullptr);

    // The delegate outlives the form.
    void setDelegate(NoxaAccountAuthControllerDelegate* delegate) { delegate_ = delegate; }
    void focusPasswordField();

    // PasswordTextDelegateProtocol: nothing here; the two-factor form
    // follows each edit.
    void didTextChanged(QLineEdit& sender) override;

    PasswordTextDelegate* passwordTextField() const { return passwordTextField_; }
    QLabel* passwordLbl() const { return passwordLbl_; }

protected:
    void addFields(QVBoxLayout& layout) override;
    void onViewDidLoad() override;
    void applyTheme() override;
    void applyLocalization() override;

    void confirm() override;
    void cancel() override;
    void openPasswordManager() override;
    void openLockwell();

    NoxaAccountAuthControllerDelegate* delegate_ = nullptr;
    QLabel* passwordLbl_ = nullptr;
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
