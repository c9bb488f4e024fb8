/*
 * Compresses and inflates byte buffers in one zlib call each, into an output buffer sized up front
 * and then trimmed to the length zlib reports. A zlib error code is turned into text and logged,
 * and the call gives nothing.
 */
#include "noxautils/zlib/VuZLib.h"

#include <zlib.h>

#include "noxautils/log/Log.h"

namespace noxa {

namespace {

enum class Direction { Compress, Uncompress };

// The direction changes only the Z_BUF_ERROR text; every other code maps to one message.
const char* zlibErrorText(int code, Direction direction) {
    switch (code) {
    case Z_ERRNO: return "Error occured while reading file.";
    case Z_STREAM_ERROR: return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
    case Z_DATA_ERROR: return "The deflate data was invalid or incomplete.";
    case Z_MEM_ERROR: return "Memory could not be allocated for processing.";
    case Z_BUF_ERROR:
        return direction == Direction::Compress ? "Ran out of output buffer for writing compressed bytes."
                                                : "Ran out of output buffer for writing uncompressed bytes.";
    case Z_VERSION_ERROR: return "The version of zlib.h and the version of the library linked do not match.";
    default: return "Unknown error code.";
    }
}

}  // namespace

std::optional<Bytes> VuZLib::gzipData(ByteView data, int compressionLevel) {
    if (data.empty()) {
        noxa::log::info("VuZLib::gzipData: Error: Can't compress an empty or null NSData object.");
        return std::nullopt;
    }
    // Room for the worst case: stored blocks cost 5 bytes per 16 KiB plus
    // 6 bytes of header and trailer.
    uLongf length = static_cast<uLongf>(static_cast<double>(data.size()) * 1.01 + 12);
    // For 100,000 input bytes the buffer is 101,012 bytes; compress2 writes the real compressed
    // length back into `length`.
    Bytes output(length);
    const int result = compress2(output.data(), &length, data.data(), static_cast<uLong>(data.size()), compressionLevel);
    if (result != Z_OK) {
        noxa::log::info("VuZLib::gzipData: zlib error while attempting compression: \"{}\"",
                        zlibErrorText(result, Direction::Compress));
        return std::nullopt;
    }
    // Trims the spare room left by the worst-case bound.
    output.resize(length);
    // Integer division, so sizes under 1 KiB are logged as 0 KB.
    noxa::log::info("VuZLib::gzipData: Compressed file from {} KB to {} KB", data.size() / 1024, output.size() / 1024);
    return output;
}

std::optional<Bytes> VuZLib::gunzipData(ByteView data, size_t uncompressedSize) {
    if (data.empty()) {
        noxa::log::info("VuZLib::gunzipData: Error: Can't uncompress an empty or null NSData object.");
        return std::nullopt;
    }
    // The caller-given size is allocated in full before inflating, so this cap of 268,435,456
    // bytes bounds that allocation; it also keeps the size within a 32-bit uLongf.
    if (uncompressedSize > kMaxUncompressedSize) {
        noxa::log::info("VuZLib::gunzipData: Error: uncompressed size {} is above the limit of {} bytes.",
                        uncompressedSize, kMaxUncompressedSize);
        return std::nullopt;
    }
    uLongf length = static_cast<uLongf>(uncompressedSize);
    // uncompress fails with Z_BUF_ERROR when the data inflates to more than this, and sets
    // `length` lower when it inflates to less.
    Bytes output(uncompressedSize);
    const int result = uncompress(output.data(), &length, data.data(), static_cast<uLong>(data.size()));
    if (result != Z_OK) {
        noxa::log::info("VuZLib::gunzipData: zlib error while attempting decompression: \"{}\"",
                        zlibErrorText(result, Direction::Uncompress));
        return std::nullopt;
    }
    output.resize(length);
    noxa::log::info("VuZLib::gunzipData: UnCompressed file from {} KB to {} KB", data.size() / 1024,
                    output.size() / 1024);
    return output;
}

}  // namespace noxa
