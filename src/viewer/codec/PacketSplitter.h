#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/SerialQueue.h"

namespace viewer {

// Called with each finished block (header and data). Clearing the flag
// stops the split: the owner could not send the block.
using SplitBlockCallback = std::function<void(noxa::ByteView block, bool& shouldContinue)>;

// One split: cuts its private copy of a packet into blocks and hands them
// out with at most five awaiting acknowledgement. It never resends; a
// refused block or a cleared continue flag ends it.
//
// Thread safety: the counters and `Terminate` are guarded by the object's
// mutex; the cutting runs on "SplitQueue" (or the caller's thread) while
// acknowledgements arrive from the receiving thread.
class SplitterThread : public std::enable_shared_from_this<SplitterThread> {
public:
    using FinishCallback = std::function<void(SplitterThread&)>;

    // At most this many blocks are sent and not yet acknowledged.
    static constexpr uint32_t kWindowBlocks = 5;

    SplitterThread(uint32_t splitID, uint32_t packetType, noxa::ByteView packet, uint32_t maxBlockSize);

    void setOnNewBlockAvailable(SplitBlockCallback callback);
    void setOnfinish(FinishCallback callback);

    // Runs `SplitData` on the split's own queue.
    void Start();
    // Cuts and sends every block, then finishes.
    void SplitData();
    void HandleACK(uint32_t status);
    void Terminate();

    uint32_t SplitterID() const { return SplitterID_; }

private:
    // Waits until the window has room; false when the split was terminated.
    bool waitForWindow();
    bool terminated() const;

    const uint32_t SplitterID_;
    const uint32_t MaxBlockSize_;
    const uint32_t PacketType_;
    const noxa::Bytes PacketStream_;
    const uint32_t PacketCRC_;

    mutable std::mutex mutex_;
    std::condition_variable windowChanged_;
    uint32_t BlocksPending_ = 0;
    uint32_t BlocksACK_ = 0;
    bool Terminate_ = false;
    SplitBlockCallback OnNewBlockAvailable_;
    FinishCallback Onfinish_;

    platform::SerialQueue SplitQueue_{"SplitQueue"};
};

// Sends large packets as splits: each `Add` starts a `SplitterThread` with
// the next split id, and acknowledgements from the peer's assembler are
// routed to the split they name. Sends nothing itself: blocks go to
// `OnNewBlockAvailable`.
//
// Thread safety: the list of active splits, the callback and `Terminate`
// are guarded by one mutex; any member may be called from any thread.
class PacketSplitter {
public:
    static constexpr uint32_t kDefaultMaxBlockSize = 131072;

    PacketSplitter();
    // Terminates every active split.
    ~PacketSplitter();
    PacketSplitter(const PacketSplitter&) = delete;
    PacketSplitter& operator=(const PacketSplitter&) = delete;

    void setOnNewBlockAvailable(SplitBlockCallback callback);

    // Splits in the background in blocks of at most 128 KiB.
    void Add(uint32_t packetType, noxa::ByteView packet);
    void Add(uint32_t packetType, noxa::ByteView packet, uint32_t maxBlockSize, bool runOnBackground);

    // One acknowledgement from the peer.
    void HandlePacketFromAssembler(noxa::ByteView ack);

    void StopAllSplitters();
    size_t GetActiveSplitters() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<std::shared_ptr<SplitterThread>> SplitterThreadList;
        bool Terminate = false;
        uint32_t LastSplitID = 1;
        SplitBlockCallback OnNewBlockAvailable;
    };
    // Shared with the splits' callbacks, which may outlive the splitter.
    std::shared_ptr<State> state_;
};

}  // namespace viewer
