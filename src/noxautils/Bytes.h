#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace noxa {

// Byte buffers as every layer passes them: owned, and viewed.
using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

}  // namespace noxa
