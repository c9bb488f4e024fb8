#include "noxautils/security/SecretBytes.h"

#include <algorithm>
#include <utility>

#include <openssl/crypto.h>

namespace noxa {

SecretBytes::SecretBytes(size_t size) : bytes_(size, 0) {}

SecretBytes::SecretBytes(Bytes bytes) noexcept : bytes_(std::move(bytes)) {}

SecretBytes::SecretBytes(ByteView bytes) : bytes_(bytes.begin(), bytes.end()) {}

// A moved-from vector is empty by the move constructor's guarantee; the
// buffer changes owner without being copied.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::exchange(other.bytes_, Bytes())) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        clear();
        bytes_ = std::exchange(other.bytes_, Bytes());
    }
    return *this;
}

SecretBytes::~SecretBytes() { clear(); }

void SecretBytes::clear() noexcept {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

void SecretBytes::assign(ByteView bytes) {
    clear();
    bytes_.assign(bytes.begin(), bytes.end());
}

void SecretBytes::resize(size_t size) {
    if (size <= bytes_.capacity()) {
        if (size < bytes_.size()) OPENSSL_cleanse(bytes_.data() + size, bytes_.size() - size);
        bytes_.resize(size, 0);
        return;
    }
    // Growing past the capacity would let the vector free the old buffer
    // unwiped: move to a new one by hand.
    Bytes larger;
    larger.reserve(size);
    larger.assign(bytes_.begin(), bytes_.end());
    larger.resize(size, 0);
    clear();
    bytes_ = std::move(larger);
}

}  // namespace noxa
