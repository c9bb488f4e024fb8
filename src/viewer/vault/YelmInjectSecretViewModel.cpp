/*
 * Turns a stored vault secret into delivered or displayed data. The view model fetches the encoded
 * secret, decodes it with the vault password, and hands the plain XML fragment to a scenario.
 * Scenarios read fields through `readSecretFields`, which wipes its intermediate texts; the
 * password scenario passes the values, still in base64, to the model's `unlockAgent`, while the
 * decode scenarios base64-decode them. The view model pushes each state change to `stateUpdated_`
 * and settles its task through `finish`. The coordinator runs `inject` once and then clears the
 * secrets, and its state callback hides the secret and the password from the list.
 */
#include "viewer/vault/YelmInjectSecretViewModel.h"

#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/xml/XMLDictionary.h"
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"
#include "viewer/vault/YelmObject.h"

namespace viewer {

namespace {

// The writes go through a volatile pointer so the zeroing is not optimised away; only the `size()`
// bytes are zeroed before the text is cleared.
void wipeFragmentText(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

// Wipes every text in the tree the reader made of a secret.
void wipeFragmentTree(noxa::ValueDictionary& dictionary) {
    // Reaches texts held directly, texts in nested dictionaries, and texts and dictionaries held
    // directly in arrays.
    for (auto& [key, value] : dictionary) {
        if (auto* text = value.get<std::string>()) wipeFragmentText(*text);
        if (auto* child = value.get<noxa::ValueDictionary>()) wipeFragmentTree(*child);
        if (auto* array = value.get<noxa::ValueArray>()) {
            for (auto& element : *array) {
                if (auto* text = element.get<std::string>()) wipeFragmentText(*text);
                if (auto* child = element.get<noxa::ValueDictionary>()) wipeFragmentTree(*child);
            }
        }
    }
}

template <class T>
platform::AsyncTask<T> failedInsert(std::string_view english) {
    // The English message goes through `yelmVaultText` and becomes the failed task's error
    // description.
    return taskWithErrorDescription<T>(yelmVaultText(english));
}

// The standard base64 of a value, read as UTF-8 text; nothing when the
// value is not base64.
std::optional<noxa::SecretBytes> decodedValue(const noxa::SecretBytes& value) {
    // Standard base64 with '=' padding; "YWI=" decodes to "ab". Malformed input yields nothing.
    auto bytes = noxa::base64Decode(textOf(value), noxa::Base64Padding::Equals);
    if (!bytes) return std::nullopt;
    return noxa::SecretBytes(std::move(*bytes));
}

// One base64 value of the fragment, decoded; for the decode scenarios.
platform::AsyncTask<YelmSecretUserData> decodedText(const noxa::SecretBytes& plainText, std::string_view key) {
    // A missing, empty or undecodable field is reported as a wrong password.
    auto fields = readSecretFields(plainText, {key});
    if (!fields[0]) return failedInsert<YelmSecretUserData>(kWrongPassword);
    auto decoded = decodedValue(*fields[0]);
    if (!decoded) return failedInsert<YelmSecretUserData>(kWrongPassword);
    // The decoded bytes are handed on as shared, read-only secret data.
    return platform::AsyncTask<YelmSecretUserData>::fromValue(
        std::make_shared<const noxa::SecretBytes>(std::move(*decoded)));
}

}  // namespace

std::vector<std::optional<noxa::SecretBytes>> readSecretFields(const noxa::SecretBytes& plainText,
                                                               std::initializer_list<std::string_view> keys) {
    // The fragment has no single root element. Wrapping it lets sibling elements such as
    // <username> and <passwd> become keys of one dictionary.
    static constexpr std::string_view kOpen = "<xml>";
    static constexpr std::string_view kClose = "</xml>";
    std::string wrapped;
    wrapped.reserve(kOpen.size() + plainText.size() + kClose.size());
    wrapped.append(kOpen).append(textOf(plainText)).append(kClose);
    auto dictionary = noxa::dictionaryFromXMLString(wrapped);
    // The wrapped copy holds the secret text, so it is wiped as soon as it has been parsed.
    wipeFragmentText(wrapped);

    std::vector<std::optional<noxa::SecretBytes>> fields;
    // One result per key, in the order the keys are given; a key that is missing, not text, or
    // empty yields nothing.
    for (const auto key : keys) {
        const std::string* text = nullptr;
        if (dictionary) {
            if (const auto found = dictionary->find(key); found != dictionary->end()) {
                text = found->second.get<std::string>();
            }
        }
        if (text != nullptr && !text->empty()) {
            fields.emplace_back(std::in_place, noxa::bytesOf(*text));
        } else {
            fields.emplace_back(std::nullopt);
        }
    }
    // The parsed texts are wiped once their values have been copied into `SecretBytes`.
    if (dictionary) wipeFragmentTree(*dictionary);
    return fields;
}

platform::AsyncTask<YelmSecretUserData> YelmInjectSecretPasswordViewModel::inject(const noxa::SecretBytes& plainText) {
    auto fields = readSecretFields(plainText, {"username", "passwd"});
    // Both fields are required; either one missing fails the inject.
    if (!fields[0] || !fields[1]) return failedInsert<YelmSecretUserData>(kWrongPassword);
    // The products' base64 form, whose reader takes "-" as padding.
    for (auto& field : fields) {
        for (uint8_t& byte : field->span()) {
            if (byte == '=') byte = '-';
        }
    }
    auto entity = std::make_shared<YelmDecodedSecretEntity>();
    entity->username = std::move(*fields[0]);
    entity->password = std::move(*fields[1]);
    // With no model, the status is `CouldNotSeal`. A status that `injectionDelivered` rejects
    // fails with "Credentials could not be sent".
    const InjectionStatus status = model_ ? model_->unlockAgent(*entity) : InjectionStatus::CouldNotSeal;
    if (!injectionDelivered(status)) return failedInsert<YelmSecretUserData>(kCredentialsNotSent);
    // The entity keeps the values as they were sent, still base64.
    return platform::AsyncTask<YelmSecretUserData>::fromValue(std::shared_ptr<const YelmDecodedSecretEntity>(entity));
}

// Unlike the inject scenario, this one decodes both values and sends nothing.
platform::AsyncTask<YelmSecretUserData> YelmDecodeSecretPasswordViewModel::inject(const noxa::SecretBytes& plainText) {
    auto fields = readSecretFields(plainText, {"username", "passwd"});
    if (!fields[0] || !fields[1]) return failedInsert<YelmSecretUserData>(kWrongPassword);
    auto username = decodedValue(*fields[0]);
    auto password = decodedValue(*fields[1]);
    if (!username || !password) return failedInsert<YelmSecretUserData>(kWrongPassword);
    auto entity = std::make_shared<YelmDecodedSecretEntity>();
    entity->username = std::move(*username);
    entity->password = std::move(*password);
    return platform::AsyncTask<YelmSecretUserData>::fromValue(std::shared_ptr<const YelmDecodedSecretEntity>(entity));
}

platform::AsyncTask<YelmSecretUserData> YelmDecodeMasterPasswordViewModel::inject(const noxa::SecretBytes& plainText) {
    return decodedText(plainText, "masterpasswd");
}

platform::AsyncTask<YelmSecretUserData> YelmShowSecretNoteViewModel::inject(const noxa::SecretBytes& plainText) {
    return decodedText(plainText, "note");
}

YelmInjectSecretViewModel::YelmInjectSecretViewModel(std::shared_ptr<YelmCredentialsStore> model,
                                                     std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                                                     std::shared_ptr<YelmInjectSecretViewModelScenario> scenario,
                                                     const YelmVaultPasswordState& passwordState,
                                                     YelmVaultEntity vault, YelmVaultSecretEntity secret)
    : model_(std::move(model)),
      vaultsModel_(std::move(vaultsModel)),
      scenario_(std::move(scenario)),
      state_(YelmInjectSecretViewState::state(std::move(vault), std::move(secret))) {
    // The initial password goes through `vaultPasswordUpdated`, so it gets the same length cut and
    // the same `formValid` rule as typed input.
    state_.storeVaultPassword = passwordState.storeVaultPassword;
    vaultPasswordUpdated(textOf(passwordState.password));
}

// Cancels a fetch that is still pending.
YelmInjectSecretViewModel::~YelmInjectSecretViewModel() { cancellationToken_.cancel(); }

void YelmInjectSecretViewModel::storeVaultPassword(bool store) {
    state_.storeVaultPassword = store;
    updateState();
}

void YelmInjectSecretViewModel::vaultPasswordUpdated(std::string_view password) {
    // Cut to `kMaximumVaultPasswordLength` characters. The temporary copy is wiped, and the form
    // is valid exactly when the kept password is non-empty.
    std::string cut = firstCharacters(password, kMaximumVaultPasswordLength);
    state_.password.assign(noxa::bytesOf(cut));
    wipeFragmentText(cut);
    state_.formState.formValid = !state_.password.empty();
    updateState();
}

void YelmInjectSecretViewModel::updateState() {
    // When no listener is set, changes go unreported.
    if (stateUpdated_) stateUpdated_(state_);
}

// Does not notify the listener.
void YelmInjectSecretViewModel::forgetSecrets() {
    state_.secretValue = std::monostate{};
    state_.password.clear();
}

platform::AsyncTask<YelmInjectSecretViewState> YelmInjectSecretViewModel::inject() {
    // An empty password fails at once, without changing the state or notifying the listener.
    if (state_.password.empty()) {
        return failedInsert<YelmInjectSecretViewState>(kVaultPasswordNotProvided);
    }
    // The previous secret and error are cleared, and the loading state is published before the
    // asynchronous work starts.
    state_.secretValue = std::monostate{};
    state_.error.reset();
    state_.formState.loading = true;
    state_.formState.completed = false;
    updateState();

    platform::AsyncSource<YelmInjectSecretViewState> source;
    // Ends through `finish`, so the listener sees the error as well.
    if (!model_ || !scenario_) {
        finish(errorWithDescription("The vault is not available"), source);
        return source.task();
    }
    const std::weak_ptr<YelmInjectSecretViewModel> weak = weak_from_this();
    // Uses the view model's own token, which the destructor cancels. Both continuations run on the
    // main executor and hold the view model weakly; if it is gone, the task ends cancelled.
    model_->encodedSecretForVault(state_.vault.uid, state_.vaultSecret.uid, cancellationToken_.token())
        .then(platform::mainExecutor(), [weak, source](const platform::AsyncOutcome<YelmEncodedSecretEntity>& fetched) {
            const auto self = weak.lock();
            if (!self) {
                source.trySetCancelled();
                return;
            }
            // A cancelled fetch only clears `loading`; no error is set and `completed` stays
            // false.
            if (fetched.cancelled()) {
                self->state_.formState.loading = false;
                self->updateState();
                source.trySetCancelled();
                return;
            }
            if (fetched.failed()) {
                self->finish(fetched.error, source);
                return;
            }
            // Decoded with the current password; a missing or empty result counts as a wrong
            // password.
            const auto plain = self->model_->decode(*fetched.value, textOf(self->state_.password));
            if (!plain || plain->empty()) {
                self->finish(errorWithDescription(yelmVaultText(kWrongPassword)), source);
                return;
            }
            self->scenario_->inject(*plain).then(
                platform::mainExecutor(), [weak, source](const platform::AsyncOutcome<YelmSecretUserData>& injected) {
                    const auto self = weak.lock();
                    if (!self) {
                        source.trySetCancelled();
                        return;
                    }
                    // A cancelled scenario task is turned into a "Cancelled" error, unlike a
                    // cancelled fetch.
                    if (!injected.succeeded()) {
                        self->finish(injected.failed() ? injected.error : errorWithDescription("Cancelled"), source);
                        return;
                    }
                    self->state_.secretValue = *injected.value;
                    // Passes the password when the user chose to keep it, and nullopt otherwise.
                    if (self->vaultsModel_) {
                        std::optional<std::string_view> kept;
                        if (self->state_.storeVaultPassword) kept = textOf(self->state_.password);
                        self->vaultsModel_->storePassword(kept, self->state_.vault.uid);
                    }
                    // Publishes the secret; `finish` then notifies again with `loading` cleared
                    // and `completed` set.
                    self->updateState();
                    self->finish(std::nullopt, source);
                });
        });
    return source.task();
}

// The one place that settles the task. `completed` is true exactly when there is no error, and the
// listener is notified before the source is settled.
void YelmInjectSecretViewModel::finish(std::optional<platform::AsyncError> error,
                                       const platform::AsyncSource<YelmInjectSecretViewState>& source) {
    state_.error = std::move(error);
    state_.formState.loading = false;
    state_.formState.completed = !state_.error.has_value();
    updateState();
    if (state_.error) {
        source.trySetError(*state_.error);
    } else {
        // The value is a copy of the full state, including the secret and the password.
        source.trySetValue(state_);
    }
}

// Runs `inject` once. Secrets are cleared after success and after failure; on cancellation they
// are left as they are.
std::optional<YelmCoordinatorTask> YelmInjectSecretCoordinator::start() {
    platform::AsyncSource<YelmCoordinatorResult> source;
    // The lambda holds this strong reference, which keeps the view model alive until the outcome
    // arrives, so its weak look-ups still succeed.
    const auto viewModel = viewModel_;
    viewModel->inject().then(platform::immediateExecutor(),
                             [source, viewModel](const platform::AsyncOutcome<YelmInjectSecretViewState>& outcome) {
                                 if (outcome.succeeded()) {
                                     YelmSecretEditCoordinatorResult result;
                                     result.injected = true;
                                     // The secret is copied from the outcome into the result
                                     // before `forgetSecrets` clears the view model's own copy.
                                     result.userData = outcome.value->secretValue;
                                     viewModel->forgetSecrets();
                                     source.trySetValue(std::move(result));
                                 } else if (outcome.failed()) {
                                     viewModel->forgetSecrets();
                                     source.trySetError(outcome.error);
                                 } else {
                                     source.trySetCancelled();
                                 }
                             });
    return source.task();
}

void YelmInjectSecretCoordinator::setInjectStateUpdated(
    std::function<void(const YelmInjectSecretViewState&)> stateUpdated) {
    // An empty callback detaches the listener.
    if (!stateUpdated) {
        viewModel_->setStateUpdated(nullptr);
        return;
    }
    // The list needs where the request stands, never the secret or the
    // vault password.
    viewModel_->setStateUpdated([stateUpdated = std::move(stateUpdated)](const YelmInjectSecretViewState& state) {
        // Starts from a default state and copies only the non-secret fields, so `password` and
        // `secretValue` stay empty in what the list sees.
        YelmInjectSecretViewState shown;
        shown.storeVaultPassword = state.storeVaultPassword;
        shown.vault = state.vault;
        shown.vaultSecret = state.vaultSecret;
        shown.formState = state.formState;
        shown.error = state.error;
        stateUpdated(shown);
    });
}

// Each call makes a new view model and coordinator; every call shares the same model, vaults model
// and scenario.
std::function<std::shared_ptr<YelmViewControllerCoordinator>(const YelmSelectedVault&, const YelmVaultSecretEntity&)>
makeInjectSecretScreen(std::shared_ptr<YelmCredentialsStore> model, std::shared_ptr<YelmVaultsStoreModel> vaultsModel,
                       std::shared_ptr<YelmInjectSecretViewModelScenario> scenario) {
    return [model = std::move(model), vaultsModel = std::move(vaultsModel), scenario = std::move(scenario)](
               const YelmSelectedVault& vault,
               const YelmVaultSecretEntity& secret) -> std::shared_ptr<YelmViewControllerCoordinator> {
        // `passwordState()` supplies the initial password and the store-password choice.
        auto viewModel = std::make_shared<YelmInjectSecretViewModel>(model, vaultsModel, scenario,
                                                                     vault.passwordState(), vault.vault, secret);
        return std::make_shared<YelmInjectSecretCoordinator>(std::move(viewModel));
    };
}

}  // namespace viewer
