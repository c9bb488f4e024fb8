/*
 * Keeps the decoded blocks the agent may refer back to, with every table and total under one
 * mutex. addBlockToCache files a block under its sequence number at the back of bucket "0", and
 * getBlock hands it out and moves it up one bucket. The memory check is a one-shot timer re-armed
 * after each run; through requestBlocksFlush it asks the agent to drop the least-reused blocks.
 * Apart from a replacement and destroyObject, blocks leave only in handleRequestBlocksRemoval.
 * Their pixel buffers may be kept as spare buffers, which takeSpareBuffer hands back and
 * addBlockToCache gives up when the cache grows.
 */
#include "viewer/screen/CacheRenderController.h"

#include <algorithm>

#include "noxautils/ByteOrder.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace viewer {

namespace log = noxa::log;

namespace {

// The count written in decimal, so that std::map orders the buckets as text: hit 10 gives "10",
// walked before "2".
std::string bucketKey(uint32_t hit) { return std::to_string(hit); }

}  // namespace

// The constructor is private so that every cache is owned by a shared_ptr: weak_from_this in
// scheduleMemoryCheck is empty until that owner exists, so the first check can only be scheduled
// here, after construction.
std::shared_ptr<CacheRenderController> CacheRenderController::initWithImgDecoder(FlushRequester requester) {
    std::shared_ptr<CacheRenderController> cache(new CacheRenderController(std::move(requester)));
    cache->scheduleMemoryCheck();
    return cache;
}

CacheRenderController::CacheRenderController(FlushRequester requester) : requester_(std::move(requester)) {}

// The timer's action holds only a weak pointer, so a check that still fires finds no cache and
// does nothing.
CacheRenderController::~CacheRenderController() { flushCacheTimer.cancel(); }

void CacheRenderController::scheduleMemoryCheck() {
    const auto queue = platform::MainQueue::current();
    // Without a main queue no check is scheduled and the chain of checks ends, so the cache then
    // never asks for a flush by itself.
    if (!queue) return;
    std::lock_guard lock(mutex_);
    // Read under the lock that destroyObject sets it under, so a check running alongside
    // destroyObject cannot re-arm the timer after it was cancelled.
    if (destroyed_) return;
    flushCacheTimer = queue->after(kMemoryCheckInterval, [weak = weak_from_this()] {
        if (const auto cache = weak.lock()) cache->checkCacheMemory();
    });
}

// Each check arms the next one, so the checks keep coming every 2 s until the queue is gone or
// destroyObject runs.
void CacheRenderController::checkCacheMemory() {
    requestFlushByMemoryUsage();
    scheduleMemoryCheck();
}

void CacheRenderController::addBlockToCache(std::shared_ptr<CacheImageBlock> block) {
    if (!block) return;
    // Spare buffers given up to make room are freed outside the lock.
    std::vector<std::unique_ptr<uint8_t[]>> released;
    std::lock_guard lock(mutex_);
    const uint32_t key = block->sequenceNumber;
    // operator[] creates an empty slot for a new number, so a non-empty slot means the number is
    // already taken.
    auto& slot = blocksOnCache[key];
    if (slot) {
        // The agent reused a number: the old block's size and bucket entry
        // must not outlive it, or the totals and the flush choice drift.
        totalCacheSize_ -= slot->blockDataLength;
        removeSequenceNumberFromHitDictionary(key);
    }
    totalCacheSize_ += block->blockDataLength;
    slot = std::move(block);
    // Appended at the back, which keeps each bucket oldest first for the flush walk.
    blocksByHitDictionary[bucketKey(0)].push_back(key);
    ++totalBlocksAdded_;
    // The spare buffers are given up largest first (the multimap is ordered by length) until the
    // cache and the spares together are at most 128 MiB. Example: a 127 MiB cache with spares of 1
    // and 2 MiB makes 130 MiB, so the 2 MiB spare goes, 128 MiB remain, and the loop stops.
    while (!spareBuffers_.empty() && totalCacheSize_ + spareBytes_ > kFlushThreshold) {
        const auto largest = std::prev(spareBuffers_.end());
        spareBytes_ -= largest->first;
        released.push_back(std::move(largest->second));
        spareBuffers_.erase(largest);
    }
}

std::shared_ptr<const CacheImageBlock> CacheRenderController::getBlock(uint32_t sequenceNumber) {
    // Checked before locking, so such a lookup neither waits for the mutex nor counts a hit.
    if (int32_t(sequenceNumber) < 0) return nullptr;
    std::lock_guard lock(mutex_);
    const auto found = blocksOnCache.find(sequenceNumber);
    if (found == blocksOnCache.end()) return nullptr;
    CacheImageBlock& block = *found->second;
    const auto bucket = blocksByHitDictionary.find(bucketKey(block.hit));
    // With no bucket for its count, the number is filed in a new one without counting a hit.
    if (bucket == blocksByHitDictionary.end()) {
        blocksByHitDictionary[bucketKey(block.hit)].push_back(sequenceNumber);
        return found->second;
    }
    auto& numbers = bucket->second;
    // Searched from the back, so the last entry of the number goes. std::next(last).base() is the
    // forward iterator of that same element. When the number is not in the bucket, nothing is
    // erased but the hit is still counted.
    const auto last = std::find(numbers.rbegin(), numbers.rend(), sequenceNumber);
    if (last != numbers.rend()) numbers.erase(std::next(last).base());
    ++block.hit;
    // Goes to the back of the next bucket. Example: at its tenth reuse a block moves from "9" to
    // "10", which sorts before "2", so it is again among the first chosen for a flush.
    blocksByHitDictionary[bucketKey(block.hit)].push_back(sequenceNumber);
    return found->second;
}

