#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "noxautils/Bytes.h"
#include "platform/SecretStore.h"

namespace viewer {

// Who the stored sign-in belongs to on this computer: the operating-system
// account's short and full name and the computer's name.
struct LockwellIdentity {
    std::string shortName;
    std::string fullName;
    std::string computerName;
    // The effective user's name, its GECOS full name up to the first comma,
    // and the host name.
    static LockwellIdentity current();
};

// The two pass keys of one group of entries: the inner (secure-string)
// layer's and the outer (counter-mode) layer's.
struct LockwellPassKeys {
    std::string secureString;
    std::string crypto;
    // Group 1 to 5, from the configuration.
    static LockwellPassKeys group(int group);
};

// The technician's stored sign-in to the password-manager service: account
// e-mail, data centre, passphrase and tokens, one record per technician.
// Every secret entry is enciphered in two layers under the group's pass keys
// and keys derived from this computer's identity and the technician, so a
// record reads only on the same computer, account and technician.
//
// The pass keys are known to every installation: the layers are
// obfuscation, not protection. The record lives in the platform's secret
// store as the JSON text of its entries, under the record key.
//
// An object serves one load, save or delete; the operations answer on the
// main queue.
//
// Threads: main thread.
class LockwellSafeSettings {
public:
    static constexpr uint32_t kMinimumIterations = 3524;
    static constexpr uint32_t kMaximumIterations = 5000;
    static constexpr size_t kRandomTextLength = 16;

    LockwellSafeSettings(std::string techUsername, std::shared_ptr<platform::SecretStore> store,
                         LockwellIdentity identity = LockwellIdentity::current());

    // Reads the technician's record into a copy of this object, handed to
    // `done` with the load's answer (Algorithms of the record: an SSO record
    // loads whatever its entries read as; any other needs every key entry).
    void loadLockWellSettings(std::function<void(bool loaded, LockwellSafeSettings settings)> done) const;
    // Replaces the technician's record with this object's fields.
    void saveLockWellSettings(std::function<void(bool saved)> done = {}) const;
    void deleteLockWellSettings(std::function<void(bool removed)> done = {}) const;

    // The record as stored, and reading one.
    nlohmann::json makeRecord() const;
    bool readRecord(const nlohmann::json& record);

    // "LockWell_" + SHA-256 hex of the technician, or "LockWell" for none.
    std::string getLockwellUserDefsKeyName() const;
    // short name ":" full name ":" computer name [":" technician].
    std::string identityText() const;

    // The fixed random parts of one enciphering, for known-answer tests.
    struct Randoms {
        std::string r1, r2, r3, r4;
        uint32_t n1 = 0;
        uint32_t n2 = 0;
        static Randoms draw();
    };
    static std::optional<std::string> encrypt(const LockwellPassKeys& keys, const std::string& identity,
                                              const std::string& value, const Randoms& randoms);
    static std::optional<std::string> decrypt(const LockwellPassKeys& keys, const std::string& identity,
                                              const std::string& enciphered);
    // PBKDF2-HMAC-SHA256 over the pass key with the salt random1 + identity
    // + random2.
    static bool generateAndDeriveKey(noxa::ByteView random1, noxa::ByteView random2, noxa::ByteView identity,
                                     noxa::ByteView passKey, uint32_t iterations, std::span<uint8_t> key);
    // A salt part: the text's UTF-8 bytes, as many as the text has UTF-16
    // units (stored records were made so; non-ASCII texts are cut short).
    static noxa::Bytes saltPart(std::string_view text);

    bool isSSO = false;
    std::optional<std::string> email;
    std::optional<std::string> datacenter = std::string("us");
    std::string apiKey;
    std::string apiPassPhrase;
    std::string apiPhrase;
    std::string apiSecret;
    std::string apiToken;
    std::optional<std::string> refreshToken;
    std::optional<std::string> accessToken;
    const std::string& techUsername() const { return techUsername_; }

private:
    std::string readSetting(const nlohmann::json& record, const char* name, int group) const;
    void writeSetting(nlohmann::json& record, const char* name, const std::string& value, int group) const;

    std::string techUsername_;
    std::shared_ptr<platform::SecretStore> store_;
    LockwellIdentity identity_;
};

}  // namespace viewer
