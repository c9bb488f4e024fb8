/*
 * Cuts a packet into numbered blocks, each with a 44-byte header, and hands them to a callback,
 * pausing whenever five sent blocks still await acknowledgement. Each `Add` gives a new
 * `SplitterThread` the next split id, lists it in the shared State and wires its block and finish
 * callbacks back to that State; a finished split removes itself from the list.
 * `HandlePacketFromAssembler` reads the split id and status of a peer's acknowledgement and passes
 * the status to the split with that id. An accepted status frees window room; any other status
 * ends the split.
 */
#include "viewer/codec/PacketSplitter.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/Clock.h"
#include "viewer/codec/SplitBlock.h"

namespace viewer {

using namespace splitblock;

// The CRC is computed once over the whole packet and repeated in every block; the packet bytes are
// copied, so the caller's buffer is not needed after construction.
SplitterThread::SplitterThread(uint32_t splitID, uint32_t packetType, noxa::ByteView packet, uint32_t maxBlockSize)
    : SplitterID_(splitID),
      MaxBlockSize_(maxBlockSize),
      PacketType_(packetType),
      PacketStream_(packet.begin(), packet.end()),
      PacketCRC_(noxa::VuCRC32::CRC32(packet)) {}

void SplitterThread::setOnNewBlockAvailable(SplitBlockCallback callback) {
    std::lock_guard lock(mutex_);
    OnNewBlockAvailable_ = std::move(callback);
}

void SplitterThread::setOnfinish(FinishCallback callback) {
    std::lock_guard lock(mutex_);
    Onfinish_ = std::move(callback);
}

void SplitterThread::Start() {
    noxa::log::debug("SplitterThread::Start - Called...");
    // Capturing a shared pointer keeps the split alive until the queued cut has run; this needs
    // the object to be owned by a shared_ptr, as `Add` ensures.
    SplitQueue_.async([self = shared_from_this()] { self->SplitData(); });
}

bool SplitterThread::terminated() const {
    std::lock_guard lock(mutex_);
    return Terminate_;
}

bool SplitterThread::waitForWindow() {
    std::unique_lock lock(mutex_);
    // Counted wide: a peer that acknowledges more blocks than were sent must
    // not make the window look full for ever.
    windowChanged_.wait(lock, [this] {
        return Terminate_ || int64_t(BlocksPending_) - int64_t(BlocksACK_) < int64_t(kWindowBlocks);
    });
    // A terminated split reports false even when the window has room, so no further block is cut.
    return !Terminate_;
}

void SplitterThread::SplitData() {
    noxa::log::debug("SplitterThread::SplitData - Called...");
    const auto started = std::chrono::steady_clock::now();
    if (PacketStream_.empty()) {
        noxa::log::error("SplitterThread::SplitData - Invalid Packet size...");
        return;
    }
    SplitBlockCallback onBlock;
    {
        std::lock_guard lock(mutex_);
        BlocksPending_ = 0;
        BlocksACK_ = 0;
        // The callback is copied under the lock and called without it, so `HandleACK` can take the
        // mutex while a block is being sent.
        onBlock = OnNewBlockAvailable_;
    }
    const auto packetSize = uint32_t(PacketStream_.size());
    // Ceiling division: 300000 bytes in 131072-byte blocks gives 2 + 1 = 3 blocks, and the last
    // block carries 37856 bytes.
    const uint32_t blockCount = packetSize / MaxBlockSize_ + (packetSize % MaxBlockSize_ != 0 ? 1 : 0);
    // One buffer sized for a full block is reused for every block; its first 44 bytes are
    // rewritten each time.
    noxa::Bytes block(size_t(MaxBlockSize_) + kBlockHeaderSize);
    uint32_t streamPosition = 0;

    for (uint32_t blockNumber = 1; blockNumber <= blockCount; ++blockNumber) {
        if (!waitForWindow()) break;
        const uint32_t dataLength = std::min(MaxBlockSize_, packetSize - streamPosition);
        uint8_t* header = block.data();
        noxa::storeLE32(header + kKindOffset, kKindBlock);
        // The length field counts everything after the 16-byte prefix: the other 28 header bytes
        // plus the data.
        noxa::storeLE32(header + kRestLengthOffset, dataLength + uint32_t(kBlockHeaderSize - kPrefixSize));
        noxa::storeLE32(header + kStatusOffset, 0);
        noxa::storeLE32(header + kSplitIdOffset, SplitterID_);
        noxa::storeLE32(header + kPacketTypeOffset, PacketType_);
        noxa::storeLE32(header + kPacketSizeOffset, packetSize);
        noxa::storeLE32(header + kPacketCrcOffset, PacketCRC_);
        noxa::storeLE32(header + kHeaderLengthOffset, uint32_t(kBlockHeaderSize));
        noxa::storeLE32(header + kDataLengthOffset, dataLength);
        noxa::storeLE32(header + kBlockNumberOffset, blockNumber);
        noxa::storeLE32(header + kBlockCountOffset, blockCount);
        std::copy_n(PacketStream_.begin() + streamPosition, dataLength, block.begin() + kBlockHeaderSize);

        bool shouldContinue = true;
        // The view points into the reused buffer, so it is valid only during the call.
        if (onBlock) onBlock(noxa::ByteView(block.data(), kBlockHeaderSize + dataLength), shouldContinue);
        if (!shouldContinue) {
            noxa::log::info("SplitterThread::SplitData - Thread should stop...");
            break;
        }
        // A block counts toward the window only after the callback took it.
        streamPosition += dataLength;
        std::lock_guard lock(mutex_);
        ++BlocksPending_;
    }

    FinishCallback onFinish;
    {
        std::lock_guard lock(mutex_);
        // Setting `Terminate_` makes any later `Terminate` or acknowledgement a no-op for the
        // window.
        Terminate_ = true;
        onFinish = Onfinish_;
    }
    noxa::log::info("SplitterThread::SplitData - Split done in - {} ms",
                    platform::millisecondsSince(started, std::chrono::steady_clock::now()));
    // This runs without the split's lock because `PacketSplitter`'s finish callback takes the
    // splitter's lock and erases this split from the list.
    if (onFinish) onFinish(*this);
}

void SplitterThread::HandleACK(uint32_t status) {
    noxa::log::debug("SplitterThread::HandleACK - Received ACK Packet - {}", status);
    std::lock_guard lock(mutex_);
    // Any status without the accepted bit, refused included, ends the split before its next block.
    if ((status & kStatusAccepted) != 0) {
        ++BlocksACK_;
    } else {
        noxa::log::error("SplitterThread::HandleACK - Received error from ACK, terminating...");
        Terminate_ = true;
    }
    // Wakes `waitForWindow`, which rechecks both the window and `Terminate_`.
    windowChanged_.notify_all();
}

void SplitterThread::Terminate() {
    std::lock_guard lock(mutex_);
    Terminate_ = true;
    windowChanged_.notify_all();
}

PacketSplitter::PacketSplitter() : state_(std::make_shared<State>()) {}

PacketSplitter::~PacketSplitter() { StopAllSplitters(); }

void PacketSplitter::setOnNewBlockAvailable(SplitBlockCallback callback) {
    std::lock_guard lock(state_->mutex);
    state_->OnNewBlockAvailable = std::move(callback);
}

void PacketSplitter::Add(uint32_t packetType, noxa::ByteView packet) {
    Add(packetType, packet, kDefaultMaxBlockSize, true);
}

void PacketSplitter::Add(uint32_t packetType, noxa::ByteView packet, uint32_t maxBlockSize, bool runOnBackground) {
    std::shared_ptr<SplitterThread> thread;
    {
        std::lock_guard lock(state_->mutex);
        // The size travels in u32 fields; a block size of 0 cuts nothing.
        if (packet.empty() || packet.size() > std::numeric_limits<uint32_t>::max() || maxBlockSize == 0 ||
            state_->Terminate) {
            noxa::log::error("PacketSplitter::Add - Invalid data...");
            return;
        }
        const uint32_t splitID = state_->LastSplitID++;
        thread = std::make_shared<SplitterThread>(splitID, packetType, packet, maxBlockSize);
        noxa::log::info("PacketSplitter::Add - Starting new split with ID: {} for PacketSize: {}", splitID,
                        packet.size());

        const std::weak_ptr<State> weak = state_;
        // The block callback holds only a weak pointer; once the splitter is gone, blocks are
        // dropped and the split goes on.
        thread->setOnNewBlockAvailable([weak](noxa::ByteView block, bool& shouldContinue) {
            const auto state = weak.lock();
            if (!state) return;
            SplitBlockCallback forward;
            {
                std::lock_guard lock(state->mutex);
                if (block.empty() || state->Terminate) {
                    noxa::log::error("PacketSplitter::Add - Invalid data...");
                    return;
                }
                forward = state->OnNewBlockAvailable;
            }
            if (forward) forward(block, shouldContinue);
        });
        // The finished split is found by address, so only that split is removed.
        thread->setOnfinish([weak](SplitterThread& finished) {
            const auto state = weak.lock();
            if (!state) return;
            std::lock_guard lock(state->mutex);
            std::erase_if(state->SplitterThreadList, [&](const auto& each) { return each.get() == &finished; });
        });
        // The split is listed before it starts, so acknowledgements for its first blocks can find
        // it.
        state_->SplitterThreadList.push_back(thread);
    }
    if (runOnBackground) {
        thread->Start();
    } else {
        // In the foreground this call waits for window room, so acknowledgements must then come
        // from another thread.
        thread->SplitData();
    }
}

void PacketSplitter::HandlePacketFromAssembler(noxa::ByteView ack) {
    if (ack.empty()) {
        noxa::log::error("PacketSplitter::HandlePacketFromAssembler - Invalid data received...");
        return;
    }
    if (ack.size() < kPrefixSize) {
        noxa::log::error("PacketSplitter::HandlePacketFromAssembler - Invalid data size...");
        return;
    }
    // Widened to 64 bits, so a declared rest length near 2^32 cannot wrap the sum; a 16-byte
    // acknowledgement declares 0.
    if (ack.size() < kPrefixSize + uint64_t(noxa::loadLE32(ack.data() + kRestLengthOffset))) {
        noxa::log::error("PacketSplitter::HandlePacketFromAssembler - Missing data...");
        return;
    }
    const uint32_t splitID = noxa::loadLE32(ack.data() + kSplitIdOffset);
    const uint32_t status = noxa::loadLE32(ack.data() + kStatusOffset);
    // Lock order is splitter first, then split; a split never calls back into the splitter while
    // holding its own lock.
    std::lock_guard lock(state_->mutex);
    for (const auto& thread : state_->SplitterThreadList) {
        // An acknowledgement for a split already finished matches nothing and is dropped.
        if (thread->SplitterID() == splitID) thread->HandleACK(status);
    }
}

void PacketSplitter::StopAllSplitters() {
    std::lock_guard lock(state_->mutex);
    // A waiting split wakes and stops before its next block; a block already in the callback still
    // completes.
    for (const auto& thread : state_->SplitterThreadList) thread->Terminate();
}

size_t PacketSplitter::GetActiveSplitters() const {
    std::lock_guard lock(state_->mutex);
    return state_->SplitterThreadList.size();
}

}  // namespace viewer
