#pragma once

#include <openssl/crypto.h>

#include <optional>
#include <string>

#include "noxautils/Bytes.h"

namespace viewer {

// Overwrite a secret before emptying it, so that no copy of it stays in
// freed memory.
inline void wipe(noxa::Bytes& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

inline void wipe(std::string& text) {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

inline void wipe(std::optional<std::string>& text) {
    if (text) wipe(*text);
    text.reset();
}

}  // namespace viewer
