/*
 * Builds and parses the packet-336 file copy messages. `message` lays down the 12-byte header with
 * the kind and the body length, and the encoders fill the body behind it. The decoders go through
 * `bodyOf`, so no fixed field is read before the message is known to hold it. Bytes not written,
 * such as the reserved header word and the padding after each length field, stay zero because the
 * buffer starts zero-filled. Decoded strings are copies, while a decoded data chunk still views
 * the message.
 */
#include "viewer/clipboardfiles/ClipboardModuleMessage.h"

#include "noxautils/ByteOrder.h"

namespace viewer::ClipboardModule {

namespace {

// Writes the low word at `p` and the high word at `p + 4`; `loadLE64` reassembles them in the same
// order.
void storeLE64(uint8_t* p, uint64_t value) {
    noxa::storeLE32(p, uint32_t(value));
    noxa::storeLE32(p + 4, uint32_t(value >> 32));
}
uint64_t loadLE64(const uint8_t* p) { return uint64_t(noxa::loadLE32(p)) | uint64_t(noxa::loadLE32(p + 4)) << 32; }

// The body length field counts only the bytes after the 12-byte header: an open with a 5-byte path
// has body length 8 + 5 = 13 and is 25 bytes long in all.
noxa::Bytes message(uint32_t kind, size_t bodyLength) {
    noxa::Bytes out(kHeaderSize + bodyLength, 0);
    noxa::storeLE32(out.data(), kind);
    noxa::storeLE32(out.data() + 4, uint32_t(bodyLength));
    return out;
}

// The body of a message of `kind` whose fixed header of `fixed` bytes is
// there, or nothing.
std::optional<noxa::ByteView> bodyOf(noxa::ByteView message, uint32_t kind, size_t fixed) {
    // Checking the fixed part here lets each decoder read its fixed fields without further checks;
    // the variable part is left to the caller to check.
    if (message.size() < kHeaderSize + fixed || noxa::loadLE32(message.data()) != kind) return std::nullopt;
    return message.subspan(kHeaderSize);
}

std::string textOf(noxa::ByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

noxa::Bytes encodeOpen(bool reply, std::string_view text) {
    noxa::Bytes out = message(kFileOpen, kOpenHeaderSize + text.size());
    uint8_t* body = out.data() + kHeaderSize;
    body[0] = reply ? 1 : 0;
    body[1] = 1;
    noxa::storeLE32(body + 4, uint32_t(text.size()));
    std::copy(text.begin(), text.end(), body + kOpenHeaderSize);
    return out;
}

noxa::Bytes encodeRead(const Read& read) {
    noxa::Bytes out = message(kFileRead, kReadHeaderSize + read.transferId.size());
    uint8_t* body = out.data() + kHeaderSize;
    noxa::storeLE32(body, read.requestId);
    noxa::storeLE32(body + 4, read.bytesToRead);
    storeLE64(body + 8, read.offset);
    noxa::storeLE32(body + 16, uint32_t(read.transferId.size()));
    std::copy(read.transferId.begin(), read.transferId.end(), body + kReadHeaderSize);
    return out;
}

noxa::Bytes encodeData(uint32_t requestId, uint64_t offset, noxa::ByteView data) {
    noxa::Bytes out = message(kFileData, kReadHeaderSize + data.size());
    uint8_t* body = out.data() + kHeaderSize;
    noxa::storeLE32(body, requestId);
    // The byte count and the data length are written equal, which `decodeData` requires of every
    // reply.
    noxa::storeLE32(body + 4, uint32_t(data.size()));
    storeLE64(body + 8, offset);
    noxa::storeLE32(body + 16, uint32_t(data.size()));
    std::copy(data.begin(), data.end(), body + kReadHeaderSize);
    return out;
}

std::optional<uint32_t> kindOf(noxa::ByteView message) {
    if (message.size() < kHeaderSize) return std::nullopt;
    return noxa::loadLE32(message.data());
}

std::optional<bool> isOpenReply(noxa::ByteView message) {
    if (message.size() < kHeaderSize + 1 || noxa::loadLE32(message.data()) != kFileOpen) return std::nullopt;
    // Needs only the first body byte, so it answers even for an open message too short for
    // `decodeOpen`.
    return message[kHeaderSize] != 0;
}

std::optional<Open> decodeOpen(noxa::ByteView message) {
    const auto body = bodyOf(message, kFileOpen, kOpenHeaderSize);
    if (!body) return std::nullopt;
    const uint32_t length = noxa::loadLE32(body->data() + 4);
    // `bodyOf` guaranteed at least 8 body bytes, so the subtraction cannot wrap. With a 13-byte
    // body the limit is 5: a length of 5 is read, and 6 is refused.
    if (length > kMaxTextBytes || length > body->size() - kOpenHeaderSize) return std::nullopt;
    return Open{(*body)[0] != 0, textOf(body->subspan(kOpenHeaderSize, length))};
}

std::optional<Read> decodeRead(noxa::ByteView message) {
    const auto body = bodyOf(message, kFileRead, kReadHeaderSize);
    if (!body) return std::nullopt;
    const uint8_t* p = body->data();
    const uint32_t length = noxa::loadLE32(p + 16);
    if (length > kMaxTextBytes || length > body->size() - kReadHeaderSize) return std::nullopt;
    return Read{noxa::loadLE32(p), noxa::loadLE32(p + 4), loadLE64(p + 8),
                textOf(body->subspan(kReadHeaderSize, length))};
}

std::optional<Data> decodeData(noxa::ByteView message) {
    const auto body = bodyOf(message, kFileData, kReadHeaderSize);
    if (!body) return std::nullopt;
    const uint8_t* p = body->data();
    const uint32_t count = noxa::loadLE32(p + 4);
    const uint32_t length = noxa::loadLE32(p + 16);
    // A reply of more than 64 KiB is refused even when the message really holds all of it.
    if (count != length || length > kMaxChunk || length > body->size() - kReadHeaderSize) return std::nullopt;
    return Data{noxa::loadLE32(p), count, loadLE64(p + 8), body->subspan(kReadHeaderSize, length)};
}

}  // namespace viewer::ClipboardModule
