#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "noxautils/Bytes.h"
#include "platform/Timer.h"
#include "viewer/screen/CacheImageBlock.h"

namespace viewer {

// The block cache of one screen decoder: decoded blocks by sequence number,
// so that the agent can send a short reference (format 255) in place of a
// block it sent before. The agent mirrors this cache; to keep memory
// bounded, a check every 2 s asks the agent to drop the least-reused blocks
// when the cache holds more than 128 MiB, and a block leaves the cache only
// when the agent's reply confirms the drop, so that both sides always agree
// on the numbers that may be referenced.
//
// Reuse is counted in hit buckets: for each hit count, the numbers of the
// blocks reused that often, oldest first. The buckets are keyed by the
// count written in decimal and walked in text order ("0" < "1" < "10" <
// "2"), as the agent's side expects the choice to be made.
//
// Threads: every member may be called from any thread (the decoder adds and
// looks up on "rd", the memory check runs on the main queue, the agent's
// removals arrive on the receiving thread); the blocks, buckets and totals
// are guarded by `mutex_`. The flush request is handed on outside the lock.
// A block handed out stays valid for its holder after it leaves the cache.
class CacheRenderController : public std::enable_shared_from_this<CacheRenderController> {
public:
    static constexpr platform::Duration kMemoryCheckInterval = std::chrono::milliseconds(2000);
    // A flush is asked for above this size ...
    static constexpr uint64_t kFlushThreshold = 128ull << 20;
    // ... for enough of the least-reused blocks to come down to this size.
    static constexpr uint64_t kFlushTarget = 64ull << 20;

    // Sends a flush request for these sequence numbers, in this order.
    using FlushRequester = std::function<void(const std::vector<uint32_t>& sequenceNumbers)>;

    // A new, empty cache; its first memory check is 2 s away on the main
    // queue (when one is installed).
    static std::shared_ptr<CacheRenderController> initWithImgDecoder(FlushRequester requester);
    ~CacheRenderController();

    // Stores `block` under its sequence number, replacing a block of the
    // same number (whose size and bucket entry go with it).
    void addBlockToCache(std::shared_ptr<CacheImageBlock> block);
    // The block of `sequenceNumber`, counting the hit; none, with nothing
    // changed, when the cache does not hold it or the number is negative as
    // a signed 32-bit value.
    std::shared_ptr<const CacheImageBlock> getBlock(uint32_t sequenceNumber);
    // The timer's action: asks for a flush if needed, then re-arms.
    void checkCacheMemory();
    void requestFlushByMemoryUsage() { requestBlocksFlush(); }
    // Chooses the blocks to drop (least reused first) and sends the request
    // when dropping them brings the cache from above 128 MiB to at most
    // 64 MiB. Nothing leaves the cache here: an unanswered request is sent
    // again at the next check.
    void requestBlocksFlush();
    // The agent's reply to a flush request: each whole u32 of `reply` names
    // a block it has dropped; the cache drops it too.
    void handleRequestBlocksRemoval(noxa::ByteView reply);
    // Stops the memory check and empties the cache.
    void destroyObject();

    // The pixel buffer of a block the agent dropped, kept for the next
    // block the decoder stores: a fresh buffer costs the system's zeroing of
    // every page. Kept only while the cache and its spare buffers stay
    // within the 128 MiB the cache may reach anyway.
    struct SpareBuffer {
        std::unique_ptr<uint8_t[]> data;  // none when no spare fits
        size_t length = 0;                // at least the length asked for
    };
    // A spare buffer of `length` to twice `length` bytes, or none.
    SpareBuffer takeSpareBuffer(size_t length);

    size_t blockCount() const;
    uint64_t totalCacheSize() const;
    uint32_t totalBlocksAdded() const;
    uint32_t totalBlocksRemoved() const;
    // The hit buckets, in the order they are walked.
    std::vector<std::pair<std::string, std::vector<uint32_t>>> hitBuckets() const;

private:
    explicit CacheRenderController(FlushRequester requester);
    void scheduleMemoryCheck();
    // Under `mutex_`.
    void removeSequenceNumberFromHitDictionary(uint32_t sequenceNumber);

    const FlushRequester requester_;
    mutable std::mutex mutex_;  // guards everything below
    platform::Timer flushCacheTimer;
    bool destroyed_ = false;
    std::unordered_map<uint32_t, std::shared_ptr<CacheImageBlock>> blocksOnCache;
    // std::map of text keys: iteration is the text order of the counts.
    std::map<std::string, std::vector<uint32_t>> blocksByHitDictionary;
    uint64_t totalCacheSize_ = 0;
    // By length in bytes.
    std::multimap<size_t, std::unique_ptr<uint8_t[]>> spareBuffers_;
    uint64_t spareBytes_ = 0;
    uint32_t totalBlocksAdded_ = 0;
    uint32_t totalBlocksRemoved_ = 0;
};

}  // namespace viewer
