#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "noxautils/security/SecretBytes.h"
#include "platform/AsyncTask.h"
#include "viewer/vault/YelmCredentialsStore.h"
#include "viewer/vault/YelmSecretEditState.h"
#include "viewer/vault/YelmVaultsListScenarios.h"
#include "viewer/vault/YelmVaultsStoreModel.h"

namespace viewer {

// The insert's fixed failure texts (the program's own table, English key).
inline constexpr std::string_view kVaultPasswordNotProvided = "Vault password is not provided";
inline constexpr std::string_view kWrongPassword = "Wrong Password";
inline constexpr std::string_view kCredentialsNotSent = "Credentials could not be sent to the remote computer";

// Turns an opened secret's plain text into what the opener of the vault
// window needs. The texts are XML fragments without a root element whose
// values are base64 texts.
class YelmInjectSecretViewModelScenario {
public:
    virtual ~YelmInjectSecretViewModelScenario() = default;
    virtual platform::AsyncTask<YelmSecretUserData> inject(const noxa::SecretBytes& plainText) = 0;
};

// The values of the fragment's elements named by `keys`, in that order; an
// element that is absent, empty or not plain text gives nothing. The
// fragment is read inside "<xml>" "</xml>" by the entity-free XML reader;
// the copies made on the way are wiped.
std::vector<std::optional<noxa::SecretBytes>> readSecretFields(const noxa::SecretBytes& plainText,
                                                               std::initializer_list<std::string_view> keys);

// Credentials unlocked into the remote computer (or into the open
// administrator-rights form): "username" and "passwd", each "=" written as
// "-", handed to the vault model's `unlockAgent`. Fails with "Wrong
// Password" when either is missing or empty, and with "Credentials could
// not be sent to the remote computer" when the injection was refused (no
// key from the agent, a text Windows-1252 cannot hold, sealing failed).
class YelmInjectSecretPasswordViewModel final : public YelmInjectSecretViewModelScenario {
public:
    explicit YelmInjectSecretPasswordViewModel(std::shared_ptr<YelmCredentialsStore> model)
        : model_(std::move(model)) {}
    platform::AsyncTask<YelmSecretUserData> inject(const noxa::SecretBytes& plainText) override;

private:
    const std::shared_ptr<YelmCredentialsStore> model_;
};

// Credentials for the remote-account sign-in form: "username" and
// "passwd" decoded from base64 to their text.
class YelmDecodeSecretPasswordViewModel final : public YelmInjectSecretViewModelScenario {
public:
    platform::AsyncTask<YelmSecretUserData> inject(const noxa::SecretBytes& plainText) override;
};

// The master password for the master-password sign-in form: "masterpasswd"
// decoded from base64.
class YelmDecodeMasterPasswordViewModel final : public YelmInjectSecretViewModelScenario {
public:
    platform::AsyncTask<YelmSecretUserData> inject(const noxa::SecretBytes& plainText) override;
};

// A secure note's text for display: "note" decoded from base64.
class YelmShowSecretNoteViewModel final : public YelmInjectSecretViewModelScenario {
public:
    platform::AsyncTask<YelmSecretUserData> inject(const noxa::SecretBytes& plainText) override;
};

// One press of the list's action button: fetches the selected secret,
// opens it with the vault password, hands its text to the scenario and,
// after a success, keeps the vault password in the process-wide table when
// asked to (else removes a kept one). A failure touches no table.
//
// Threads: main thread only; the fetch's answer continues on the main
// queue.
class YelmInjectSecretViewModel final : public std::enable_shared_from_this<YelmInjectSecretViewModel> {
public:
    YelmInjectSecretViewModel(std::shared_ptr<YelmCredentialsStore> model,
                              std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                              std::shared_ptr<YelmInjectSecretViewModelScenario> scenario,
                              const YelmVaultPasswordState& passwordState, YelmVaultEntity vault,
                              YelmVaultSecretEntity secret);
    // Cancels a fetch under way.
    ~YelmInjectSecretViewModel();

    void storeVaultPassword(bool store);
    // Cut to 256 characters.
    void vaultPasswordUpdated(std::string_view password);
    void updateState();
    // Ends with the state (its `secretValue` set) or the failure.
    platform::AsyncTask<YelmInjectSecretViewState> inject();

    void setStateUpdated(std::function<void(const YelmInjectSecretViewState&)> stateUpdated) {
        stateUpdated_ = std::move(stateUpdated);
    }
    const YelmInjectSecretViewState& state() const { return state_; }
    // Drops the opened secret and the vault password once the flow is over.
    void forgetSecrets();

private:
    void finish(std::optional<platform::AsyncError> error, const platform::AsyncSource<YelmInjectSecretViewState>& source);

    const std::shared_ptr<YelmCredentialsStore> model_;
    const std::shared_ptr<YelmVaultsStoreModel> vaultsModel_;
    const std::shared_ptr<YelmInjectSecretViewModelScenario> scenario_;
    platform::CancellationTokenSource cancellationToken_;
    YelmInjectSecretViewState state_;
    std::function<void(const YelmInjectSecretViewState&)> stateUpdated_;
};

// Runs its view model's insert; ends with a result whose `userData` is the
// scenario's product and whose `injected` is true, or fails with the
// insert's error. It has no view: the list shows its states, without the
// opened secret or the vault password.
class YelmInjectSecretCoordinator final : public YelmInjectSecretCoordinatorProtocol {
public:
    explicit YelmInjectSecretCoordinator(std::shared_ptr<YelmInjectSecretViewModel> viewModel)
        : viewModel_(std::move(viewModel)) {}

    std::optional<YelmCoordinatorTask> start() override;
    void setInjectStateUpdated(std::function<void(const YelmInjectSecretViewState&)> stateUpdated) override;
    const std::shared_ptr<YelmInjectSecretViewModel>& viewModel() const { return viewModel_; }

private:
    const std::shared_ptr<YelmInjectSecretViewModel> viewModel_;
};

// The list scenarios' insert screen: a new view model over the vault's
// model and password table with the scenario, wrapped in an inject
// coordinator, for each press.
std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&, const YelmVaultSecretEntity&)>
makeInjectSecretScreen(std::shared_ptr<YelmCredentialsStore> model, std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                       std::shared_ptr<YelmInjectSecretViewModelScenario> scenario);

}  // namespace viewer
