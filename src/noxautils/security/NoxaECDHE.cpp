#include "noxautils/security/NoxaECDHE.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include "noxautils/log/Log.h"
#include "noxautils/strings/Base64.h"

namespace noxa {

static_assert(NoxaECDHE::kSecp521r1 == NID_secp521r1);

namespace {

// The longest encoded point of any named curve: a prefix byte and two
// coordinates of the 72-byte field of sect571. Longer peer texts are not
// decoded at all.
constexpr size_t kMaxPointSize = 1 + 2 * 72;
constexpr size_t kMaxPointTextSize = (kMaxPointSize + 2) / 3 * 4;

constexpr uint8_t kUncompressed = 0x04;
constexpr uint8_t kHybrid = 0x06;

// Ends a failed step: the reasons stay out of the thread's error queue, so
// that they are not taken for a later failure's.
bool fail() {
    ERR_clear_error();
    return false;
}

}  // namespace

NoxaECDHE::NoxaECDHE(int curveID) : curveID_(curveID) {
    log::info("NoxaECDHE::initWithCurveID - {}", OpenSSL_version(OPENSSL_VERSION));
}

NoxaECDHE::~NoxaECDHE() = default;

bool NoxaECDHE::createKey() {
    pkey_.reset();
    openssl::PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), curveID_) != 1 ||
        EVP_PKEY_generate(context.get(), &key) != 1) {
        return fail();
    }
    pkey_.reset(key);
    return true;
}

std::string NoxaECDHE::publicKey() const {
    size_t length = 0;
    if (!pkey_ || EVP_PKEY_get_octet_string_param(pkey_.get(), OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &length) != 1) {
        fail();
        return {};
    }
    Bytes point(length);
    if (EVP_PKEY_get_octet_string_param(pkey_.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(),
                                        &length) != 1 ||
        length != point.size() || length < 3 || length % 2 == 0 || point[0] != kUncompressed) {
        fail();
        return {};
    }
    // The hybrid form is the uncompressed one with the parity of y (its
    // last byte) in the prefix.
    point[0] = kHybrid | (point.back() & 1);
    return base64Encode(point, Base64Padding::Dash);
}

bool NoxaECDHE::setPeerPublicKey(std::string_view base64) {
    peerkey_.reset();
    if (base64.size() > kMaxPointTextSize) return false;
    auto point = base64Decode(base64, Base64Padding::Dash);
    const char* curveName = OBJ_nid2sn(curveID_);
    if (!point || point->empty() || curveName == nullptr) return fail();

    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curveName), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point->data(), point->size()),
        OSSL_PARAM_construct_end(),
    };
    openssl::PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* peer = nullptr;
    if (!context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &peer, EVP_PKEY_PUBLIC_KEY, params) != 1) {
        return fail();
    }
    openssl::PKey key(peer);
    // Decoding checks the point against the curve's equation; the full
    // check adds the order and the point at infinity.
    openssl::PKeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!check || EVP_PKEY_public_check(check.get()) != 1) return fail();
    peerkey_ = std::move(key);
    return true;
}

bool NoxaECDHE::genSharedSecret() {
    secret_.clear();
    if (!pkey_ || !peerkey_) return false;
    openssl::PKeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey_.get(), nullptr));
    size_t length = 0;
    if (!context || EVP_PKEY_derive_init(context.get()) != 1 ||
        EVP_PKEY_derive_set_peer(context.get(), peerkey_.get()) != 1 ||
        EVP_PKEY_derive(context.get(), nullptr, &length) != 1) {
        return fail();
    }
    secret_.resize(length);
    if (EVP_PKEY_derive(context.get(), secret_.data(), &length) != 1) {
        secret_.clear();
        return fail();
    }
    secret_.resize(length);
    return true;
}

}  // namespace noxa
