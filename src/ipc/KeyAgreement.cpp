/*
 * Keeps one side's key agreement: an ECDH key pair on P-384 (secp384r1), the peer's public key,
 * four salts and the four keys derived from the shared secret with PBKDF2-HMAC-SHA256. Calls run
 * in this order: `GenerateKey`, `SetPeerPublicKey`, `GenSharedSecret`, and `SetSalts` at any point
 * before `GenerateKeysAndAuths`. `Reset` drops the key pair and empties the salts, returning the
 * keys to zeroed `kKeySize` buffers.
 */
#include "ipc/KeyAgreement.h"

#include <openssl/obj_mac.h>

#include "ipc/CLogger.h"
#include "noxautils/security/NoxaECDHE.h"
#include "noxautils/security/PBKDF2_HMAC_SHA256.h"
#include "noxautils/strings/Base64.h"

namespace ipc {

KeyAgreement::KeyAgreement() {
    // Keys are sized up front, because PBKDF2 writes into a span of exactly this length.
    for (auto& key : keys_) key.resize(kKeySize);
}

KeyAgreement::~KeyAgreement() = default;

void KeyAgreement::Reset() {
    ecdhe_.reset();
    for (auto& salt : salts_) salt.clear();
    for (auto& key : keys_) {
        // Clearing and resizing leaves each key as `kKeySize` zero bytes rather than empty.
        key.clear();
        key.resize(kKeySize);
    }
}

bool KeyAgreement::GenerateKey() {
    // Each call replaces any earlier key pair.
    ecdhe_ = std::make_unique<noxa::NoxaECDHE>(NID_secp384r1);
    if (!ecdhe_->createKey()) {
        IPC_LOG(kError, "Error generating key.");
        return false;
    }
    return true;
}

std::string KeyAgreement::GetPublicKey() const {
    // With no key pair the text is empty, and the error is logged.
    std::string text = ecdhe_ ? ecdhe_->publicKey() : std::string();
    if (text.empty()) IPC_LOG(kError, "Error getting public key.");
    return text;
}

bool KeyAgreement::SetPeerPublicKey(noxa::ByteView point) {
    // The foundation takes points as base64 text; the dash form is the one
    // it reads.
    if (!ecdhe_ || point.empty() || !ecdhe_->setPeerPublicKey(noxa::base64Encode(point, noxa::Base64Padding::Dash))) {
        IPC_LOG(kError, "Error creating peer key.");
        return false;
    }
    return true;
}

bool KeyAgreement::GenSharedSecret() {
    if (!ecdhe_ || !ecdhe_->genSharedSecret()) {
        IPC_LOG(kError, "Error deriving a shared secret.");
        return false;
    }
    return true;
}

void KeyAgreement::SetSalts(noxa::Bytes localKey, noxa::Bytes localAuth, noxa::Bytes remoteKey,
                            noxa::Bytes remoteAuth) {
    salts_[kLocalKey] = noxa::SecretBytes(std::move(localKey));
    salts_[kLocalAuth] = noxa::SecretBytes(std::move(localAuth));
    salts_[kRemoteKey] = noxa::SecretBytes(std::move(remoteKey));
    salts_[kRemoteAuth] = noxa::SecretBytes(std::move(remoteAuth));
}

bool KeyAgreement::GenerateKeysAndAuths() {
    static const char* const kMessages[4] = {"Error generating local key.", "Error generating local auth.",
                                             "Error generating remote key.", "Error generating remote auth."};
    for (size_t slot = 0; slot < 4; ++slot) {
        if (!ecdhe_ || ecdhe_->secret().empty() ||
            noxa::PBKDF2_HMAC_SHA256(ecdhe_->secret(), salts_[slot], kRounds, keys_[slot].span()) != 0) {
            IPC_LOG(kError, "%s", kMessages[slot]);
            return false;
        }
    }
    return true;
}

// Replaces the key in the slot with a copy of `key`, whatever its length.
void KeyAgreement::SetKey(Slot slot, noxa::ByteView key) { keys_[slot].assign(key); }

}  // namespace ipc
