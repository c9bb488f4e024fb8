/*
 * Delivers a chosen user name and password. unlock fills an open form with decoded texts, or
 * builds the inner text from each text's encoded field, seals it through VuSecureString under the
 * agent's key, and hands the sealed base64 to send. The std::string copies of secret text made
 * here go through wipeInjectionText before they are dropped.
 */
#include "viewer/vault/CredentialInjection.h"

#include <cstring>

#include "noxautils/log/Log.h"
#include "noxautils/security/VuSecureString.h"
#include "noxautils/strings/Base64.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer {

namespace {

// Writes through a volatile pointer so the zeroing stores are not removed as dead before clear()
// empties the text.
void wipeInjectionText(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

// The products' base64 of the text's Windows-1252 bytes; nothing when the
// code page cannot hold the text.
std::optional<noxa::SecretBytes> encodedField(std::string_view text) {
    auto bytes = noxa::encodeText(text, noxa::TextEncoding::WindowsCP1252);
    if (!bytes) return std::nullopt;
    // The raw code-page bytes move into a SecretBytes holder so only the holder keeps them.
    const noxa::SecretBytes held(std::move(*bytes));
    // Dash padding writes each trailing "=" as "-": the two bytes "ab" give "YWI=", sent as
    // "YWI-".
    std::string encoded = noxa::base64Encode(held.view(), noxa::Base64Padding::Dash);
    // The encoded text is copied into SecretBytes first, so the std::string can be wiped before
    // returning.
    noxa::SecretBytes result(noxa::bytesOf(encoded));
    wipeInjectionText(encoded);
    return result;
}

// A form field's text: the vault's texts decoded once from base64 and read
// as Windows-1252 (a text that is not base64 gives the empty field); the
// password manager's as they are.
std::string formText(CredentialRoad road, std::string_view text) {
    if (road == CredentialRoad::PasswordManager) return std::string(text);
    // A text that does not decode as base64 becomes the empty field rather than an error.
    return noxa::base64DecodedStringUsingEncoding(text, noxa::TextEncoding::WindowsCP1252).value_or(std::string());
}

}  // namespace

std::optional<noxa::SecretBytes> CredentialInjection::innerText(std::string_view username,
                                                                std::string_view password) {
    const auto user = encodedField(username);
    const auto pass = encodedField(password);
    // Either text failing to encode stops the whole inner text, so a partial credential is never
    // built.
    if (!user || !pass) return std::nullopt;
    static constexpr std::string_view kParts[] = {"<username>", "</username><passwd>",
                                                  "</passwd><targetsession>-1</targetsession>"};
    // The buffer is sized exactly: the three fixed parts are 10, 19 and 42 bytes, so "YWI-" for
    // both texts gives 71 + 4 + 4 = 79 bytes, and put fills it with no slack.
    noxa::SecretBytes inner(kParts[0].size() + user->size() + kParts[1].size() + pass->size() + kParts[2].size());
    uint8_t* at = inner.data();
    const auto put = [&at](noxa::ByteView bytes) {
        // memcpy is skipped for an empty view, whose data pointer may be null even with size 0.
        if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    put(noxa::bytesOf(kParts[0]));
    put(user->view());
    put(noxa::bytesOf(kParts[1]));
    put(pass->view());
    put(noxa::bytesOf(kParts[2]));
    return inner;
}

std::optional<noxa::SecretBytes> CredentialInjection::seal(noxa::ByteView inner, noxa::ByteView key) {
    // An empty key answers nothing; there is no fallback key.
    if (key.empty()) return std::nullopt;
    noxa::VuSecureString secure(key, noxa::VuSecureString::kCipherAES);
    const std::string_view text(reinterpret_cast<const char*>(inner.data()), inner.size());
    // A failed save answers nothing, and so does an empty sealed text below.
    if (!secure.SaveToString(text, kAnswerMode)) return std::nullopt;
    std::string sealed = secure.GetSecureTextBase64();
    if (sealed.empty()) return std::nullopt;
    noxa::SecretBytes result(noxa::bytesOf(sealed));
    wipeInjectionText(sealed);
    return result;
}

InjectionStatus CredentialInjection::unlock(CredentialRoad road, std::string_view username,
                                            std::string_view password, std::optional<noxa::ByteView> key,
                                            const Targets& targets) {
    // An open form takes priority over sending, even when a key is present; the form path needs no
    // key.
    if (targets.fillForm) {
        std::string user = formText(road, username);
        std::string pass = formText(road, password);
        targets.fillForm(user, pass);
        wipeInjectionText(user);
        wipeInjectionText(pass);
        return InjectionStatus::FormFilled;
    }
    // A missing key and an empty key are both treated as no key.
    if (!key || key->empty()) {
        noxa::log::info("Missing secret key.");
        return InjectionStatus::NoKey;
    }
    const auto inner = innerText(username, password);
    if (!inner) {
        // Sending them cut short would log in with other credentials.
        noxa::log::info("CredentialInjection::unlock - The credentials hold characters that Windows-1252 cannot "
                        "represent; nothing sent");
        return InjectionStatus::NotEncodable;
    }
    const auto sealed = seal(inner->view(), *key);
    if (!sealed) {
        noxa::log::info("Failed to generate data...");
        return InjectionStatus::CouldNotSeal;
    }
    // With no send target the status is CouldNotSeal, even though sealing succeeded.
    if (!targets.send) return InjectionStatus::CouldNotSeal;
    // The sealed bytes are copied into a string for send and wiped once send returns.
    std::string data(reinterpret_cast<const char*>(sealed->data()), sealed->size());
    targets.send(kCommand, data);
    wipeInjectionText(data);
    return InjectionStatus::Sent;
}

}  // namespace viewer
