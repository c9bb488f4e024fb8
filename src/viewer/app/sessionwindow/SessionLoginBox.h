#pragma once

#include <QPointer>

#include <memory>

#include "viewer/app/dialogs/NoxaAccountAuthController.h"
#include "viewer/app/dialogs/NoxaRemoteAccountAuthController.h"
#include "viewer/app/dialogs/SecureLoginRules.h"

class QWidget;

namespace viewer {

class ViewerController;

// The secure-login forms of the session window's loading page: the
// master-password or two-factor form and the remote-account form, shown in
// the login box in place of the loading box. Each form is made on first use
// and reused; its answers go to the controller, and a password read from a
// form is cleared from it as it goes.
//
// Threads: main thread only.
class SessionLoginBox {
public:
    // `loadingBox` and `authBox` belong to the loading page and outlive
    // this.
    SessionLoginBox(QWidget& loadingBox, QWidget& authBox, std::weak_ptr<ViewerController> controller);
    ~SessionLoginBox();
    SessionLoginBox(const SessionLoginBox&) = delete;
    SessionLoginBox& operator=(const SessionLoginBox&) = delete;

    void showLoginForm(SecureLoginRules::Form form, bool passwordManagerButtonShown);
    void hideLoginForm(SecureLoginRules::Form form);

    NoxaAccountAuthController* noxaAccountView() const { return noxaAccountView_; }
    NoxaRemoteAccountAuthController* remoteAccountView() const { return remoteAccountView_; }

private:
    class LoginFormAnswers;

    QWidget& loadingBox_;
    QWidget& authBox_;
    const std::unique_ptr<LoginFormAnswers> answers_;
    QPointer<NoxaAccountAuthController> noxaAccountView_;
    QPointer<NoxaRemoteAccountAuthController> remoteAccountView_;
};

}  // namespace viewer
