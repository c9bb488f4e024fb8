#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "noxautils/Bytes.h"
#include "viewer/clipboard/ClipboardFiles.h"
#include "viewer/clipboard/LocalClipboard.h"
#include "viewer/codec/PacketAssembler.h"
#include "viewer/codec/PacketSplitter.h"
#include "viewer/feature/PacketSender.h"
#include "viewer/screen/ClipboardReceiver.h"

namespace viewer {

// Shares the technician's clipboard with the remote computer over one
// session: local text (plain, RTF, HTML) and pictures go to the agent as
// clipboard records, and the agent's records are put on the local
// clipboard. Copied files travel as a file list; the files themselves are
// the file copy's business. Records go whole as packet 3 or, when the agent
// takes them, as acknowledged split blocks of at most 128 KiB (packets 338
// out, 340 acknowledgements in; 337 blocks in, 339 acknowledgements out).
//
// Threads: received packets arrive on the receiving thread; sending and the
// manual actions run on the main thread; the splitter cuts on its own queue
// and the split callbacks hold the manager weakly. The status and the last
// seen change count are atomics; the splitter and the assembler guard
// themselves; everything else is fixed at creation.
class ClipboardManager final : public ClipboardReceiver, public std::enable_shared_from_this<ClipboardManager> {
public:
    // Packet types.
    static constexpr uint32_t kRequestPacket = 9;  // out: empty; in: a record
    static constexpr uint32_t kRecordPacket = 3;
    static constexpr uint32_t kModuleDataPacket = 336;
    static constexpr uint32_t kReceivedBlockPacket = 337;
    static constexpr uint32_t kSentBlockPacket = 338;
    static constexpr uint32_t kBlockAckPacket = 339;
    static constexpr uint32_t kSentBlockAckPacket = 340;
    // The inner type of a split record: 3 when we send, 9 when the agent
    // does.
    static constexpr uint32_t kSplitSentType = 3;
    static constexpr uint32_t kSplitReceivedType = 9;
    static constexpr uint32_t kMaxBlockSize = 131072;
    // Typing the clipboard text sends at most this many UTF-16 units.
    static constexpr size_t kMaxTypedUnits = 65535;

    // `clipboardStatus`: which directions are shared.
    static constexpr uint64_t kStatusOff = 0;
    static constexpr uint64_t kStatusLocalToRemote = 1;
    static constexpr uint64_t kStatusRemoteToLocal = 2;
    static constexpr uint64_t kStatusBoth = 3;

    // One keyboard record (key flags, record kind, data), sent as the
    // control records' `AddKeybEvent` does.
    using KeyEventSink = std::function<void(uint32_t command, uint32_t type, uint32_t data)>;

    struct Peers {
        std::weak_ptr<PacketSender> connection{};
        std::shared_ptr<LocalClipboard> clipboard{};
        // None until the file transfer provides one: file lists are then
        // neither uploaded nor offered.
        std::shared_ptr<ClipboardFileCopy> fileTransfer{};
        KeyEventSink keyEvents{};
        // The agent copies files through the clipboard.
        bool agentSupportsCopyPaste = false;
    };

    // Starts with `status` (the one saved for the computer; a value that is
    // no status gives 3) and leaves the local clipboard as it is, even for
    // status 0: nothing of the remote computer's is on it yet. The
    // clipboard's current change count is taken as seen.
    static std::shared_ptr<ClipboardManager> initWithVuConnection(Peers peers, bool remoteSupportsSplit,
                                                                  uint64_t status = kStatusBoth);
    static bool isStatus(int64_t value) { return value >= int64_t(kStatusOff) && value <= int64_t(kStatusBoth); }
    // Clears the local clipboard; the splitter stops its splits.
    ~ClipboardManager() override;
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;

    uint64_t clipboardStatus() const { return clipboardStatus_.load(); }
    void setClipboardStatus(uint64_t status);
    bool SupportsPacketSplit() const { return SupportsPacketSplit_; }
    uint64_t clipboardChangeCount() const { return clipboardChangeCount_.load(); }

    // Asks the agent for its clipboard (status 2 or 3).
    void HandleGetRemoteClipboard();
    // Sends the local clipboard when it changed since it was last looked at
    // (status 1 or 3).
    void HandleSendLocalClipboard();
    // A folder open in the file tab: the file copy watches it for pastes.
    void watchFolder(const std::filesystem::path& folder);
    // Builds and sends one record; nothing for no data.
    void sendLocalClipboardEx(const std::optional<noxa::Bytes>& data, uint32_t format, bool clear);
    // Types the local plain text on the remote computer, whatever the
    // status.
    void InsertCopiedPassword();

    void ProcessClipboardPacket(uint32_t type, noxa::ByteView data) override;
    void connectionFlushed() override;

private:
    ClipboardManager(Peers peers, bool remoteSupportsSplit, uint64_t status);
    void connectSplitTransport();

    void ProcessRemoteClipboard(noxa::ByteView data);
    void receiveFileList(noxa::ByteView xml);
    void sendRecord(noxa::Bytes record, uint32_t format);

    const bool SupportsPacketSplit_;
    PacketSplitter ClipPacketSplitter_;
    PacketAssemblerManager ClipPacketAssembler_;
    std::atomic<uint64_t> clipboardStatus_{kStatusBoth};
    const Peers peers_;
    std::atomic<uint64_t> clipboardChangeCount_{0};
};

}  // namespace viewer
