#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "noxautils/security/OpenSsl.h"
#include "noxautils/security/SecretBytes.h"

namespace noxa {

// Ephemeral elliptic-curve Diffie-Hellman on a named curve, for one
// re-keying: createKey, publicKey (to the peer), setPeerPublicKey (from the
// peer), genSharedSecret, secret. Public points travel as the library's
// base64 (trailing "=" written "-") of the SEC 1 hybrid encoding (0x06 or
// 0x07 by the parity of y, then x and y), which the agent expects; incoming
// points may be in any SEC 1 form and either padding form. A failed step
// answers false or the empty text and leaves the object unfit for the next.
//
// Thread safety: one thread or serial queue at a time.
class NoxaECDHE {
public:
    // OpenSSL's identifier of secp521r1 (P-521), the session's curve.
    static constexpr int kSecp521r1 = 716;

    // (initWithCurveID) Any named curve that libcrypto knows by its
    // identifier; logs the libcrypto version.
    explicit NoxaECDHE(int curveID);
    ~NoxaECDHE();
    NoxaECDHE(const NoxaECDHE&) = delete;
    NoxaECDHE& operator=(const NoxaECDHE&) = delete;

    // Generates the own key pair on the curve.
    bool createKey();
    // The own public point, hybrid form, as base64 text (180 characters
    // ending in "--" on P-521); the empty text without a key.
    std::string publicKey() const;
    // Takes the peer's point when it decodes to a valid point of the curve.
    bool setPeerPublicKey(std::string_view base64);
    // Derives the raw shared secret (the x coordinate of the shared point,
    // as many bytes as the field: 66 on P-521) from the own key and the
    // peer's point.
    bool genSharedSecret();

    ByteView secret() const { return secret_; }
    uint64_t secret_len() const { return secret_.size(); }

private:
    int curveID_;
    openssl::PKey pkey_;
    openssl::PKey peerkey_;
    SecretBytes secret_;
};

}  // namespace noxa
