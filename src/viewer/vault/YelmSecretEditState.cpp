/*
 * Counts and cuts UTF-8 text by code point for the vault-password limits, compares errors by
 * value, and gives the add-form and insert states copy operations. Each copy builds its secrets
 * from the source's `view()`, so the new holder owns separate bytes that it wipes itself; moves
 * stay defaulted.
 */
#include "viewer/vault/YelmSecretEditState.h"

namespace viewer {

namespace {

// A byte of the form 10xxxxxx continues a multi-byte UTF-8 sequence, so it never starts a
// character and is not counted.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string firstCharacters(std::string_view text, size_t limit) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (continuationByte(text[at])) continue;
        // The check comes before counting, so the cut lands on the lead byte of character limit+1
        // and keeps every character whole. For "aé" (61 C3 A9) with limit 1, 'a' counts as one,
        // then C3 meets the limit and "a" is returned.
        if (characters == limit) return std::string(text.substr(0, at));
        ++characters;
    }
    // The text has no more than `limit` characters, so it is returned whole.
    return std::string(text);
}

size_t characterCount(std::string_view text) {
    size_t characters = 0;
    for (const char c : text) {
        if (!continuationByte(c)) ++characters;
    }
    return characters;
}

bool sameError(const std::optional<platform::AsyncError>& a, const std::optional<platform::AsyncError>& b) {
    // Two absent errors are the same error; an absent one never matches a present one.
    if (!a || !b) return !a && !b;
    return a->domain == b->domain && a->code == b->code && a->description == b->description;
}

YelmSecretFormData::YelmSecretFormData(const YelmSecretFormData& other)
    : name(other.name),
      vaultPassword(other.vaultPassword.view()),
      username(other.username.view()),
      secret(other.secret.view()),
      confirmedSecret(other.confirmedSecret.view()) {}

YelmSecretFormData& YelmSecretFormData::operator=(const YelmSecretFormData& other) {
    if (this != &other) {
        name = other.name;
        vaultPassword.assign(other.vaultPassword.view());
        username.assign(other.username.view());
        secret.assign(other.secret.view());
        confirmedSecret.assign(other.confirmedSecret.view());
    }
    return *this;
}

// Only `password` is copied through its view; the other members use their own copy operations.
YelmInjectSecretViewState::YelmInjectSecretViewState(const YelmInjectSecretViewState& other)
    : storeVaultPassword(other.storeVaultPassword),
      vault(other.vault),
      vaultSecret(other.vaultSecret),
      secretValue(other.secretValue),
      password(other.password.view()),
      formState(other.formState),
      error(other.error) {}

YelmInjectSecretViewState& YelmInjectSecretViewState::operator=(const YelmInjectSecretViewState& other) {
    if (this != &other) {
        storeVaultPassword = other.storeVaultPassword;
        vault = other.vault;
        vaultSecret = other.vaultSecret;
        secretValue = other.secretValue;
        password.assign(other.password.view());
        formState = other.formState;
        error = other.error;
    }
    return *this;
}

YelmInjectSecretViewState YelmInjectSecretViewState::state(YelmVaultEntity vault, YelmVaultSecretEntity secret) {
    YelmInjectSecretViewState state;
    state.vault = std::move(vault);
    state.vaultSecret = std::move(secret);
    return state;
}

// The password is assigned from the source's view, so the copy holds its own bytes.
YelmVaultPasswordState copyOf(const YelmVaultPasswordState& state) {
    YelmVaultPasswordState copy;
    copy.storeVaultPassword = state.storeVaultPassword;
    copy.password.assign(state.password.view());
    return copy;
}

}  // namespace viewer
