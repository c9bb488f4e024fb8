/*
 * Reassembles packets sent as numbered blocks of a split. A PacketAssembler parses each block,
 * grows one buffer with its data, checks the whole packet's CRC once the block numbered last
 * arrives, and answers each block that passes its size checks with an ack. PacketAssemblerManager
 * keeps one assembler per split id under a mutex, gives each block an allowance from the shared
 * byte limit and caps how many splits are open. It drops an assembler once the packet finishes,
 * once it runs out of room, or after kAssemblyTimeout passes with no block.
 */
#include "viewer/codec/PacketAssembler.h"

#include <algorithm>
#include <new>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/MainQueue.h"
#include "viewer/codec/SplitBlock.h"

namespace viewer {

using namespace splitblock;

PacketAssembler::PacketAssembler(AssembledPacketCallback onPacketAvailable, BlockAckCallback onNewBlockProcessed)
    : OnPacketAvailable_(std::move(onPacketAvailable)), OnNewBlockProcessed_(std::move(onNewBlockProcessed)) {}

bool PacketAssembler::HandleNewBlock(noxa::ByteView block, uint64_t growthAllowance) {
    // Reset on each block so that outOfRoom() speaks only of this block's refusal.
    outOfRoom_ = false;
    // A block that fails one of these three size checks is rejected without an ack.
    if (block.empty()) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Invalid block data...");
        return false;
    }
    if (block.size() < kPrefixSize) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Missing data...");
        return false;
    }
    if (block.size() < kPacketFieldsEnd) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Missing data [1]");
        return false;
    }
    // Type, size and CRC are read again from every block, so the values used at completion are the
    // last block's.
    PacketType_ = noxa::loadLE32(block.data() + kPacketTypeOffset);
    PacketSize_ = noxa::loadLE32(block.data() + kPacketSizeOffset);
    PacketCRC_ = noxa::loadLE32(block.data() + kPacketCrcOffset);

    const uint32_t status = storeBlock(block, growthAllowance);
    // A packet is complete when the block's own number equals the announced count, not when the
    // bytes run out; completePacket then checks the bytes.
    if (status == kStatusAccepted && BlocksReceived_ == TotalBlocks_) completePacket();
    // Each block that got past the size checks is acknowledged, whether it was accepted or
    // refused.
    answer(status);
    return status == kStatusAccepted;
}

uint32_t PacketAssembler::storeBlock(noxa::ByteView block, uint64_t growthAllowance) {
    if (block.size() < kBlockHeaderSize) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Missing data...");
        return kStatusRefused;
    }
    // BlocksReceived_ holds the block's number as sent, not a count of the blocks seen, so
    // GetProgress reads the sender's position.
    BlocksReceived_ = noxa::loadLE32(block.data() + kBlockNumberOffset);
    TotalBlocks_ = noxa::loadLE32(block.data() + kBlockCountOffset);
    // Block 1 starts the packet afresh: the split id is forgotten, so this block's id is adopted,
    // and the buffer is dropped.
    if (BlocksReceived_ == 1) {
        noxa::log::debug("PacketAssembler::HandleNewBlock - Resetting packet stream...");
        SplitID_ = kUnknownSplitID;
        PacketStream_.reset();
        StreamPosition_ = 0;
    }
    const uint32_t blockSplitID = noxa::loadLE32(block.data() + kSplitIdOffset);
    // The first block seen fixes the split id; a later block with another id is refused.
    if (SplitID_ == kUnknownSplitID) {
        SplitID_ = blockSplitID;
    } else if (SplitID_ != blockSplitID) {
        return kStatusRefused;
    }
    const uint32_t dataLength = noxa::loadLE32(block.data() + kDataLengthOffset);
    // The block must be exactly the header plus its declared data, and its header-length field
    // must equal kBlockHeaderSize; with a data length of 100, the block must be kBlockHeaderSize +
    // 100 bytes.
    if (block.size() != uint64_t(dataLength) + kBlockHeaderSize ||
        noxa::loadLE32(block.data() + kHeaderLengthOffset) != kBlockHeaderSize) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Invalid data size...");
        return kStatusRefused;
    }
    // Only the block that creates the buffer sets StreamSize_; the size fields of later blocks do
    // not change it.
    if (!PacketStream_) {
        if (PacketSize_ > kMaxPacketSize) {
            noxa::log::error("PacketAssembler::HandleNewBlock - Packet size - {} is above the limit of {}...",
                             PacketSize_, kMaxPacketSize);
            return kStatusRefused;
        }
        // The buffer grows with the bytes that arrive: a block that only
        // announces a large packet costs no memory for it.
        PacketStream_.emplace();
        StreamSize_ = PacketSize_;
    }
    // Computed in 64 bits so that position plus length cannot wrap.
    if (uint64_t(StreamPosition_) + dataLength > StreamSize_) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Received block would write past end of packet...");
        return kStatusRefused;
    }
    // The buffer grows by doubling, but never past the announced size, and
    // only as far as the allowance reaches.
    const size_t needed = size_t(StreamPosition_) + dataLength;
    const size_t capacity = PacketStream_->capacity();
    // For example, with 1,000 of capacity, 1,500 bytes needed and 10,000 announced, grown =
    // min(max(1500, 2000), 10000) = 2,000.
    const size_t grown = needed <= capacity ? capacity : std::min<size_t>(std::max(needed, 2 * capacity), StreamSize_);
    // Only the added capacity is charged against the allowance, which the manager works out from
    // what all splits hold.
    if (grown - capacity > growthAllowance) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Split {} would hold more than the splits may hold "
                         "together...",
                         SplitID_);
        outOfRoom_ = true;
        return kStatusRefused;
    }
    // If the reservation or the copy fails, StreamPosition_ is left unchanged and the block is
    // refused.
    try {
        PacketStream_->reserve(grown);
        PacketStream_->insert(PacketStream_->end(), block.begin() + kBlockHeaderSize, block.end());
    } catch (const std::bad_alloc&) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Unable to allocate buffer with size - {}",
                         uint64_t(StreamPosition_) + dataLength);
        return kStatusRefused;
    }
    StreamPosition_ += dataLength;
    return kStatusAccepted;
}

