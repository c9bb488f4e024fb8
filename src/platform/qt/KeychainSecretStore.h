#pragma once

#include <memory>
#include <string>

#include "platform/SecretStore.h"

namespace platform {

// Secrets in the desktop's keyring through the freedesktop secret service
// (QtKeychain), one item per name under the service. QtKeychain's own
// plain-text fallback stays off: without a secret service the jobs fail
// (logged) rather than write secrets anywhere else.
//
// Threads: call from the main thread; the jobs finish on Qt's event loop,
// where the completions run.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(std::string service);

    void read(const std::string& item, ReadCompletion completion) override;
    void write(const std::string& item, const std::string& value, WriteCompletion completion) override;
    void remove(const std::string& item, WriteCompletion completion) override;

private:
    const std::string service_;
};

// Whether a secret service answers on the session bus: the name
// "org.freedesktop.secrets" is owned now or can be started on demand. False
// without a session bus.
bool secretServiceAvailable();

// The secret store of `service`, as FARLINK_SECRET_STORE chooses:
//   "keychain"       the desktop's keyring;
//   "file"           the 0600 file of `FileSecretStore::defaultFile`;
//   "auto" or unset  the keyring when a secret service answers on the
//                    session bus, the file otherwise.
// Choosing the file logs one warning per process that names it.
std::shared_ptr<SecretStore> openSecretStore(const std::string& service);

}  // namespace platform