void CacheRenderController::requestBlocksFlush() {
    // Filled under the lock and used after it, so the requester runs without the mutex and may
    // call back into the cache.
    std::vector<uint32_t> chosen;
    {
        std::lock_guard lock(mutex_);
        if (totalCacheSize_ <= kFlushThreshold) return;
        uint64_t freed = 0;
        bool reached = false;
        // Buckets are walked in text order and each bucket oldest first. A number with no block in
        // the cache adds nothing to the freed size.
        for (const auto& [key, numbers] : blocksByHitDictionary) {
            for (const uint32_t number : numbers) {
                const auto found = blocksOnCache.find(number);
                if (found != blocksOnCache.end()) {
                    chosen.push_back(number);
                    freed += found->second->blockDataLength;
                }
                // Stops at the first block that brings the rest down to 64 MiB. Example: with 130
                // MiB cached and first blocks of 40 and 30 MiB, 90 MiB remain after the first and
                // 60 MiB after the second, so both are chosen.
                if (totalCacheSize_ - freed <= kFlushTarget) {
                    reached = true;
                    break;
                }
            }
            if (reached) break;
        }
        // When even every listed block cannot bring the cache down to the target, no request is
        // sent this time.
        if (!reached || chosen.empty()) return;
    }
    log::info("CacheRenderController::requestBlocksFlush - Asking the agent to drop {} blocks", chosen.size());
    if (requester_) requester_(chosen);
}

void CacheRenderController::handleRequestBlocksRemoval(noxa::ByteView reply) {
    // The blocks are let go of outside the lock: freeing many large blocks
    // should not hold up the decoder's lookups.
    std::vector<std::shared_ptr<CacheImageBlock>> dropped;
    std::lock_guard lock(mutex_);
    // Each step reads one little-endian u32, and trailing bytes fewer than four are skipped.
    // Example: a 10-byte reply names two blocks.
    for (size_t pos = 0; pos + 4 <= reply.size(); pos += 4) {
        const uint32_t number = noxa::loadLE32(reply.data() + pos);
        const auto found = blocksOnCache.find(number);
        if (found != blocksOnCache.end()) {
            std::shared_ptr<CacheImageBlock> block = std::move(found->second);
            blocksOnCache.erase(found);
            // totalCacheSize_ is already lowered here, so the test below counts the cache without
            // this block.
            totalCacheSize_ -= block->blockDataLength;
            // Out of the cache and held by nobody else: its pixels can be
            // written again.
            if (block.use_count() == 1 && block->blockData &&
                totalCacheSize_ + spareBytes_ + block->blockDataLength <= kFlushThreshold) {
                spareBytes_ += block->blockDataLength;
                spareBuffers_.emplace(block->blockDataLength, std::move(block->blockData));
            }
            // The block itself still goes into `dropped` after its buffer was moved out, so it is
            // released after the lock, with no pixels left to free.
            dropped.push_back(std::move(block));
        }
        // Counted for every number the reply names, whether or not the cache held it.
        ++totalBlocksRemoved_;
        removeSequenceNumberFromHitDictionary(number);
    }
}

// Erases the first entry of the number in every bucket, scanning all of them, and takes no action
// where it is absent.
void CacheRenderController::removeSequenceNumberFromHitDictionary(uint32_t sequenceNumber) {
    for (auto& [key, numbers] : blocksByHitDictionary) {
        const auto found = std::find(numbers.begin(), numbers.end(), sequenceNumber);
        if (found != numbers.end()) numbers.erase(found);
    }
}

void CacheRenderController::destroyObject() {
    // The tables are swapped into locals declared before the lock, so the blocks and buffers are
    // freed after the mutex is released.
    std::unordered_map<uint32_t, std::shared_ptr<CacheImageBlock>> dropped;
    std::multimap<size_t, std::unique_ptr<uint8_t[]>> spares;
    std::lock_guard lock(mutex_);
    // Makes any later scheduleMemoryCheck return without arming, even from a check already
    // running.
    destroyed_ = true;
    flushCacheTimer.cancel();
    dropped.swap(blocksOnCache);
    spares.swap(spareBuffers_);
    blocksByHitDictionary.clear();
    totalCacheSize_ = 0;
    spareBytes_ = 0;
}

CacheRenderController::SpareBuffer CacheRenderController::takeSpareBuffer(size_t length) {
    std::lock_guard lock(mutex_);
    // lower_bound gives the shortest spare of at least `length` bytes. Every longer one is
    // rejected too once that one is.
    const auto found = spareBuffers_.lower_bound(length);
    // Example: for 1000 bytes a 2000-byte spare is handed out and a 2002-byte one is refused,
    // staying in the pool.
    if (found == spareBuffers_.end() || found->first / 2 > length) return {};
    SpareBuffer spare{std::move(found->second), found->first};
    spareBytes_ -= found->first;
    spareBuffers_.erase(found);
    return spare;
}

size_t CacheRenderController::blockCount() const {
    std::lock_guard lock(mutex_);
    return blocksOnCache.size();
}

uint64_t CacheRenderController::totalCacheSize() const {
    std::lock_guard lock(mutex_);
    return totalCacheSize_;
}

uint32_t CacheRenderController::totalBlocksAdded() const {
    std::lock_guard lock(mutex_);
    return totalBlocksAdded_;
}

uint32_t CacheRenderController::totalBlocksRemoved() const {
    std::lock_guard lock(mutex_);
    return totalBlocksRemoved_;
}

// In text order, including buckets emptied by removals, which remain as empty lists.
std::vector<std::pair<std::string, std::vector<uint32_t>>> CacheRenderController::hitBuckets() const {
    std::lock_guard lock(mutex_);
    return {blocksByHitDictionary.begin(), blocksByHitDictionary.end()};
}

}  // namespace viewer
