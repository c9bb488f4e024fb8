/*
 * Converts between clipboard format numbers and local type names, and builds and checks records
 * with a 16-byte header and picture payloads with a 20-byte header. A record is written with the
 * CRC of its payload and read back with its declared length checked against the received bytes
 * before the CRC is computed. Pictures are rebuilt between top-down RGBA rows and bottom-up BGRA
 * rows, swapping the first and third byte of every pixel each way.
 */
#include "viewer/clipboard/ClipboardRecord.h"

#include <cstring>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"

namespace viewer {

namespace log = noxa::log;

namespace {

struct TypeName {
    uint32_t format;
    std::string_view name;
};

// Both conversions walk this one table, so a format and its name stay paired; format 6 has no
// entry.
constexpr TypeName kTypeNames[] = {
    {uint32_t(ClipboardType::Text), ClipboardTypeNames::kText},
    {uint32_t(ClipboardType::Utf16Text), ClipboardTypeNames::kUtf16Text},
    {uint32_t(ClipboardType::Rtf), ClipboardTypeNames::kRtf},
    {uint32_t(ClipboardType::Html), ClipboardTypeNames::kHtml},
    {uint32_t(ClipboardType::Image), ClipboardTypeNames::kPng},
    {uint32_t(ClipboardType::Files), ClipboardTypeNames::kFileUrl},
};

void storeLE32At(noxa::Bytes& bytes, size_t offset, uint32_t value) { noxa::storeLE32(bytes.data() + offset, value); }

}  // namespace

// An empty name and an unknown name both give 7; only the empty one is logged.
uint32_t convertClipFormat(std::string_view type) {
    if (type.empty()) {
        log::error("ClipboardManager::convertClipFormat - Invalid format...");
        return uint32_t(ClipboardType::Files);
    }
    for (const auto& entry : kTypeNames) {
        if (entry.name == type) return entry.format;
    }
    return uint32_t(ClipboardType::Files);
}

std::string convertToClipFormat(uint32_t format) {
    for (const auto& entry : kTypeNames) {
        if (entry.format == format) return std::string(entry.name);
    }
    return "-1";
}

noxa::Bytes encodeClipboardRecord(uint32_t format, noxa::ByteView payload, bool clear) {
    // The fields go at offsets 0, 4, 8 and 12, little-endian, as the header layout lists them.
    noxa::Bytes record(ClipboardHeader::kSize + payload.size());
    storeLE32At(record, 0, format);
    storeLE32At(record, 4, uint32_t(payload.size()));
    storeLE32At(record, 8, noxa::VuCRC32::CRC32(payload));
    storeLE32At(record, 12, clear ? ClipboardHeader::kClear : ClipboardHeader::kAdd);
    // The copy is skipped for an empty payload, whose data pointer may be null.
    if (!payload.empty()) std::memcpy(record.data() + ClipboardHeader::kSize, payload.data(), payload.size());
    return record;
}

DecodedClipboardRecord decodeClipboardRecord(noxa::ByteView record) {
    DecodedClipboardRecord result;
    // kSize - 1 is 15, so 15 bytes or fewer are TooShort; a 16-byte record declaring length 0
    // passes on to the checks.
    if (record.size() <= ClipboardHeader::kSize - 1) {
        result.error = ClipboardRecordError::TooShort;
        return result;
    }
    const uint8_t* p = record.data();
    result.header.format = noxa::loadLE32(p);
    result.header.length = noxa::loadLE32(p + 4);
    result.header.crc = noxa::loadLE32(p + 8);
    result.header.clearFlag = noxa::loadLE32(p + 12);
    const size_t available = record.size() - ClipboardHeader::kSize;
    // Checking the length against what arrived keeps the subspan and the CRC within the received
    // bytes. Example: 20 bytes received, length 10: 4 are available, so LengthTooLarge.
    if (result.header.length > available) {
        result.error = ClipboardRecordError::LengthTooLarge;
        return result;
    }
    const noxa::ByteView payload = record.subspan(ClipboardHeader::kSize, result.header.length);
    if (noxa::VuCRC32::CRC32(payload) != result.header.crc) {
        result.error = ClipboardRecordError::CrcMismatch;
        return result;
    }
    // The payload is set only once every check has passed.
    result.payload = payload;
    return result;
}

namespace ClipboardImageRecord {

std::optional<noxa::Bytes> encode(const ClipboardImage& image) {
    // The product is taken in 64 bits so it cannot wrap. Example: 100 x 50 gives 20000, which must
    // equal rgba's size and fit the 32-bit length field.
    const uint64_t pixelBytes = uint64_t(image.width) * image.height * 4;
    if (pixelBytes != image.rgba.size() || pixelBytes > UINT32_MAX) return std::nullopt;
    noxa::Bytes payload(kHeaderSize + pixelBytes);
    storeLE32At(payload, 0, uint32_t(pixelBytes));
    storeLE32At(payload, 4, image.width);
    storeLE32At(payload, 8, image.height);
    storeLE32At(payload, 12, kPlanes);
    storeLE32At(payload, 16, kBitsPerPixel);
    // Rows reversed, red and blue exchanged, alpha kept.
    const size_t rowBytes = size_t(image.width) * 4;
    for (uint32_t row = 0; row < image.height; ++row) {
        // Output row r comes from source row height - 1 - r. Example: height 3 puts source row 2
        // first.
        const uint8_t* from = image.rgba.data() + size_t(image.height - 1 - row) * rowBytes;
        uint8_t* to = payload.data() + kHeaderSize + size_t(row) * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }
    return payload;
}

Decoded decode(noxa::ByteView payload) {
    Decoded result;
    if (payload.size() < 4) {
        result.error = Error::TooShort;
        return result;
    }
    const uint32_t pixelBytes = noxa::loadLE32(payload.data());
    // Zero is checked before the header size, so a 4-byte payload declaring 0 is Empty, not
    // TooShort.
    if (pixelBytes == 0) {
        result.error = Error::Empty;
        return result;
    }
    if (payload.size() < kHeaderSize) {
        result.error = Error::TooShort;
        return result;
    }
    const uint32_t width = noxa::loadLE32(payload.data() + 4);
    const uint32_t height = noxa::loadLE32(payload.data() + 8);
    // The caps are checked before the product or any allocation. Example: a declared pixel length
    // of 2^30 for 16384 x 16384 exceeds the 256 MiB cap and is TooLarge.
    if (width > kMaxSide || height > kMaxSide || pixelBytes > kMaxPixelBytes) {
        result.error = Error::TooLarge;
        return result;
    }
    if (uint64_t(width) * height * 4 != pixelBytes) {
        result.error = Error::BadSize;
        return result;
    }
    // The subtraction cannot wrap since the payload holds at least kHeaderSize bytes; bytes after
    // the pixels are ignored.
    if (pixelBytes > payload.size() - kHeaderSize) {
        result.error = Error::TooShort;
        return result;
    }
    result.image.width = width;
    result.image.height = height;
    result.image.rgba.resize(pixelBytes);
    // Rows reversed, blue and red exchanged, alpha set to opaque.
    const size_t rowBytes = size_t(width) * 4;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* from = payload.data() + kHeaderSize + size_t(height - 1 - row) * rowBytes;
        uint8_t* to = result.image.rgba.data() + size_t(row) * rowBytes;
        for (size_t x = 0; x < rowBytes; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = 255;
        }
    }
    return result;
}

}  // namespace ClipboardImageRecord

}  // namespace viewer
