#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/Timer.h"

namespace viewer {

// Called with (packet type, packet) once a split has been put back together
// and its checksum matches.
using AssembledPacketCallback = std::function<void(uint32_t packetType, noxa::ByteView packet)>;
// Called with each 16-byte acknowledgement to send to the splitting peer.
using BlockAckCallback = std::function<void(noxa::ByteView ack)>;

// Puts one split back together from its blocks, in arrival order, and
// answers each block. Every size a block declares is checked before use;
// the packet is handed on only when all its bytes arrived and its checksum
// matches.
//
// Thread safety: none of its own; its manager calls it under the manager's
// lock.
class PacketAssembler {
public:
    // The largest packet a peer may announce; larger ones are refused.
    static constexpr uint32_t kMaxPacketSize = 256u << 20;
    static constexpr uint32_t kUnknownSplitID = 0xFFFFFFFF;

    PacketAssembler(AssembledPacketCallback onPacketAvailable, BlockAckCallback onNewBlockProcessed);

    // Handles and answers one block; true when it was accepted. The buffer
    // may grow by at most `growthAllowance` bytes for it: a block that needs
    // more is refused (see `outOfRoom`).
    bool HandleNewBlock(noxa::ByteView block, uint64_t growthAllowance = UINT64_MAX);

    // True once the last block arrived (delivered or not).
    bool finished() const { return finished_; }
    uint32_t SplitID() const { return SplitID_; }
    uint32_t BlocksReceived() const { return BlocksReceived_; }
    uint32_t TotalBlocks() const { return TotalBlocks_; }
    // The bytes the reassembly buffer holds on to.
    uint64_t bytesHeld() const { return PacketStream_ ? PacketStream_->capacity() : 0; }
    // The last block was refused because the buffer had no room left to
    // grow by.
    bool outOfRoom() const { return outOfRoom_; }

private:
    // Checks and stores a block of at least 28 bytes; the answer's status.
    uint32_t storeBlock(noxa::ByteView block, uint64_t growthAllowance);
    void completePacket();
    void answer(uint32_t status);

    // The bytes received so far, of the size the split's first block
    // announced.
    std::optional<noxa::Bytes> PacketStream_;
    uint32_t StreamSize_ = 0;
    uint32_t StreamPosition_ = 0;
    uint32_t PacketType_ = 0xFFFFFFFF;
    uint32_t PacketSize_ = 0xFFFFFFFF;
    uint32_t PacketCRC_ = 0;
    std::array<uint8_t, 16> ACKPacketData_{};
    uint32_t SplitID_ = kUnknownSplitID;
    uint32_t BlocksReceived_ = 0;
    uint32_t TotalBlocks_ = 0;
    bool finished_ = false;
    bool outOfRoom_ = false;
    const AssembledPacketCallback OnPacketAvailable_;
    const BlockAckCallback OnNewBlockProcessed_;
};

// What the splits a peer sends may hold at once. A peer chooses how many
// splits it opens and how large it says they are, so both are bounded
// together: a new split beyond `maxSplits` is refused, and so is a block
// that would take the bytes of all splits beyond `maxBytes` (its split is
// dropped, since a refusal ends it at the sender). Sixteen clipboard or
// file splits at once is far more than a session uses; the bytes allow two
// of the largest packets.
struct AssemblyLimits {
    size_t maxSplits = 16;
    uint64_t maxBytes = 2 * uint64_t(PacketAssembler::kMaxPacketSize);
};

// Reassembles the splits a peer sends: one `PacketAssembler` per split id,
// created by the split's first accepted block and dropped after its last
// one, or when no block of it came for `kAssemblyTimeout`. A block refused
// at a split's start leaves nothing behind.
//
// Thread safety: blocks, callbacks and the list of assemblers are guarded
// by one mutex; the owner's callbacks run under it, on the thread that
// handed in the block. The time-outs run on the main queue.
class PacketAssemblerManager {
public:
    static constexpr std::chrono::seconds kAssemblyTimeout{60};

    PacketAssemblerManager();
    explicit PacketAssemblerManager(AssemblyLimits limits);
    ~PacketAssemblerManager();
    PacketAssemblerManager(const PacketAssemblerManager&) = delete;
    PacketAssemblerManager& operator=(const PacketAssemblerManager&) = delete;

    void setOnPacketAvailable(AssembledPacketCallback callback);
    void setOnNewBlockProcessed(BlockAckCallback callback);

    // One block from the peer.
    void HandleNewBlock(noxa::ByteView block);

    // Blocks received over the blocks announced by the active assemblers, in
    // percent; -1 when there is nothing to measure.
    int GetProgress() const;

private:
    struct Entry {
        std::unique_ptr<PacketAssembler> assembler;
        // Changes with every block, so that a time-out armed before the
        // latest block cannot drop the assembler.
        uint64_t activity = 0;
        platform::Timer expiry;
    };
    struct State {
        AssemblyLimits limits;
        mutable std::mutex mutex;
        std::vector<Entry> PacketAssemblerList;
        AssembledPacketCallback OnPacketAvailable;
        BlockAckCallback OnNewBlockProcessed;
        uint64_t lastActivity = 0;
    };

    static void armExpiry(const std::shared_ptr<State>& state, Entry& entry);
    // Answers a block refused before any assembler saw it.
    static void refuseBlock(State& state, uint32_t splitID);

    // Shared with the time-outs, which may fire after the manager is gone.
    std::shared_ptr<State> state_;
};

}  // namespace viewer
