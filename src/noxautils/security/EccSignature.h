#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <openssl/evp.h>

#include "noxautils/Bytes.h"
#include "noxautils/security/OpenSsl.h"

namespace noxa {

// ECDSA signatures over keys read from PEM text; a signature is the DER
// value that libcrypto's digest-sign produces. Holds at most one key of
// each kind; a load replaces the key, and a failed load leaves none.
//
// Thread safety: one thread or serial queue at a time.
class EccSignature {
public:
    // The longest PEM text read: far above any EC key's few hundred bytes.
    static constexpr size_t kMaxPEMSize = 16 * 1024;

    // A public key from PEM bytes; it becomes the verifying key.
    bool loadPubKeyFromPEMData(ByteView pem);
    // A private key from the base64 (either padding form) of PEM text; it
    // becomes the signing key. Passphrase-protected keys are refused.
    bool loadPrivKeyFromPEMBase64(std::string_view base64);

    // The signature of the message with the digest; nothing without a
    // signing key or when libcrypto fails.
    std::optional<Bytes> sign(ByteView message, const EVP_MD* digest);
    // True only when the signature verifies with the verifying key.
    bool verify(ByteView message, ByteView signature, const EVP_MD* digest);

private:
    openssl::PKey evpSignKey;
    openssl::PKey evpVerifyKey;
};

class EccSignatureGenerator {
public:
    // Lower-case hex of the SHA-256 ECDSA signature of the content's UTF-8
    // bytes under the private key (base64 of PEM text); the empty text on
    // failure.
    static std::string generateHexSignatureWithBase64PrivateKey(std::string_view base64PrivateKey,
                                                                std::string_view content);
};

class EccSignatureValidator {
public:
    // True when the hex signature verifies the content's UTF-8 bytes with
    // SHA-256 under the PEM public key. A hex text of odd length is refused
    // before any key is read.
    static bool validateHexSignatureWithKeyData(ByteView publicKeyPEM, std::string_view content,
                                                std::string_view hexSignature);
};

}  // namespace noxa