void PacketAssembler::completePacket() {
    // finished_ is set even when the packet is then dropped, so the manager removes the assembler
    // either way.
    finished_ = true;
    if (!OnPacketAvailable_) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Failed, callback not defined...");
        return;
    }
    // The last block can come before all the bytes did (lost or short
    // blocks); what was never written must not reach the owner.
    if (StreamPosition_ != StreamSize_) {
        noxa::log::error("PacketAssembler::HandleNewBlock - Packet incomplete - {} of {} bytes...", StreamPosition_,
                         StreamSize_);
        return;
    }
    // The CRC covers the assembled payload only, and is compared with the value carried in the
    // blocks.
    const uint32_t crc = noxa::VuCRC32::CRC32(*PacketStream_);
    if (crc != PacketCRC_) {
        noxa::log::error("PacketAssembler::HandleNewBlock - CRC Mismatch - {} != {}", int32_t(crc), int32_t(PacketCRC_));
        return;
    }
    noxa::log::debug("PacketAssembler::HandleNewBlock - Stream CRC match...");
    // The view points into this assembler's buffer, which the manager discards once the block is
    // handled, so the callback must copy anything it keeps.
    OnPacketAvailable_(PacketType_, *PacketStream_);
}

void PacketAssembler::answer(uint32_t status) {
    // The same buffer serves every ack, with its rest-length field at zero.
    noxa::storeLE32(ACKPacketData_.data() + kKindOffset, kKindAck);
    noxa::storeLE32(ACKPacketData_.data() + kRestLengthOffset, 0);
    noxa::storeLE32(ACKPacketData_.data() + kStatusOffset, status);
    noxa::storeLE32(ACKPacketData_.data() + kSplitIdOffset, SplitID_);
    // Fired for accepted and refused blocks alike.
    if (OnNewBlockProcessed_) OnNewBlockProcessed_(ACKPacketData_);
}

PacketAssemblerManager::PacketAssemblerManager() : PacketAssemblerManager(AssemblyLimits{}) {}

PacketAssemblerManager::PacketAssemblerManager(AssemblyLimits limits) : state_(std::make_shared<State>()) {
    state_->limits = limits;
}

PacketAssemblerManager::~PacketAssemblerManager() {
    // Cancels every pending timer; a timer that still runs afterwards finds the State gone through
    // its weak pointer.
    std::lock_guard lock(state_->mutex);
    for (auto& entry : state_->PacketAssemblerList) entry.expiry.cancel();
}

void PacketAssemblerManager::setOnPacketAvailable(AssembledPacketCallback callback) {
    std::lock_guard lock(state_->mutex);
    state_->OnPacketAvailable = std::move(callback);
}

void PacketAssemblerManager::setOnNewBlockProcessed(BlockAckCallback callback) {
    std::lock_guard lock(state_->mutex);
    state_->OnNewBlockProcessed = std::move(callback);
}

