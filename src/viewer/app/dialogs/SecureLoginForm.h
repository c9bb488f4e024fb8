#pragma once

#include <string>

#include "viewer/widgets/NoxaViewController.h"

class QKeyEvent;
class QLabel;
class QVBoxLayout;

namespace viewer {

class NoxaButton;
class PasswordTextDelegate;

// What the forms of the session window's login box share: a title, an
// explanation, the form's own fields ending in a masked password field
// with the vault button, then Cancel and OK. Return confirms like OK,
// whatever the fields hold. The form neither checks nor keeps the password;
// its owner reads it on confirmation and clears the field.
//
// Threads: main thread only.
class SecureLoginForm : public NoxaViewController {
public:
    void setPasswordManagerEnabled(bool enabled);
    bool passwordManagerEnabled() const;
    // The password field's real (unmasked) value.
    std::string GetPassword() const;
    // Empties the password field, wiping what it kept.
    void clearPassword();

    QLabel* titleLbl() const { return titleLbl_; }
    QLabel* informativeLbl() const { return informativeLbl_; }
    NoxaButton* OKBtn() const { return OKBtn_; }
    NoxaButton* CancelBtn() const { return CancelBtn_; }
    NoxaButton* passwordManagerButton() const { return passwordManagerButton_; }

protected:
    explicit SecureLoginForm(QWidget* parent);

    void loadView() override;
    void keyReleaseEvent(QKeyEvent* event) override;

    // The form's own labels and fields, below the explanation; they end
    // with `addPasswordField`.
    virtual void addFields(QVBoxLayout& layout) = 0;
    void addPasswordField(QVBoxLayout& layout);
    // OK, Cancel and the vault button to the three handlers below.
    void connectButtons();
    void applyButtonSettings();

    // OK or Return.
    virtual void confirm() = 0;
    virtual void cancel() = 0;
    virtual void openPasswordManager() = 0;

    QLabel* titleLbl_ = nullptr;
    QLabel* informativeLbl_ = nullptr;
    PasswordTextDelegate* passwordTextField_ = nullptr;
    NoxaButton* OKBtn_ = nullptr;
    NoxaButton* CancelBtn_ = nullptr;
    NoxaButton* passwordManagerButton_ = nullptr;
};

}  // namespace viewer
