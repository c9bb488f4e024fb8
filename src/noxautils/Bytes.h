#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace noxa {

// Byte buffers as every layer passes them: owned, and viewed.
using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// The bytes of a text as they are (UTF-8 inside the process), viewed: the
// text must outlive the view.
inline ByteView bytesOf(std::string_view text) {
    return ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The same bytes in a buffer of their own, for a text that will not outlive
// them.
inline Bytes bytesCopyOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace noxa
