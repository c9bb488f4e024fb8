#pragma once

#include <string>

#include "viewer/widgets/NoxaViewController.h"

class QKeyEvent;
class QLabel;

namespace viewer {

class LimitedNSTextField;
class NoxaButton;
class NoxaRemoteAccountAuthController;
class PasswordTextDelegate;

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
class NoxaRemoteAccountAuthController final : public NoxaViewController {
public:
    // The longest user name the field takes.
    static constexpr int32_t kUsernameMaxLength = 60;

    explicit NoxaRemoteAccountAuthController(QWidget* parent = nullptr);

    // The delegate outlives the form.
    void setDelegate(NoxaRemoteAccountAuthControllerDelegate* delegate) { delegate_ = delegate; }
    void setPasswordManagerEnabled(bool enabled);
    bool passwordManagerEnabled() const;
    std::string GetUsername() const;
    std::string GetPassword() const;
    // Empties the password field, wiping what it kept.
    void clearPassword();
    void focusUsernameField();

    LimitedNSTextField* usernameTextField() const { return usernameTextField_; }
    PasswordTextDelegate* passwdTextField() const { return passwdTextField_; }
    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* informativeLbl() const { return informativeLbl_; }
    NoxaButton* OKBtn() const { return OKBtn_; }
    NoxaButton* CancelBtn() const { return CancelBtn_; }
    NoxaButton* passwordManagerButton() const { return passwordManagerButton_; }

protected:
    void loadView() override;
    void onViewDidLoad() override;
    void applyLocalization() override;
    // Return confirms; Tab moves between the two fields by the widgets'
    // own focus chain.
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void didSelectOkButton();
    void didSelectCancelButton();
    void openPasswordManager();

    NoxaRemoteAccountAuthControllerDelegate* delegate_ = nullptr;
    LimitedNSTextField* usernameTextField_ = nullptr;
    PasswordTextDelegate* passwdTextField_ = nullptr;
    QLabel* usernameLbl_ = nullptr;
    QLabel* passwdLbl_ = nullptr;
    QLabel* informativeLbl_ = nullptr;
    QLabel* titleLbl_ = nullptr;
    NoxaButton* OKBtn_ = nullptr;
    NoxaButton* CancelBtn_ = nullptr;
    NoxaButton* passwordManagerButton_ = nullptr;
};

}  // namespace viewer
