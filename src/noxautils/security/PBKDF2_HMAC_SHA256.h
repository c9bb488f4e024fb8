#pragma once

#include <cstdint>
#include <span>

#include "noxautils/Bytes.h"

namespace noxa {

// PBKDF2 with HMAC-SHA256 (RFC 8018): fills all of `key` from the password,
// the salt and the iteration count. Answers 0, or -1 without writing
// anything when refused: no iterations, an empty salt, an empty output, or
// a failure of the digest. (A free function: a class of this name could not
// have an operation of the same name.)
//
// Thread safety: stateless.
int PBKDF2_HMAC_SHA256(ByteView password, ByteView salt, uint32_t rounds, std::span<uint8_t> key);

}  // namespace noxa
