/*
 * Builds, checks and saves the secrets typed into the add forms. Each form change goes through
 * formUpdated, which hands a copy to the subclass's validate to cut and judge the fields, then
 * publishes the state through stateUpdated_. add runs a chain on the main executor: the subclass's
 * refusal, the vault key request, sealing the subclass's plainText with the vault password, then
 * the save. Every path ends in finish, which publishes the final state and then settles the
 * returned task. Subclasses only supply the checks, the sealed text and the secret type.
 */
#include "viewer/vault/YelmAddSecretViewModels.h"

#include <algorithm>

#include "noxautils/strings/Base64.h"
#include "viewer/vault/YelmCredentialsStoreScreenDescription.h"
#include "viewer/vault/YelmInjectSecretViewModel.h"
#include "viewer/vault/YelmObject.h"

namespace viewer {

namespace {

// Cuts the secret to its first `limit` characters; its character count
// before the cut.
size_t cutSecretField(noxa::SecretBytes& field, size_t limit) {
    // The count is taken before cutting so validate can judge completeness on what was typed: 300
    // characters with a limit of 256 leave 256 in the field and return 300.
    const std::string_view text = textOf(field);
    const size_t count = characterCount(text);
    if (count > limit) {
        std::string cut = firstCharacters(text, limit);
        // The field now holds the cut text; the temporary string is zeroed afterwards so the
        // shortened copy does not stay in a plain string.
        field.assign(noxa::bytesOf(cut));
        std::fill(cut.begin(), cut.end(), '\0');
    }
    return count;
}

size_t cutNameField(std::string& name, size_t limit) {
    const size_t count = characterCount(name);
    if (count > limit) name = firstCharacters(name, limit);
    return count;
}

bool isASCIIText(const noxa::SecretBytes& text) {
    const noxa::ByteView bytes = text.view();
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) { return c < 0x80; });
}

// "<tag>" base64 "</tag>", built in wiped buffers.
void appendSealedElement(noxa::SecretBytes& out, std::string_view tag, const noxa::SecretBytes& value) {
    // For the tag "note" and the value "hi" the element is "<note>aGk=</note>"; the reserve adds 5
    // for the four angle brackets and the slash.
    std::string encoded = noxa::base64Encode(value.view(), noxa::Base64Padding::Equals);
    std::string element;
    element.reserve(encoded.size() + 2 * tag.size() + 5);
    element.append("<").append(tag).append(">").append(encoded).append("</").append(tag).append(">");
    // A new buffer of the joined size takes the old bytes and then the element and replaces out;
    // the two helper strings are zeroed at the end.
    noxa::SecretBytes joined(out.size() + element.size());
    const noxa::ByteView before = out.view();
    std::copy(before.begin(), before.end(), joined.data());
    std::copy(element.begin(), element.end(), joined.data() + out.size());
    out = std::move(joined);
    std::fill(encoded.begin(), encoded.end(), '\0');
    std::fill(element.begin(), element.end(), '\0');
}

}  // namespace

noxa::SecretBytes credentialsPlainText(const noxa::SecretBytes& username, const noxa::SecretBytes& password) {
    noxa::SecretBytes text;
    appendSealedElement(text, "username", username);
    appendSealedElement(text, "passwd", password);
    return text;
}

noxa::SecretBytes notePlainText(const noxa::SecretBytes& note) {
    noxa::SecretBytes text;
    appendSealedElement(text, "note", note);
    return text;
}

noxa::SecretBytes masterPasswordPlainText(const noxa::SecretBytes& password) {
    noxa::SecretBytes text;
    appendSealedElement(text, "masterpasswd", password);
    return text;
}

YelmAddSecretFormViewModel::YelmAddSecretFormViewModel(std::shared_ptr<YelmCredentialsStore> model,
                                                       YelmVaultEntity vault)
    : model_(std::move(model)), state_(std::move(vault), YelmSecretFormData{}) {}

