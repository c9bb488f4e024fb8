#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "noxautils/security/SecretBytes.h"

namespace viewer {

// Where a user name and password to inject came from. Vault texts arrive in
// the products' base64 form (each trailing "=" written as "-"); the
// password manager's are plain texts.
enum class CredentialRoad {
    Vault,
    PasswordManager,
};

// What became of an injection.
enum class InjectionStatus {
    // Command 20 was queued on the session.
    Sent,
    // The open administrator-rights form was filled; nothing was sent.
    FormFilled,
    // The agent gave no injection key (or an empty one); nothing was sent.
    NoKey,
    // Windows-1252 cannot hold the user name or the password; nothing was
    // sent.
    NotEncodable,
    // The command could not be sealed; nothing was sent.
    CouldNotSeal,
};

// True when the credentials reached the remote computer or the form.
inline bool injectionDelivered(InjectionStatus status) {
    return status == InjectionStatus::Sent || status == InjectionStatus::FormFilled;
}

// Injects a chosen user name and password into the remote login: into the
// administrator-rights form while it is open, otherwise as system command 20
// sealed under the key the agent gave for this session.
//
// The command's data is the base64 text (products' form) of a protected
// string (cipher 1, answer mode 1) of the inner text
//   <username>U'</username><passwd>P'</passwd><targetsession>-1</targetsession>
// where U' and P' are the products' base64 of the Windows-1252 bytes of the
// user name and the password as given.
//
// Secrets: neither text, nor the inner text, nor the sealed command is ever
// logged; every copy made here is wiped before it is let go of. Only a key
// of at least one byte seals: there is no fallback key and no unsealed form.
//
// Threads: stateless; callers run it on the main thread.
class CredentialInjection {
public:
    static constexpr uint32_t kCommand = 20;
    static constexpr int kAnswerMode = 1;

    // Where an injection can go. `fillForm` is empty when no
    // administrator-rights form is open; `send` queues a system command
    // with the force-close flag off.
    struct Targets {
        std::function<void(const std::string& username, const std::string& password)> fillForm;
        std::function<void(uint32_t command, const std::string& data)> send;
    };

    // The inner text; nothing when Windows-1252 cannot hold either text.
    static std::optional<noxa::SecretBytes> innerText(std::string_view username, std::string_view password);
    // The command's data: the inner text sealed under the key; nothing when
    // the key is empty or sealing fails.
    static std::optional<noxa::SecretBytes> seal(noxa::ByteView inner, noxa::ByteView key);

    static InjectionStatus unlock(CredentialRoad road, std::string_view username, std::string_view password,
                                  std::optional<noxa::ByteView> key, const Targets& targets);
};

}  // namespace viewer
