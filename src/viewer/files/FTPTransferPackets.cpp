/*
 * Builds the outgoing packets of the block transfer protocol and decodes the agent's replies, all
 * little-endian at fixed offsets. Requests start from a zeroed header, write their fields, append
 * the UTF-16LE texts and fill the checksum last, so the checksum field is zero inside the bytes it
 * covers. Decoders check sizes before reading any field, and the block decoder returns a view into
 * the reply, not a copy. Result codes map to log texts, and two helpers escape text for XML and
 * JSON.
 */
#include "viewer/files/FTPTransferPackets.h"

#include <algorithm>

#include <array>
#include <cstring>
#include <utility>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/strings/TextEncoding.h"
#include "noxautils/strings/TextUtils.h"

namespace viewer::FTPTransferPackets {

namespace {

// Low 32 bits at p, high 32 bits at p + 4, the same order load64 reads.
void store64(uint8_t* p, uint64_t value) {
    noxa::storeLE32(p, static_cast<uint32_t>(value));
    noxa::storeLE32(p + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t load64(const uint8_t* p) { return uint64_t(noxa::loadLE32(p)) | uint64_t(noxa::loadLE32(p + 4)) << 32; }

// UTF-16LE with its terminator.
std::optional<noxa::Bytes> wireText(std::string_view text) {
    // The cap applies to the UTF-8 input, and text that fails to encode also gives nothing. "ab"
    // becomes 4 bytes, 6 with the terminator, and that 6 is the length written.
    if (text.size() > kMaxPathBytes) return std::nullopt;
    auto bytes = noxa::encodeText(text, noxa::TextEncoding::UTF16LittleEndian);
    if (!bytes) return std::nullopt;
    bytes->push_back(0);
    bytes->push_back(0);
    return bytes;
}

// Header, then both texts, with the header's CRC field filled last.
std::optional<noxa::Bytes> withTexts(noxa::Bytes header, size_t lengthsAt, size_t crcAt, std::string_view folder,
                                     std::string_view name) {
    // A failure of either text drops the whole request.
    const auto first = wireText(folder);
    const auto second = wireText(name);
    if (!first || !second) return std::nullopt;
    noxa::storeLE32(header.data() + lengthsAt, static_cast<uint32_t>(first->size()));
    noxa::storeLE32(header.data() + lengthsAt + 4, static_cast<uint32_t>(second->size()));
    header.insert(header.end(), first->begin(), first->end());
    header.insert(header.end(), second->begin(), second->end());
    // The CRC field is still zero from the zeroed header here, which is how it counts as zero
    // inside its own coverage.
    noxa::storeLE32(header.data() + crcAt, noxa::VuCRC32::CRC32(header));
    return header;
}

// Reads fields up to byte 46 without checking the size, so callers check it first; any nonzero
// byte at 4 means the file exists.
OpenReply openReply(noxa::ByteView reply) {
    const uint8_t* p = reply.data();
    OpenReply r;
    r.MagicID = noxa::loadLE32(p);
    r.FileExists = p[4] != 0;
    r.FileSize = static_cast<int64_t>(load64(p + 8));
    r.FileCreationTime = load64(p + 16);
    r.FileLastWriteTime = load64(p + 24);
    r.FileLastAccessTime = load64(p + 32);
    r.FileAttributes = noxa::loadLE32(p + 40);
    r.ResultCode = noxa::loadLE16(p + 44);
    return r;
}

}  // namespace

// Offset at 0, the two lengths at 8 and 12, the CRC at 16; bytes 20 to 23 stay zero.
std::optional<noxa::Bytes> downloadRequest(uint64_t startOffset, std::string_view folder, std::string_view name) {
    noxa::Bytes header(kDownloadRequestHeader, 0);
    store64(header.data(), startOffset);
    return withTexts(std::move(header), 8, 16, folder, name);
}

// The CRC covers all 24 bytes while its own field is still zero.
noxa::Bytes blockRequest(uint32_t magicId, uint32_t block, uint64_t offset, uint32_t length) {
    noxa::Bytes packet(kBlockRequestSize, 0);
    noxa::storeLE32(packet.data(), magicId);
    noxa::storeLE32(packet.data() + 4, block);
    store64(packet.data() + 8, offset);
    noxa::storeLE32(packet.data() + 16, length);
    noxa::storeLE32(packet.data() + 20, noxa::VuCRC32::CRC32(packet));
    return packet;
}

noxa::Bytes closeRequest(uint32_t magicId) {
    noxa::Bytes packet(kCloseSize, 0);
    noxa::storeLE32(packet.data(), magicId);
    noxa::storeLE32(packet.data() + 4, noxa::VuCRC32::CRC32(packet));
    return packet;
}

std::optional<noxa::Bytes> uploadRequest(uint64_t size, std::string_view folder, std::string_view name,
                                         uint64_t creationTime, uint64_t lastWriteTime, uint32_t attributes) {
    // Bytes 8 to 15 are left for the lengths and 44 for the CRC, both written by withTexts.
    noxa::Bytes header(kUploadRequestHeader, 0);
    store64(header.data(), size);
    store64(header.data() + 16, creationTime);
    store64(header.data() + 24, lastWriteTime);
    // The agent takes the last access time to be the last write time.
    store64(header.data() + 32, lastWriteTime);
    noxa::storeLE32(header.data() + 40, attributes);
    return withTexts(std::move(header), 8, 44, folder, name);
}

// Copies the data after a zeroed header, then fills that header exactly as sealUploadBlock does
// for data read in place.
noxa::Bytes uploadBlock(uint32_t magicId, uint32_t block, uint64_t offset, noxa::ByteView data, bool overwrite) {
    noxa::Bytes packet(kUploadBlockHeader + data.size(), 0);
    std::copy(data.begin(), data.end(), packet.begin() + kUploadBlockHeader);
    sealUploadBlock(packet, magicId, block, offset, overwrite);
    return packet;
}

// The packet must hold at least kUploadBlockHeader bytes. Example: 1000 data bytes make a
// 1032-byte packet, with 1000 at offset 16 and the CRC of those 1000 bytes at 20.
void sealUploadBlock(noxa::Bytes& packet, uint32_t magicId, uint32_t block, uint64_t offset, bool overwrite) {
    const noxa::ByteView data = noxa::ByteView(packet).subspan(kUploadBlockHeader);
    noxa::storeLE32(packet.data(), magicId);
    noxa::storeLE32(packet.data() + 4, block);
    store64(packet.data() + 8, offset);
    noxa::storeLE32(packet.data() + 16, static_cast<uint32_t>(data.size()));
    noxa::storeLE32(packet.data() + 20, noxa::VuCRC32::CRC32(data));
    packet[24] = overwrite ? 1 : 0;
    // Bytes 26 and 27 are not written, so they keep what the packet held, which is zero when it
    // was built as described.
    packet[25] = 1;
    // The packet's own checksum is taken with its field still zero.
    noxa::storeLE32(packet.data() + 28, 0);
    noxa::storeLE32(packet.data() + 28, noxa::VuCRC32::CRC32(packet));
}

// Any other size, longer or shorter, gives nothing.
std::optional<OpenReply> decodeDownloadReply(noxa::ByteView reply) {
    if (reply.size() != kDownloadReplySize) return std::nullopt;
    return openReply(reply);
}

std::optional<OpenReply> decodeUploadReply(noxa::ByteView reply) {
    // A 48-byte reply leaves FreeDiskSpace at -1.
    if (reply.size() != kUploadReplySize && reply.size() != kOldUploadReplySize) return std::nullopt;
    OpenReply r = openReply(reply);
    if (reply.size() == kUploadReplySize) r.FreeDiskSpace = static_cast<int64_t>(load64(reply.data() + 48));
    return r;
}

std::optional<BlockReply> decodeBlockReply(noxa::ByteView reply) {
    // Checking the header size first keeps reply.size() - kBlockReplyHeader from wrapping. A
    // 1000-byte reply that claims 2000 bytes, or any length over 65536, gives nothing; bytes past
    // the length are ignored.
    if (reply.size() < kBlockReplyHeader) return std::nullopt;
    const uint8_t* p = reply.data();
    const uint32_t length = noxa::loadLE32(p + 8);
    if (length > kBlockSize || length > reply.size() - kBlockReplyHeader) return std::nullopt;
    BlockReply r;
    r.magicId = noxa::loadLE32(p);
    r.blockNumber = noxa::loadLE32(p + 4);
    r.crc = noxa::loadLE32(p + 12);
    r.resultCode = noxa::loadLE16(p + 16);
    // The data is a view into the reply, valid only while the reply's bytes are.
    r.data = reply.subspan(kBlockReplyHeader, length);
    return r;
}

std::optional<Result> decodeCloseReply(noxa::ByteView reply) {
    if (reply.size() != kCloseSize) return std::nullopt;
    return Result{noxa::loadLE32(reply.data()), noxa::loadLE16(reply.data() + 4)};
}

std::optional<Result> decodeAck(noxa::ByteView reply) {
    if (reply.size() < kAckSize) return std::nullopt;
    // Bytes 4 to 7 are not read, and replies longer than 10 bytes are accepted.
    return Result{noxa::loadLE32(reply.data()), noxa::loadLE16(reply.data() + 8)};
}

std::optional<std::string_view> resultText(uint16_t code) {
    static constexpr std::array<std::string_view, 0x27> kTexts = {
        "GENERIC ERROR",
        "Access Denied",
        "Remote path not found...",
        "invalid request...",
        "Invalid response...",
        "Invalid magic id...",
        "Remote block nack...",
        "Request bad CRC...",
        "Block Bad CRC...",
        "Invalid Block...",
        "Invalid block id...",
        "Invalid read...",
        "Invalid write...",
        "Data timeout...",
        "Exception sending request...",
        "Memory Allocation Failed...",
        "Exception processing request...",
        "Exception processing block...",
        "Local file not found...",
        "Remote file not found...",
        "Local file read error...",
        "Local file write error...",
        "Remote file read error...",
        "Remote file write error...",
        "Local file open failed...",
        "Remote file open failed",
        "Local file close failed",
        "Remote file close failed.",
        "Not enought disk space",
        "Exception, file access denied",
        "Remote folder with file name",
        "Local folder with file name...",
        "Exception sending block",
        "Remote file with folder name",
        "local file with folder name",
        "Unable To create remote folder",
        "Unable to create local folder",
        "Remote Exception creating folder",
        "Local Exception creating folder",
    };
    // The table starts at 0x8000, so 0x8001 gives "Access Denied"; codes under 0x8000 or past the
    // table's end give nothing.
    if (code < 0x8000 || code - 0x8000u >= kTexts.size()) return std::nullopt;
    return kTexts[code - 0x8000u];
}

// Both texts go through xmlSimpleEscape before they are placed between the tags.
std::string announcement(std::string_view name, std::string_view path) {
    return "<FILE_DOWNLOAD_START><NAME>" + noxa::xmlSimpleEscape(name) + "</NAME><PATH>" +
           noxa::xmlSimpleEscape(path) + "</PATH></FILE_DOWNLOAD_START>";
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace viewer::FTPTransferPackets
