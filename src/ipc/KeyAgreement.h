#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "noxautils/Bytes.h"
#include "noxautils/security/SecretBytes.h"

namespace noxa {
class NoxaECDHE;
}

namespace ipc {

// The keys of one secure link: an elliptic-curve key pair on secp384r1 made
// anew for every hello, the peer's public point, their shared secret, and
// four 32-byte keys derived from the secret with PBKDF2-HMAC-SHA256 (1,024
// rounds), one per salt. Every secret is wiped when it is replaced and when
// the block goes.
//
// Threads: the link's read/write thread during the hello, or `CIpc::Init`
// while no thread runs.
class KeyAgreement {
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kSaltSize = 64;
    static constexpr uint32_t kRounds = 1024;

    // Salt and key slots.
    enum Slot { kLocalKey = 0, kLocalAuth = 1, kRemoteKey = 2, kRemoteAuth = 3 };

    KeyAgreement();
    ~KeyAgreement();
    KeyAgreement(const KeyAgreement&) = delete;
    KeyAgreement& operator=(const KeyAgreement&) = delete;

    bool GenerateKey();
    // The own public point in hybrid form as hello base64 (132 characters);
    // the empty text on failure.
    std::string GetPublicKey() const;
    // The peer's point, any SEC 1 form.
    bool SetPeerPublicKey(noxa::ByteView point);
    bool GenSharedSecret();
    // Salts in slot order.
    void SetSalts(noxa::Bytes localKey, noxa::Bytes localAuth, noxa::Bytes remoteKey, noxa::Bytes remoteAuth);
    bool GenerateKeysAndAuths();

    noxa::ByteView Key(Slot slot) const { return keys_[slot]; }
    void SetKey(Slot slot, noxa::ByteView key);
    // Drops the key pair, the peer key, the secret and the salts, and zeroes
    // the four keys.
    void Reset();

private:
    std::unique_ptr<noxa::NoxaECDHE> ecdhe_;
    std::array<noxa::SecretBytes, 4> salts_;
    std::array<noxa::SecretBytes, 4> keys_;
};

}  // namespace ipc
