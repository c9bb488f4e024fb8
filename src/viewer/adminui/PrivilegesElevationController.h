#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "viewer/admin/PrivilegesElevation.h"
#include "viewer/app/sessionwindow/PrivilegesElevationForm.h"
#include "viewer/app/sessionwindow/SessionWindowFeature.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace viewer {

class NoxaButton;

// The dialog in which the technician asks for administrator rights on the
// remote computer, window-modal over the session window: the remote user
// provides the credentials, or the technician types an administrator's
// account or picks one from the vault or the password manager.
//
// Every showing starts with the remote user's choice; switching back to it
// disables the account fields without clearing them, and closing the
// dialog clears them. OK stays disabled in the technician's choice until
// both fields have content, and the fields take only characters
// Windows-1252 can carry. The controller keeps itself alive while its OK
// and Cancel handlers run, although the session window lets go of it from
// inside the callbacks.
//
// Threads: main thread only.
class PrivilegesElevationController final : public PrivilegesElevationForm,
                                            public std::enable_shared_from_this<PrivilegesElevationController> {
public:
    using Translate = std::function<std::string(const std::string&)>;

    static std::shared_ptr<PrivilegesElevationController> initWithVuConnection(PrivilegesElevationSetup setup,
                                                                               Translate translate);
    ~PrivilegesElevationController() override;
    PrivilegesElevationController(const PrivilegesElevationController&) = delete;
    PrivilegesElevationController& operator=(const PrivilegesElevationController&) = delete;

    void showView() override;
    void dismissView();
    void setUsername(const std::string& username, const std::string& password) override;

    // The dialog's actions.
    void clientProviceCredentialsClick();
    void techProvideCredentialsClick();
    void okBtnClick();
    void cancelBtnClick();
    void vaultsButtonClick();
    void lockwellButtonClick();

    QDialog* window() const { return window_; }
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
    QRadioButton* clientProvideCredentialsRadio = nullptr;
    QRadioButton* techProvideCredentialsRadio = nullptr;
    QLabel* usernameLabel = nullptr;
    QLabel* passwordLabel = nullptr;
    QLineEdit* usernameTextView = nullptr;
    // Shows bullets; its text is the real value.
    QLineEdit* passwordTextView = nullptr;
    NoxaButton* okBtn = nullptr;
    NoxaButton* cancelBtn = nullptr;
    QPushButton* vaultsButton = nullptr;
    QPushButton* lockwellButton = nullptr;

private:
    PrivilegesElevationController(PrivilegesElevationSetup setup, Translate translate);
    void windowDidLoad();
    void translate();
    void onSelectionStatusChange(bool technicianProvides);
    void cleanupForm();
    void updateOkButton();
    void showUnrepresentable(PrivilegesElevation::AccountField field);

    const PrivilegesElevationSetup setup_;
    const Translate translate_;
    const PrivilegesElevation privilegesElevation_;
    QPointer<QDialog> window_;
    // While OK or Cancel runs: the dialog's own closing is not a Cancel.
    bool handling_ = false;
};

// The administrator-rights dialog on the session window.
//
// Threads: main thread only.
class PrivilegesElevationFeature final : public SessionWindowFeature {
public:
    explicit PrivilegesElevationFeature(PrivilegesElevationController::Translate translate)
        : translate_(std::move(translate)) {}

    std::shared_ptr<PrivilegesElevationForm> makePrivilegesElevationForm(
        const PrivilegesElevationSetup& setup) override {
        return PrivilegesElevationController::initWithVuConnection(setup, translate_);
    }

private:
    const PrivilegesElevationController::Translate translate_;
};

}  // namespace viewer
