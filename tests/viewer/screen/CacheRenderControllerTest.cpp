/*
 * Tests the viewer's block cache on a fake clock. Added blocks are counted by their declared
 * length and filed in buckets by hit count. Every kMemoryCheckInterval a check asks the agent,
 * through the callback given at creation and recorded in `requests`, to drop blocks until the
 * total is down to the target. Blocks leave the cache only when `handleRequestBlocksRemoval` gets
 * the agent's reply of little-endian numbers. Buffers of dropped blocks become spares for later
 * blocks, and `destroyObject` empties the cache and stops the checks. The fixture installs the
 * main queue before the cache exists and drains it before uninstalling.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "noxautils/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/screen/CacheRenderController.h"

namespace {

using noxa::Bytes;
using viewer::CacheImageBlock;
using viewer::CacheRenderController;

constexpr uint32_t kMiB = 1u << 20;

// The size counted is `length` even though only one byte is allocated; the byte holds the sequence
// number cut to 8 bits.
std::shared_ptr<CacheImageBlock> blockOf(uint32_t sequenceNumber, uint32_t length) {
    auto block = std::make_shared<CacheImageBlock>();
    block->sequenceNumber = sequenceNumber;
    block->blockDataLength = length;
    // Pixels are not needed to count sizes; a byte shows which block it is.
    block->blockData = std::make_unique<uint8_t[]>(1);
    block->blockData[0] = uint8_t(sequenceNumber);
    return block;
}

// Packs the numbers as consecutive little-endian 32-bit words, as the agent's reply carries them:
// {7} becomes 07 00 00 00.
Bytes reply(const std::vector<uint32_t>& numbers) {
    Bytes data(numbers.size() * 4);
    for (size_t i = 0; i < numbers.size(); ++i) noxa::storeLE32(data.data() + 4 * i, numbers[i]);
    return data;
}

std::vector<uint32_t> numbersFrom(uint32_t first, uint32_t count) {
    std::vector<uint32_t> numbers;
    for (uint32_t i = 0; i < count; ++i) numbers.push_back(first + i);
    return numbers;
}

// A cache on a fake clock; the checks run as the clock is advanced.
struct CacheFixture {
    CacheFixture() {
        platform::MainQueue::install(main);
        cache = CacheRenderController::initWithImgDecoder(
            [this](const std::vector<uint32_t>& numbers) { requests.push_back(numbers); });
    }
    ~CacheFixture() {
        cache->destroyObject();
        main->drain();
        platform::MainQueue::install(nullptr);
    }

    // Moves to the next memory check and runs it.
    void nextCheck() {
        clock->advance(CacheRenderController::kMemoryCheckInterval);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::vector<std::vector<uint32_t>> requests;
    std::shared_ptr<CacheRenderController> cache;
};

struct FlushCase {
    const char* name;
    uint32_t blocks;
    uint32_t blockSize;
    // The numbers asked for at the first check; none for no request.
    std::vector<uint32_t> expected;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class CacheFlushChoice : public testing::TestWithParam<FlushCase> {};

TEST_P(CacheFlushChoice, OneCheckAsksForTheOldestUntilTheTargetAndKeepsEverything) {
    const FlushCase& c = GetParam();
    CacheFixture f;
    for (uint32_t n = 1; n <= c.blocks; ++n) f.cache->addBlockToCache(blockOf(n, c.blockSize));
    const uint64_t size = f.cache->totalCacheSize();

    // One millisecond short of the interval, nothing is asked; the next millisecond reaches it and
    // runs the check.
    f.clock->advance(CacheRenderController::kMemoryCheckInterval - std::chrono::milliseconds(1));
    f.main->drain();
    EXPECT_TRUE(f.requests.empty()) << "no check before 2 s";
    f.clock->advance(std::chrono::milliseconds(1));
    f.main->drain();

    if (c.expected.empty()) {
        EXPECT_TRUE(f.requests.empty());
    } else {
        ASSERT_EQ(f.requests.size(), 1u);
        EXPECT_EQ(f.requests[0], c.expected);
    }
    EXPECT_EQ(f.cache->blockCount(), c.blocks) << "nothing leaves the cache before the agent's reply";
    EXPECT_EQ(f.cache->totalCacheSize(), size);
}

INSTANTIATE_TEST_SUITE_P(
    Cache, CacheFlushChoice,
    testing::Values(FlushCase{"150MiB_of_1MiB_blocks_drops_86", 150, kMiB, numbersFrom(1, 86)},
                    FlushCase{"exactly_128MiB_asks_nothing", 128, kMiB, {}},
                    FlushCase{"129MiB_drops_65", 129, kMiB, numbersFrom(1, 65)},
                    FlushCase{"small_blocks_below_the_threshold", 1000, 4096, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cache, BucketsAreWalkedInTextOrderOfTheirHitCounts) {
    CacheFixture f;
    // Block 1 reused 10 times, block 2 twice, block 3 never; 130 MiB in all
    // so that one more 1 MiB block than the target must go.
    f.cache->addBlockToCache(blockOf(1, 60 * kMiB));
    f.cache->addBlockToCache(blockOf(2, 60 * kMiB));
    f.cache->addBlockToCache(blockOf(3, 10 * kMiB));
    // Ten lookups move block 1 to bucket "10" and two move block 2 to bucket "2", while block 3
    // stays in "0".
    for (int i = 0; i < 10; ++i) ASSERT_NE(f.cache->getBlock(1), nullptr);
    for (int i = 0; i < 2; ++i) ASSERT_NE(f.cache->getBlock(2), nullptr);

    const auto buckets = f.cache->hitBuckets();
    std::vector<std::string> keys;
    for (const auto& [key, numbers] : buckets) {
        if (!numbers.empty()) keys.push_back(key);
    }
    // The keys are strings, so "10" sorts before "2".
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "10", "2"}));

    f.nextCheck();
    ASSERT_EQ(f.requests.size(), 1u);
    // 3 ("0"), then 1 ("10") already brings 130 MiB down to 60 MiB.
    EXPECT_EQ(f.requests[0], (std::vector<uint32_t>{3, 1}));
}

TEST(Cache, UnansweredRequestIsSentAgainAndTheReplyEndsIt) {
    CacheFixture f;
    for (uint32_t n = 1; n <= 150; ++n) f.cache->addBlockToCache(blockOf(n, kMiB));
    f.nextCheck();
    f.nextCheck();
    ASSERT_EQ(f.requests.size(), 2u);
    // While no reply arrives, each check repeats the same list.
    EXPECT_EQ(f.requests[1], f.requests[0]);

    // The agent confirms; a number listed twice and one never cached count
    // as removals without taking size twice.
    std::vector<uint32_t> confirmed = f.requests[0];
    confirmed.push_back(5);
    confirmed.push_back(999);
    f.cache->handleRequestBlocksRemoval(reply(confirmed));
    // 150 - 86 = 64 blocks remain. Removals count 88, since the duplicate 5 and the unknown 999
    // each count once, while the size drops only by the 86 cached MiB.
    EXPECT_EQ(f.cache->blockCount(), 64u);
    EXPECT_EQ(f.cache->totalCacheSize(), 64ull * kMiB);
    EXPECT_EQ(f.cache->totalBlocksAdded(), 150u);
    EXPECT_EQ(f.cache->totalBlocksRemoved(), 88u);
    EXPECT_EQ(f.cache->getBlock(5), nullptr);
    EXPECT_NE(f.cache->getBlock(87), nullptr);

    f.nextCheck();
    EXPECT_EQ(f.requests.size(), 2u) << "64 MiB left: no further request";
}

TEST(Cache, LookupsCountHitsAndLeaveUnknownNumbersAlone) {
    CacheFixture f;
    f.cache->addBlockToCache(blockOf(4, 100));
    const auto before = f.cache->hitBuckets();
    EXPECT_EQ(f.cache->getBlock(5), nullptr);
    // 0x80000004 differs from 4 only in the top bit and must not find block 4.
    EXPECT_EQ(f.cache->getBlock(0x80000004u), nullptr) << "negative as a signed number";
    EXPECT_EQ(f.cache->hitBuckets(), before);

    const auto block = f.cache->getBlock(4);
    ASSERT_NE(block, nullptr);
    // One lookup gives a hit count of 1 and moves the number from bucket "0" to "1".
    EXPECT_EQ(block->hit, 1u);
    using Buckets = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
    EXPECT_EQ(f.cache->hitBuckets(), (Buckets{{"0", {}}, {"1", {4}}}));
}

TEST(Cache, ReplacedBlockTakesItsSizeAndBucketEntryAlong) {
    CacheFixture f;
    f.cache->addBlockToCache(blockOf(7, 100));
    ASSERT_NE(f.cache->getBlock(7), nullptr);
    f.cache->addBlockToCache(blockOf(7, 40));
    // The new block's 40 bytes replace the old 100 rather than adding to them, and its entry
    // returns to bucket "0"; the emptied "1" bucket stays listed.
    EXPECT_EQ(f.cache->totalCacheSize(), 40u);
    using Buckets = std::vector<std::pair<std::string, std::vector<uint32_t>>>;
    EXPECT_EQ(f.cache->hitBuckets(), (Buckets{{"0", {7}}, {"1", {}}}));
    f.cache->handleRequestBlocksRemoval(reply({7}));
    EXPECT_EQ(f.cache->totalCacheSize(), 0u);
    EXPECT_EQ(f.cache->blockCount(), 0u);
}

TEST(Cache, DroppedBlockStaysWholeForWhoeverHoldsIt) {
    CacheFixture f;
    f.cache->addBlockToCache(blockOf(3, 100));
    const auto held = f.cache->getBlock(3);
    f.cache->handleRequestBlocksRemoval(reply({3}));
    // The removal drops only the cache's reference, so the holder still sees the block's byte.
    ASSERT_NE(held->blockData, nullptr);
    EXPECT_EQ(held->blockData[0], 3);
}

// The pixels of blocks the agent dropped are written again by the next
// blocks, unless somebody still holds the block; a spare serves a block of
// its size down to half of it.
TEST(Cache, DroppedBlocksLendTheirBuffersToTheNextBlocks) {
    CacheFixture f;
    f.cache->addBlockToCache(blockOf(1, 1000));
    f.cache->addBlockToCache(blockOf(2, 1000));
    const auto held = f.cache->getBlock(2);
    const uint8_t* freed = f.cache->getBlock(1)->blockData.get();
    f.cache->handleRequestBlocksRemoval(reply({1, 2}));

    // A 1000-byte spare serves requests from 500 to 1000 bytes; 400 would need at most 800.
    EXPECT_EQ(f.cache->takeSpareBuffer(400).data, nullptr) << "too large for 400 bytes";
    EXPECT_EQ(f.cache->takeSpareBuffer(1001).data, nullptr) << "too small";
    const auto spare = f.cache->takeSpareBuffer(500);
    EXPECT_EQ(spare.data.get(), freed);
    EXPECT_EQ(spare.length, 1000u);
    EXPECT_EQ(f.cache->takeSpareBuffer(1000).data, nullptr) << "block 2 is still held";
    EXPECT_EQ(held->blockData[0], 2);
}

// Spare buffers never take the cache past the 128 MiB it may reach: new
// blocks push them out, and the cache's end frees them.
TEST(Cache, SpareBuffersStayWithinTheCachesLimit) {
    CacheFixture f;
    const auto spares = [&f] {
        uint32_t count = 0;
        while (f.cache->takeSpareBuffer(kMiB).data) ++count;
        return count;
    };
    for (uint32_t n = 1; n <= 100; ++n) f.cache->addBlockToCache(blockOf(n, kMiB));
    f.cache->handleRequestBlocksRemoval(reply(numbersFrom(1, 100)));
    for (uint32_t n = 101; n <= 200; ++n) f.cache->addBlockToCache(blockOf(n, kMiB));
    // After 100 MiB of blocks are dropped, 100 new blocks bring the cache to 100 MiB, so only 28
    // one-MiB spares fit under 128 MiB.
    EXPECT_EQ(spares(), 28u);

    f.cache->handleRequestBlocksRemoval(reply(numbersFrom(101, 50)));
    f.cache->destroyObject();
    // Spares are gone after destroy even though 50 blocks had just been dropped.
    EXPECT_EQ(spares(), 0u);
}

TEST(Cache, DestroyEmptiesTheCacheAndStopsTheChecks) {
    CacheFixture f;
    for (uint32_t n = 1; n <= 150; ++n) f.cache->addBlockToCache(blockOf(n, kMiB));
    f.cache->destroyObject();
    EXPECT_EQ(f.cache->blockCount(), 0u);
    EXPECT_EQ(f.cache->totalCacheSize(), 0u);
    EXPECT_TRUE(f.cache->hitBuckets().empty());
    for (uint32_t n = 1; n <= 150; ++n) f.cache->addBlockToCache(blockOf(n, kMiB));
    f.nextCheck();
    // Blocks added after destroy reach 150 MiB, yet no request follows because the checks have
    // stopped.
    EXPECT_TRUE(f.requests.empty());
}

}  // namespace