// Cancels the token handed to the store's requests in add, so work still pending when the view
// model goes away is cancelled.
YelmAddSecretFormViewModel::~YelmAddSecretFormViewModel() { cancellationToken_.cancel(); }

void YelmAddSecretFormViewModel::updateState() {
    if (stateUpdated_) stateUpdated_(state_);
}

void YelmAddSecretFormViewModel::formUpdated(const YelmSecretFormData& formData) {
    // validate cuts fields in place, so it works on a copy that then replaces the stored form
    // data; formValid reflects the lengths before the cut.
    YelmSecretFormData record(formData);
    state_.formState.formValid = validate(record);
    state_.formData = std::move(record);
    updateState();
}

YelmVaultPasswordState YelmAddSecretFormViewModel::vaultPasswordState() const {
    YelmVaultPasswordState passwordState;
    passwordState.storeVaultPassword = state_.storeVaultPassword;
    passwordState.password.assign(state_.formData.vaultPassword.view());
    return passwordState;
}

void YelmAddSecretFormViewModel::setVaultPasswordState(const YelmVaultPasswordState& passwordState) {
    state_.storeVaultPassword = passwordState.storeVaultPassword;
    state_.formData.vaultPassword.assign(passwordState.password.view());
    updateState();
}

platform::AsyncTask<std::optional<std::string>> YelmAddSecretFormViewModel::add() {
    // The state is reset to loading and published before any check, so even a refusal shows the
    // form passing through loading into its error.
    state_.error.reset();
    state_.formState.completed = false;
    state_.formState.loading = true;
    updateState();

    platform::AsyncSource<std::optional<std::string>> source;
    // A refusal or a missing store ends through finish at once; the task is already settled when
    // it is returned.
    if (const auto refused = refusal()) {
        finish(errorWithDescription(*refused), std::nullopt, source);
        return source.task();
    }
    if (!model_) {
        finish(errorWithDescription("The vault is not available"), std::nullopt, source);
        return source.task();
    }
    // The continuations hold only a weak pointer: if the view model is gone when an answer
    // arrives, the task is cancelled instead of touching freed state.
    const std::weak_ptr<YelmAddSecretFormViewModel> weak = weak_from_this();
    const auto token = cancellationToken_.token();
    model_->encryptedVaultKey(state_.vault.uid, token)
        .then(platform::mainExecutor(), [weak, source, token](const platform::AsyncOutcome<std::string>& key) {
            const auto self = weak.lock();
            if (!self) {
                source.trySetCancelled();
                return;
            }
            if (!key.succeeded()) {
                // A failed request passes on its own error; one that neither succeeded nor failed
                // is reported as "Cancelled".
                self->finish(key.failed() ? key.error : errorWithDescription("Cancelled"), std::nullopt, source);
                return;
            }
            // The plain text and vault password are read from the state as it is when the key
            // arrives, not as it was when add was called.
            const noxa::SecretBytes plain = self->plainText();
            const auto sealed =
                self->model_->encode(textOf(plain), *key.value, textOf(self->state_.formData.vaultPassword));
            // Both no result and an empty result from encode are taken as a wrong vault password.
            if (!sealed || sealed->empty()) {
                self->finish(errorWithDescription(yelmVaultText(kWrongPassword)), std::nullopt, source);
                return;
            }
            const auto& form = self->state_;
            self->model_->addSecret(*sealed, form.vault.uid, self->secretType(), form.formData.name, token)
                .then(platform::mainExecutor(),
                      [weak, source](const platform::AsyncOutcome<std::optional<std::string>>& added) {
                          const auto self = weak.lock();
                          if (!self) {
                              source.trySetCancelled();
                              return;
                          }
                          if (!added.succeeded()) {
                              self->finish(added.failed() ? added.error : errorWithDescription("Cancelled"),
                                           std::nullopt, source);
                              return;
                          }
                          self->finish(std::nullopt, *added.value, source);
                      });
        });
    return source.task();
}

