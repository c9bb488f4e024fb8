#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/Bytes.h"
#include "platform/Locked.h"
#include "viewer/feature/PacketSender.h"

namespace viewer {

// Remote file-system commands, packet 7. Little-endian:
//
//   0   u32 command code
//   4   u32 byte length of the first path (terminator included)
//   8   u32 byte length of the second path (terminator included)
//  [12  u32 value]                      only when the command has one
//   12/16 u32 VuCRC32 of header and both paths, this field 0
//   16/20 first path, UTF-16LE, one 16-bit zero terminator
//   then  second path, likewise (an empty path is the terminator alone)
//
// The reply, packet 7 from the agent, starts with a u32 result: 1 success,
// 0 failure (for the existence probe: 1 exists, 0 does not). Nothing after
// it is read. Neither carries an identifier; replies come in command order.
//
// Thread safety: the connection is replaced under a lock; building is
// stateless.
class VuFileCmds {
public:
    enum Command : uint32_t {
        kDeleteFile = 1,
        kRename = 2,
        kCreateFolder = 3,
        kPathExists = 5,
        kDeleteFolder = 6,
        kSetAttributes = 7,
        kMove = 9,
    };
    // The value every move carries.
    static constexpr uint64_t kMoveValue = 2;

    static constexpr uint32_t kPacketType = 7;
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kHeaderSizeWithValue = 20;
    // Longest path, in UTF-8 bytes, that a command takes: far beyond what
    // either side's file systems allow.
    static constexpr size_t kMaxPathBytes = 32 * 1024;
    // Shortest reply that carries a result.
    static constexpr size_t kReplyResultSize = 4;

    static std::unique_ptr<VuFileCmds> initWithVuConnection(std::weak_ptr<PacketSender> connection);
    explicit VuFileCmds(std::weak_ptr<PacketSender> connection) : connection_(std::move(connection)) {}

    void setConnetion(std::weak_ptr<PacketSender> connection) { connection_.set(std::move(connection)); }

    // The packet body; nothing when a path is not UTF-8 or is over the cap.
    // The value's low 32 bits are sent.
    static std::optional<noxa::Bytes> BuildFileCmd(uint64_t command, std::string_view firstPath,
                                                   std::string_view secondPath, const uint64_t* value);
    // Builds and sends the command; false when it could not be built or the
    // session is gone.
    bool ExecuteFileCmd(uint64_t command, std::string_view firstPath, std::string_view secondPath,
                        const uint64_t* value);

    // The result word of a reply; nothing when the reply is too short to
    // hold one.
    static std::optional<uint32_t> ReplyResult(noxa::ByteView reply);

private:
    platform::Locked<std::weak_ptr<PacketSender>> connection_;
};

}  // namespace viewer
