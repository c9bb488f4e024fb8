#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/security/SecretBytes.h"
#include "viewer/vault/YelmAddSecretCoordinator.h"
#include "viewer/vault/YelmCredentialsStore.h"

namespace viewer {

// The add forms' failure texts (the program's own table, English key).
inline constexpr std::string_view kPleaseFillTheForm = "Please fill the form";
inline constexpr std::string_view kCredentialsMustBeASCII = "User name and password must be ASCII characters";

// Longest kept name, user name, password and vault password, and note.
inline constexpr size_t kMaximumSecretFieldLength = 256;
inline constexpr size_t kMaximumNoteLength = 2048;

// The texts sealed into the vault: each value is the base64 ("=" padded)
// of its bytes. OS-credential fields are ASCII (the agent and the
// administrator-rights form read them so); notes and master passwords are
// UTF-8, which leaves ASCII text byte for byte as it is.
noxa::SecretBytes credentialsPlainText(const noxa::SecretBytes& username, const noxa::SecretBytes& password);
noxa::SecretBytes notePlainText(const noxa::SecretBytes& note);
noxa::SecretBytes masterPasswordPlainText(const noxa::SecretBytes& password);

// One add form's view model: cuts and checks what is typed, and adds the
// secret: the vault key is fetched, the secret sealed under it with the
// vault password and saved. A wrong vault password ends with "Wrong
// Password"; every failure stays in the state (the form marks it, stays
// open and may be sent again).
//
// Threads: main thread only; the requests' answers continue on the main
// queue.
class YelmAddSecretFormViewModel : public YelmAddSecretViewModelProtocol,
                                   public std::enable_shared_from_this<YelmAddSecretFormViewModel> {
public:
    YelmAddSecretFormViewModel(std::shared_ptr<YelmCredentialsStore> model, YelmVaultEntity vault);
    ~YelmAddSecretFormViewModel() override;

    void updateState() override;
    platform::AsyncTask<std::optional<std::string>> add() override;
    void formUpdated(const YelmSecretFormData& formData) override;
    void setStateUpdated(std::function<void(const YelmAddSecretViewState&)> stateUpdated) override {
        stateUpdated_ = std::move(stateUpdated);
    }
    YelmVaultPasswordState vaultPasswordState() const override;
    void setVaultPasswordState(const YelmVaultPasswordState& state) override;

    const YelmAddSecretViewState& state() const { return state_; }

protected:
    // Cuts the record's fields to their limits; whether it is complete,
    // measured before the cut.
    virtual bool validate(YelmSecretFormData& formData) const = 0;
    // A failure that stops the add before anything is sent; none by
    // default.
    virtual std::optional<std::string> refusal() const { return std::nullopt; }
    virtual noxa::SecretBytes plainText() const = 0;
    virtual YelmSecretType secretType() const = 0;

private:
    void finish(std::optional<platform::AsyncError> error, std::optional<std::string> uid,
                const platform::AsyncSource<std::optional<std::string>>& source);

    const std::shared_ptr<YelmCredentialsStore> model_;
    platform::CancellationTokenSource cancellationToken_;
    YelmAddSecretViewState state_;
    std::function<void(const YelmAddSecretViewState&)> stateUpdated_;
};

// OS credentials: name, user name, password, its confirmation (equal),
// vault password, each at most 256 characters. Only an ASCII user name and
// password are added. Type 1.
class YelmAddSecretCredentialsViewModel final : public YelmAddSecretFormViewModel {
public:
    using YelmAddSecretFormViewModel::YelmAddSecretFormViewModel;
    platform::AsyncTask<std::optional<std::string>> add() override;

protected:
    bool validate(YelmSecretFormData& formData) const override;
    std::optional<std::string> refusal() const override;
    noxa::SecretBytes plainText() const override;
    YelmSecretType secretType() const override { return kSecretTypeOSCredentials; }
};

// A secure note: name and vault password of at most 256 characters, the
// note (in `secret`) of at most 2048. Type 2.
class YelmAddSecretNoteViewModel final : public YelmAddSecretFormViewModel {
public:
    using YelmAddSecretFormViewModel::YelmAddSecretFormViewModel;

protected:
    bool validate(YelmSecretFormData& formData) const override;
    noxa::SecretBytes plainText() const override;
    YelmSecretType secretType() const override { return kSecretTypeSecureNote; }
};

// A master password (in `secret`): name, master password and vault
// password of at most 256 characters each, no confirmation. Type 3.
class YelmAddMasterPasswordViewModel final : public YelmAddSecretFormViewModel {
public:
    using YelmAddSecretFormViewModel::YelmAddSecretFormViewModel;

protected:
    bool validate(YelmSecretFormData& formData) const override;
    noxa::SecretBytes plainText() const override;
    YelmSecretType secretType() const override { return kSecretTypeMasterPassword; }
};

}  // namespace viewer