void YelmAddSecretFormViewModel::finish(std::optional<platform::AsyncError> error, std::optional<std::string> uid,
                                        const platform::AsyncSource<std::optional<std::string>>& source) {
    // The state is published before the task settles, so listeners see loading cleared and the
    // error or completion before any continuation of the returned task runs.
    state_.error = std::move(error);
    state_.formState.loading = false;
    state_.formState.completed = !state_.error.has_value();
    updateState();
    if (state_.error) {
        source.trySetError(*state_.error);
    } else {
        source.trySetValue(std::move(uid));
    }
}

platform::AsyncTask<std::optional<std::string>> YelmAddSecretCredentialsViewModel::add() {
    // An incomplete form ends with an error task at once, without publishing a loading state or
    // reaching the store.
    if (!state().formState.formValid) {
        return taskWithErrorDescription<std::optional<std::string>>(yelmVaultText(kPleaseFillTheForm));
    }
    return YelmAddSecretFormViewModel::add();
}

bool YelmAddSecretCredentialsViewModel::validate(YelmSecretFormData& formData) const {
    const noxa::ByteView password = formData.secret.view();
    const noxa::ByteView confirmation = formData.confirmedSecret.view();
    // Password and confirmation are compared before the cut, over their full typed bytes; each
    // field is then cut to its limit whether or not the record turns out valid.
    const bool same = std::equal(password.begin(), password.end(), confirmation.begin(), confirmation.end());
    const size_t name = cutNameField(formData.name, kMaximumSecretFieldLength);
    const size_t username = cutSecretField(formData.username, kMaximumSecretFieldLength);
    const size_t passwordLength = cutSecretField(formData.secret, kMaximumSecretFieldLength);
    const size_t confirmed = cutSecretField(formData.confirmedSecret, kMaximumSecretFieldLength);
    const size_t vaultPassword = cutSecretField(formData.vaultPassword, kMaximumVaultPasswordLength);
    // Every field must have been non-empty; an over-long field still counts as filled, since its
    // count is the one from before the cut.
    return name > 0 && username > 0 && passwordLength > 0 && confirmed > 0 && vaultPassword > 0 && same;
}

std::optional<std::string> YelmAddSecretCredentialsViewModel::refusal() const {
    // The agent and the administrator-rights form read these as ASCII; any
    // other text would arrive changed.
    if (!isASCIIText(state().formData.username) || !isASCIIText(state().formData.secret)) {
        return yelmVaultText(kCredentialsMustBeASCII);
    }
    return std::nullopt;
}

noxa::SecretBytes YelmAddSecretCredentialsViewModel::plainText() const {
    return credentialsPlainText(state().formData.username, state().formData.secret);
}

bool YelmAddSecretNoteViewModel::validate(YelmSecretFormData& formData) const {
    const size_t name = cutNameField(formData.name, kMaximumSecretFieldLength);
    const size_t vaultPassword = cutSecretField(formData.vaultPassword, kMaximumVaultPasswordLength);
    // The note, kept in secret, is cut to kMaximumNoteLength (2048) rather than the field limit
    // used for the name.
    const size_t note = cutSecretField(formData.secret, kMaximumNoteLength);
    return name > 0 && vaultPassword > 0 && note > 0;
}

noxa::SecretBytes YelmAddSecretNoteViewModel::plainText() const { return notePlainText(state().formData.secret); }

bool YelmAddMasterPasswordViewModel::validate(YelmSecretFormData& formData) const {
    const size_t name = cutNameField(formData.name, kMaximumSecretFieldLength);
    const size_t vaultPassword = cutSecretField(formData.vaultPassword, kMaximumVaultPasswordLength);
    const size_t password = cutSecretField(formData.secret, kMaximumSecretFieldLength);
    return name > 0 && vaultPassword > 0 && password > 0;
}

noxa::SecretBytes YelmAddMasterPasswordViewModel::plainText() const {
    return masterPasswordPlainText(state().formData.secret);
}

}  // namespace viewer
