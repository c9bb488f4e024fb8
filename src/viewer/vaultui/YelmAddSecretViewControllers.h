#pragma once

#include <QPointer>

#include <functional>
#include <memory>

#include "viewer/vault/YelmAddSecretViewModels.h"
#include "viewer/vault/YelmCredentialsStoreDependencyContainer.h"
#include "viewer/vaultui/YelmSecretEditViewController.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace viewer {

// New OS credentials: user name, password and its confirmation.
class YelmAddSecretCredentialsViewController final : public YelmSecretEditViewController {
public:
    explicit YelmAddSecretCredentialsViewController(Language language, QWidget* parent = nullptr);
    ~YelmAddSecretCredentialsViewController() override { wipeInputs(); }

    void applyViewState(const YelmAddSecretViewState& state) override;
    void bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) override;
    void wipeInputs() override;

    QLineEdit* usernameTextField() const { return usernameTextField_; }
    QLineEdit* passwordTextField() const { return passwordTextField_; }
    QLineEdit* passwordConfirmTextField() const { return passwordConfirmTextField_; }

protected:
    void applyLocalization() override;

private:
    QLabel* addSecretTitleLabel_;
    QLabel* secretNameLabel_;
    QLabel* userNameLabel_;
    QLineEdit* usernameTextField_;
    QLabel* passwordLabel_;
    QLineEdit* passwordTextField_;
    QLabel* retypePasswordLabel_;
    QLineEdit* passwordConfirmTextField_;
    QLabel* insertPasswordLabel_;
};

// A new secure note of at most 2048 characters.
class YelmAddSecretNoteViewController final : public YelmSecretEditViewController {
public:
    explicit YelmAddSecretNoteViewController(Language language, QWidget* parent = nullptr);
    ~YelmAddSecretNoteViewController() override { wipeInputs(); }

    void applyViewState(const YelmAddSecretViewState& state) override;
    void bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) override;
    void wipeInputs() override;

    QPlainTextEdit* noteTextView() const { return noteTextView_; }

protected:
    void applyLocalization() override;

private:
    QLabel* addSecretTitleLabel_;
    QLabel* secretNameLabel_;
    QLabel* noteLabel_;
    QPlainTextEdit* noteTextView_;
    QLabel* insertPasswordLabel_;
};

// A new master password, without a confirmation field.
class YelmAddMasterPasswordViewController final : public YelmSecretEditViewController {
public:
    explicit YelmAddMasterPasswordViewController(Language language, QWidget* parent = nullptr);
    ~YelmAddMasterPasswordViewController() override { wipeInputs(); }

    void applyViewState(const YelmAddSecretViewState& state) override;
    void bindFormData(std::function<void(const YelmSecretFormData&)> formUpdated) override;
    void wipeInputs() override;

    QLineEdit* passwordTextField() const { return passwordTextField_; }

protected:
    void applyLocalization() override;

private:
    QLabel* addSecretTitleTextField_;
    QLabel* secretNameLabel_;
    QLabel* passwordLabel_;
    QLineEdit* passwordTextField_;
    QLabel* insertPasswordLabel_;
};

// An add form's coordinator: binds the form's inputs to its view model
// once the sheet shows.
class YelmAddSecretFormCoordinator final : public YelmAddSecretCoordinator {
public:
    YelmAddSecretFormCoordinator(YelmSecretEditViewController* form,
                                 std::shared_ptr<YelmAddSecretViewModelProtocol> viewModel, Presenter present,
                                 Presenter dismiss);

protected:
    void bindFormData() override;

private:
    QPointer<YelmSecretEditViewController> form_;
};

// The list's add screen for secrets of the type: for each press a new form
// in a sheet over the vault window, with its view model over the vault's
// model, kept or forgotten vault password included.
std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&)> makeAddSecretScreen(
    YelmSecretType type, const YelmCredentialsStoreDependencyContainer& dependency,
    std::function<QWidget*()> vaultWindow, YelmSecretEditViewController::Language language);

}  // namespace viewer
