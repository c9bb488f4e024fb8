#pragma once

// Its delegate stays apart from the master-password form's: the session window answers each form by its own calls.

#include <string>

#include "viewer/app/dialogs/SecureLoginForm.h"

class QLabel;

namespace viewer {

class LimitedNSTextField;
class NoxaRemoteAccountAuthController;

// What the remote-account form reports.
class NoxaRemoteAccountAuthControllerDelegate {
public:
    virtual ~NoxaRemoteAccountAuthControllerDelegate() = default;
    virtual void remoteAccountAuthControllerDidConfirm(NoxaRemoteAccountAuthController& form) = 0;
    virtual void remoteAccountAuthControllerDidCancel(NoxaRemoteAccountAuthController& form) = 0;
    virtual void remoteAccountAuthControllerDidOpenPasswordManager(NoxaRemoteAccountAuthController& form) = 0;
    virtual void remoteAccountAuthControllerDidOpenLockwell(NoxaRemoteAccountAuthController& form) = 0;
};

// The form of the session window's login box that asks the user name and
// password of an account on the remote computer.
//
// Threads: main thread only.
class NoxaRemoteAccountAuthController final : public SecureLoginForm {
public:
    // The longest user name the field takes.
    static constexpr int32_t kUsernameMaxLength = 60;

    explicit NoxaRemoteAccountAuthController(QWidget* parent = nullptr);

    // The delegate outlives the form.
    void setDelegate(NoxaRemoteAccountAuthControllerDelegate* delegate) { delegate_ = delegate; }
    std::string GetUsername() const;
    void focusUsernameField();

    LimitedNSTextField* usernameTextField() const { return usernameTextField_; }
    PasswordTextDelegate* passwdTextField() const { return passwordTextField_; }

protected:
    // Tab moves from the user name to the password.
    void loadView() override;
    void addFields(QVBoxLayout& layout) override;
    void onViewDidLoad() override;
    void applyLocalization() override;

private:
    void confirm() override;
    void cancel() override;
    void openPasswordManager() override;

    NoxaRemoteAccountAuthControllerDelegate* delegate_ = nullptr;
    LimitedNSTextField* usernameTextField_ = nullptr;
    QLabel* usernameLbl_ = nullptr;
    QLabel* passwdLbl_ = nullptr;
};

}  // namespace viewer
