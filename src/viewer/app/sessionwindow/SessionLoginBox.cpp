/*
 * Builds and switches the secure-login forms inside the auth box. showLoginForm makes the needed
 * form on first use, hides the other form, shows the auth box in place of the loading box and
 * focuses the form's first field; hideLoginForm undoes that. Both forms report to one
 * LoginFormAnswers object, which forwards each answer to the controller through a weak pointer, so
 * answers that come after the controller is gone reach no one. The master-password and two-factor
 * kinds share one slot, so switching between them replaces the widget. The destructor unhooks the
 * forms from the answers object before that object is freed.
 */
#include "viewer/app/sessionwindow/SessionLoginBox.h"

#include <QLayout>
#include <QWidget>

#include <string>
#include <utility>

#include "viewer/app/sessionwindow/ViewerController.h"

namespace viewer {

// Hands the forms' answers to the controller; a password read from a form
// is cleared from it as it goes.
class SessionLoginBox::LoginFormAnswers final : public NoxaAccountAuthControllerDelegate,
                                                public NoxaRemoteAccountAuthControllerDelegate {
public:
    // Holds the controller weakly: each callback locks it and does nothing once it has expired.
    explicit LoginFormAnswers(std::weak_ptr<ViewerController> controller) : controller_(std::move(controller)) {}

    void accountAuthControllerDidCancel(NoxaAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->accountAuthControllerDidCancel();
    }
    void accountAuthControllerDidConfirm(NoxaAccountAuthController& form) override {
        // The password is copied out before the field is wiped, so the form is cleared whether or
        // not the controller is still there to receive it.
        std::string secret = form.GetPassword();
        form.clearPassword();
        if (const auto controller = controller_.lock()) controller->accountAuthControllerDidConfirm(std::move(secret));
    }
    void accountAuthControllerDidCallPasswordManager(NoxaAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->accountAuthControllerDidCallPasswordManager();
    }
    void accountAuthControllerDidOpenLockwell(NoxaAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->accountAuthControllerDidOpenLockwell();
    }
    void remoteAccountAuthControllerDidConfirm(NoxaRemoteAccountAuthController& form) override {
        std::string username = form.GetUsername();
        std::string password = form.GetPassword();
        // Cleared only after both fields are read; the username stays in the form.
        form.clearPassword();
        if (const auto controller = controller_.lock()) {
            controller->remoteAccountAuthControllerDidConfirm(std::move(username), std::move(password));
        }
    }
    void remoteAccountAuthControllerDidCancel(NoxaRemoteAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->remoteAccountAuthControllerDidCancel();
    }
    void remoteAccountAuthControllerDidOpenPasswordManager(NoxaRemoteAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->remoteAccountAuthControllerDidOpenPasswordManager();
    }
    void remoteAccountAuthControllerDidOpenLockwell(NoxaRemoteAccountAuthController&) override {
        if (const auto controller = controller_.lock()) controller->remoteAccountAuthControllerDidOpenLockwell();
    }

private:
    const std::weak_ptr<ViewerController> controller_;
};

// The one answers object is made here and is the delegate of every form made later; it lives
// exactly as long as this box.
SessionLoginBox::SessionLoginBox(QWidget& loadingBox, QWidget& authBox, std::weak_ptr<ViewerController> controller)
    : loadingBox_(loadingBox), authBox_(authBox), answers_(std::make_unique<LoginFormAnswers>(std::move(controller))) {}

SessionLoginBox::~SessionLoginBox() {
    // The forms would tell the gone answers object.
    if (noxaAccountView_) noxaAccountView_->setDelegate(nullptr);
    if (remoteAccountView_) remoteAccountView_->setDelegate(nullptr);
}

void SessionLoginBox::showLoginForm(SecureLoginRules::Form form, bool passwordManagerButtonShown) {
    using Form = SecureLoginRules::Form;
    QWidget* shown = nullptr;
    if (form == Form::RemoteAccount) {
        // Made on first use, parented to the auth box and added to its layout; later calls reuse
        // the same widget.
        if (!remoteAccountView_) {
            remoteAccountView_ = new NoxaRemoteAccountAuthController(&authBox_);
            remoteAccountView_->setDelegate(answers_.get());
            authBox_.layout()->addWidget(remoteAccountView_);
        }
        remoteAccountView_->setPasswordManagerEnabled(passwordManagerButtonShown);
        shown = remoteAccountView_;
    } else {
        // One form of the master-password kind at a time: a two-factor form
        // takes the place of a master-password form and the other way round.
        const bool twoFactor = form == Form::TwoFactor;
        // A null QPointer gives a null data(), so an empty slot counts as not two-factor; the
        // first test below still makes a form for it.
        const bool isTwoFactor = dynamic_cast<NoxaTFAAuthController*>(noxaAccountView_.data()) != nullptr;
        // Example: a master-password form is up and TwoFactor is asked for, so twoFactor is true
        // and isTwoFactor is false; the old form is hidden, queued for deletion and replaced.
        if (!noxaAccountView_ || twoFactor != isTwoFactor) {
            if (noxaAccountView_) noxaAccountView_->hide();
            NoxaAccountAuthController* made = twoFactor ? new NoxaTFAAuthController(&authBox_)
                                                        : new NoxaAccountAuthController(&authBox_);
            // deleteLater frees the old form from the event loop after this call returns, so the
            // replacement is wired up before the old widget goes.
            if (noxaAccountView_) noxaAccountView_->deleteLater();
            noxaAccountView_ = made;
            noxaAccountView_->setDelegate(answers_.get());
            authBox_.layout()->addWidget(noxaAccountView_);
        }
        noxaAccountView_->setPasswordManagerEnabled(passwordManagerButtonShown);
        shown = noxaAccountView_;
    }
    // Hides whichever made form is not the one being shown; empty slots are skipped.
    for (QWidget* other : {static_cast<QWidget*>(noxaAccountView_), static_cast<QWidget*>(remoteAccountView_)}) {
        if (other && other != shown) other->hide();
    }
    // The form is shown before its box, and the loading box goes only once the login box is up.
    shown->show();
    authBox_.show();
    loadingBox_.hide();
    // The remote form starts at its username and the master-password kinds at their password.
    if (form == Form::RemoteAccount) {
        remoteAccountView_->focusUsernameField();
    } else {
        noxaAccountView_->focusPasswordField();
    }
}

// Hides only the form of the given kind, if it was made, and swaps the loading box back in; the
// forms stay for the next showLoginForm.
void SessionLoginBox::hideLoginForm(SecureLoginRules::Form form) {
    QWidget* view = form == SecureLoginRules::Form::RemoteAccount ? static_cast<QWidget*>(remoteAccountView_)
                                                                   : static_cast<QWidget*>(noxaAccountView_);
    if (view) view->hide();
    authBox_.hide();
    loadingBox_.show();
}

}  // namespace viewer
