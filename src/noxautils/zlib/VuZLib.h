#pragma once

#include <cstddef>
#include <optional>

#include "noxautils/Bytes.h"

namespace noxa {

// One-call compression in the zlib format (RFC 1950: a two-byte header,
// deflate data, an Adler-32 trailer), whatever the names say.
class VuZLib {
public:
    // The largest uncompressed size `gunzipData` accepts.
    static constexpr size_t kMaxUncompressedSize = size_t(256) << 20;

    // The compressed data; nothing (logged) for empty data or a zlib error.
    static std::optional<Bytes> gzipData(ByteView data, int compressionLevel);
    // The data inflated into at most `uncompressedSize` bytes; nothing
    // (logged) for empty data, a size above the cap, or a zlib error, a
    // buffer too small for the data among them.
    static std::optional<Bytes> gunzipData(ByteView data, size_t uncompressedSize);
};

}  // namespace noxa
