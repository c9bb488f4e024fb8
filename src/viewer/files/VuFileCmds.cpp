/*
 * Builds the body of a packet-7 file-system command and sends it on the session connection. Each
 * path gets a NUL, is encoded to UTF-16LE, and is appended after a header that holds the command,
 * both encoded lengths and an optional value. A CRC over the whole packet, computed while its own
 * field is still zero, is stored last. ExecuteFileCmd locks the weak connection, builds the packet
 * and hands it to the sender; ReplyResult reads the first result word of a reply.
 */
#include "viewer/files/VuFileCmds.h"

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "noxautils/strings/TextEncoding.h"

namespace viewer {

namespace {

std::optional<noxa::Bytes> terminatedUtf16(std::string_view path) {
    // The cap is checked in UTF-8 bytes before encoding; encodeText's empty result covers text
    // that cannot be encoded.
    if (path.size() > VuFileCmds::kMaxPathBytes) return std::nullopt;
    std::string text(path);
    // The NUL is added before encoding, so it comes out as one 16-bit zero; an empty path encodes
    // to that zero alone, 2 bytes.
    text.push_back('\0');
    return noxa::encodeText(text, noxa::TextEncoding::UTF16LittleEndian);
}

}  // namespace

std::unique_ptr<VuFileCmds> VuFileCmds::initWithVuConnection(std::weak_ptr<PacketSender> connection) {
    return std::make_unique<VuFileCmds>(std::move(connection));
}

std::optional<noxa::Bytes> VuFileCmds::BuildFileCmd(uint64_t command, std::string_view firstPath,
                                                    std::string_view secondPath, const uint64_t* value) {
    const auto first = terminatedUtf16(firstPath);
    const auto second = terminatedUtf16(secondPath);
    if (!first || !second) {
        noxa::log::error("VuFileCmds::BuildFileCmd - a path is not UTF-8 or longer than {} bytes", kMaxPathBytes);
        return std::nullopt;
    }
    // The CRC field is the last 4 bytes of the header: offset 12 without a value, offset 16 with
    // one.
    const size_t header = value ? kHeaderSizeWithValue : kHeaderSize;
    noxa::Bytes packet(header, 0);
    noxa::storeLE32(packet.data() + 0, static_cast<uint32_t>(command));
    noxa::storeLE32(packet.data() + 4, static_cast<uint32_t>(first->size()));
    noxa::storeLE32(packet.data() + 8, static_cast<uint32_t>(second->size()));
    if (value) noxa::storeLE32(packet.data() + 12, static_cast<uint32_t>(*value));
    packet.insert(packet.end(), first->begin(), first->end());
    packet.insert(packet.end(), second->begin(), second->end());
    // The CRC covers the header, whose CRC field is still zero from construction, and both paths,
    // so it can only be stored once the paths are appended.
    noxa::storeLE32(packet.data() + header - 4, noxa::VuCRC32::CRC32(packet));
    return packet;
}

bool VuFileCmds::ExecuteFileCmd(uint64_t command, std::string_view firstPath, std::string_view secondPath,
                                const uint64_t* value) {
    // The weak pointer is read under the lock and then locked; a gone session returns false before
    // anything is built.
    const auto connection = connection_.get().lock();
    if (!connection) return false;
    auto packet = BuildFileCmd(command, firstPath, secondPath, value);
    if (!packet) return false;
    connection->sendPacketWithType(kPacketType, std::move(*packet));
    return true;
}

std::optional<uint32_t> VuFileCmds::ReplyResult(noxa::ByteView reply) {
    if (reply.size() < kReplyResultSize) return std::nullopt;
    return noxa::loadLE32(reply.data());
}

}  // namespace viewer