void PacketAssemblerManager::HandleNewBlock(noxa::ByteView block) {
    // The whole block, including both callbacks the assembler fires, is handled under this one
    // lock.
    std::lock_guard lock(state_->mutex);
    auto& list = state_->PacketAssemblerList;
    auto found = list.end();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // A block too short to hold a split id matches no entry; it then fails a new assembler's
        // size checks and is dropped without an ack.
        if (block.size() < kPrefixSize) {
            noxa::log::error("PacketAssemblerManager::HandleNewBlock - Invalid size...");
            continue;
        }
        if (it->assembler->SplitID() == noxa::loadLE32(block.data() + kSplitIdOffset)) {
            found = it;
            break;
        }
    }
    uint64_t held = 0;
    for (const auto& entry : list) held += entry.assembler->bytesHeld();
    // The allowance is what the byte limit leaves after all open splits: a limit of 100 MB with 70
    // MB held leaves 30 MB, and past the limit it is 0.
    const uint64_t allowance = held < state_->limits.maxBytes ? state_->limits.maxBytes - held : 0;
    if (found == list.end()) {
        // A new split beyond maxSplits is refused with an ack built here, since there is no
        // assembler to send one.
        if (block.size() >= kPrefixSize && list.size() >= state_->limits.maxSplits) {
            const uint32_t splitID = noxa::loadLE32(block.data() + kSplitIdOffset);
            noxa::log::error("PacketAssemblerManager::HandleNewBlock - Refusing split {}: {} splits are open...",
                             splitID, list.size());
            refuseBlock(*state_, splitID);
            return;
        }
        // Both callbacks run under the manager's lock, which keeps the state
        // alive.
        State* state = state_.get();
        auto assembler = std::make_unique<PacketAssembler>(
            [state](uint32_t packetType, noxa::ByteView packet) {
                if (state->OnPacketAvailable) state->OnPacketAvailable(packetType, packet);
            },
            [state](noxa::ByteView ack) {
                if (state->OnNewBlockProcessed) state->OnNewBlockProcessed(ack);
            });
        // Kept only when its first block was taken and more are to come.
        if (!assembler->HandleNewBlock(block, allowance) || assembler->finished()) return;
        // The entry's activity starts at 0; armExpiry then gives it a fresh number and a timer.
        list.push_back(Entry{std::move(assembler), 0, {}});
        armExpiry(state_, list.back());
        return;
    }
    found->assembler->HandleNewBlock(block, allowance);
    if (found->assembler->outOfRoom()) {
        // The refusal ends the split at the sender: its bytes go now.
        found->expiry.cancel();
        list.erase(found);
    } else if (found->assembler->finished()) {
        noxa::log::debug("PacketAssemblerManager::HandleNewBlock - Removing packet assembler with ID - {} from list...",
                         found->assembler->SplitID());
        found->expiry.cancel();
        list.erase(found);
    } else {
        // Any block that neither finishes the packet nor runs out of room restarts the split's
        // timeout, even a refused one.
        armExpiry(state_, *found);
    }
}

void PacketAssemblerManager::armExpiry(const std::shared_ptr<State>& state, Entry& entry) {
    // Each arm cancels the old timer and stamps a new activity number; the timer carries that
    // number, so a timer that fires after a newer arm matches no entry and removes nothing.
    entry.expiry.cancel();
    entry.activity = ++state->lastActivity;
    entry.expiry = platform::MainQueue::shared().after(
        kAssemblyTimeout, [weak = std::weak_ptr<State>(state), activity = entry.activity] {
            const auto state = weak.lock();
            if (!state) return;
            std::lock_guard lock(state->mutex);
            std::erase_if(state->PacketAssemblerList, [&](const Entry& entry) {
                if (entry.activity != activity) return false;
                noxa::log::warning(
                    "PacketAssemblerManager::HandleNewBlock - Dropping packet assembler with ID - {}, no block for {} s...",
                    entry.assembler->SplitID(), kAssemblyTimeout.count());
                return true;
            });
        });
}

void PacketAssemblerManager::refuseBlock(State& state, uint32_t splitID) {
    // Zero-filled, so the rest-length field is 0, as in an assembler's own ack.
    std::array<uint8_t, kAckSize> ack{};
    noxa::storeLE32(ack.data() + kKindOffset, kKindAck);
    noxa::storeLE32(ack.data() + kStatusOffset, kStatusRefused);
    noxa::storeLE32(ack.data() + kSplitIdOffset, splitID);
    if (state.OnNewBlockProcessed) state.OnNewBlockProcessed(ack);
}

int PacketAssemblerManager::GetProgress() const {
    std::lock_guard lock(state_->mutex);
    uint64_t received = 0;
    uint64_t total = 0;
    for (const auto& entry : state_->PacketAssemblerList) {
        received += entry.assembler->BlocksReceived();
        total += entry.assembler->TotalBlocks();
    }
    // Returns -1 when nothing is open or a block number exceeds its count; blocks 3 of 10 and 5 of
    // 10 give 8 * 100 / 20 = 40.
    if (total < 1 || received > total) return -1;
    return int(received * 100 / total);
}

}  // namespace viewer
