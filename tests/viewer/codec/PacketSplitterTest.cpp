#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes the program holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "noxautils/ByteOrder.h"
#include "noxautils/security/VuCRC32.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/LogCapture.h"
#include "viewer/codec/PacketAssembler.h"
#include "viewer/codec/PacketSplitter.h"

using namespace std::chrono_literals;
using noxa::ByteView;
using noxa::Bytes;
using viewer::PacketAssembler;
using viewer::PacketAssemblerManager;
using viewer::PacketSplitter;

namespace {

constexpr uint32_t kClipboardType = 7;
constexpr uint32_t kBlockSize = PacketSplitter::kDefaultMaxBlockSize;

Bytes patterned(size_t size) {
    Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = uint8_t(i * 31 + i / 251);
    return data;
}

uint32_t field(ByteView message, size_t offset) { return noxa::loadLE32(message.data() + offset); }

Bytes ack(uint32_t status, uint32_t splitID) {
    Bytes out(16);
    noxa::storeLE32(out.data(), 2);
    noxa::storeLE32(out.data() + 8, status);
    noxa::storeLE32(out.data() + 12, splitID);
    return out;
}

// Blocks as the splitter hands them out, collected from its split queue.
// Checks on every block that no more than five are unacknowledged.
class BlockInbox {
public:
    explicit BlockInbox(PacketSplitter& splitter) {
        splitter.setOnNewBlockAvailable([this](ByteView block, bool& shouldContinue) {
            std::lock_guard lock(mutex_);
            ++sent_;
            maxInFlight_ = std::max(maxInFlight_, sent_ - acknowledged_);
            blocks_.emplace_back(block.begin(), block.end());
            if (stopAfter_ != 0 && sent_ == stopAfter_) shouldContinue = false;
            arrived_.notify_all();
        });
    }

    bool waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, 10s, [&] { return sent_ >= count; });
    }
    Bytes pop() {
        std::lock_guard lock(mutex_);
        Bytes block = std::move(blocks_.front());
        blocks_.pop_front();
        return block;
    }
    // Counted before the splitter sees the acknowledgement, so a block sent
    // in answer to it is measured against the right window.
    void countAck() {
        std::lock_guard lock(mutex_);
        ++acknowledged_;
    }
    void stopAfter(size_t count) { stopAfter_ = count; }
    size_t sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    size_t maxInFlight() const {
        std::lock_guard lock(mutex_);
        return maxInFlight_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Bytes> blocks_;
    size_t sent_ = 0;
    size_t acknowledged_ = 0;
    size_t maxInFlight_ = 0;
    size_t stopAfter_ = 0;
};

class PacketSplitterTest : public testing::Test {
protected:
    void SetUp() override {
        platform::MainQueue::install(main);
        assembler.setOnPacketAvailable([this](uint32_t type, ByteView packet) {
            delivered.push_back({type, Bytes(packet.begin(), packet.end())});
        });
        assembler.setOnNewBlockProcessed([this](ByteView answer) { acks.emplace_back(answer.begin(), answer.end()); });
    }
    void TearDown() override { platform::MainQueue::install(nullptr); }

    // Blocks of a packet small enough to be cut without acknowledgements.
    std::vector<Bytes> cut(const Bytes& packet, uint32_t blockSize) {
        PacketSplitter splitter;
        std::vector<Bytes> blocks;
        splitter.setOnNewBlockAvailable([&](ByteView block, bool&) { blocks.emplace_back(block.begin(), block.end()); });
        splitter.Add(kClipboardType, packet, blockSize, false);
        return blocks;
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    PacketAssemblerManager assembler;
    std::vector<std::pair<uint32_t, Bytes>> delivered;
    std::vector<Bytes> acks;
};

}  // namespace

namespace {

struct SplitCase {
    const char* name;
    size_t size;
    uint32_t blocks;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitThroughAssembler : public PacketSplitterTest, public testing::WithParamInterface<SplitCase> {};

}  // namespace

// Splits carried through to an assembler and its acknowledgements back: the
// block headers, the five-block window and the reassembled packet.
TEST_P(SplitThroughAssembler, TravelsWithAcknowledgements) {
    const SplitCase& c = GetParam();
    PacketSplitter splitter;
    BlockInbox inbox(splitter);
    const Bytes packet = patterned(c.size);
    splitter.Add(kClipboardType, packet);

    // Up to five blocks go out before any acknowledgement.
    ASSERT_TRUE(inbox.waitFor(std::min<uint32_t>(c.blocks, 5)));
    size_t position = 0;
    for (uint32_t number = 1; number <= c.blocks; ++number) {
        ASSERT_TRUE(inbox.waitFor(number));
        const Bytes block = inbox.pop();
        const uint32_t dataLength = std::min<size_t>(kBlockSize, c.size - position);
        ASSERT_EQ(block.size(), 44 + dataLength);
        const std::vector<uint32_t> expected = {1, dataLength + 28, 0, 1, kClipboardType, uint32_t(c.size),
                                                noxa::VuCRC32::CRC32(packet), 44, dataLength, number, c.blocks};
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(field(block, i * 4), expected[i]) << "field " << i;
        EXPECT_TRUE(std::equal(block.begin() + 44, block.end(), packet.begin() + position));
        position += dataLength;

        assembler.HandleNewBlock(block);
        ASSERT_EQ(acks.size(), number);
        EXPECT_EQ(acks.back(), ack(1, 1));
        inbox.countAck();
        splitter.HandlePacketFromAssembler(acks.back());
    }
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, kClipboardType);
    EXPECT_EQ(delivered[0].second, packet);
    EXPECT_EQ(inbox.sent(), c.blocks);
    EXPECT_LE(inbox.maxInFlight(), 5u);
    EXPECT_EQ(assembler.GetProgress(), -1) << "the finished assembler is gone";
}

INSTANTIATE_TEST_SUITE_P(OneBlockToEight, SplitThroughAssembler,
                         testing::Values(SplitCase{"OneFullBlock", 131072, 1}, SplitCase{"OneByteOver", 131073, 2},
                                         SplitCase{"OneMebibyte", 1 << 20, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacketSplitterTest, TheWindowHoldsTheSixthBlockUntilTheFirstAcknowledgement) {
    PacketSplitter splitter;
    BlockInbox inbox(splitter);
    splitter.Add(kClipboardType, patterned(1 << 20));
    ASSERT_TRUE(inbox.waitFor(5));
    // Acknowledgements of other splits and refusals of other ids open nothing.
    splitter.HandlePacketFromAssembler(ack(1, 9));
    splitter.HandlePacketFromAssembler(ack(2, 9));
    inbox.countAck();
    splitter.HandlePacketFromAssembler(ack(1, 1));
    ASSERT_TRUE(inbox.waitFor(6));
    EXPECT_EQ(inbox.sent(), 6u);
    EXPECT_EQ(inbox.maxInFlight(), 5u);
    splitter.StopAllSplitters();
}

TEST_F(PacketSplitterTest, EmptyPacketsAreNotSplit) {
    LogCapture log;
    PacketSplitter splitter;
    BlockInbox inbox(splitter);
    splitter.Add(kClipboardType, Bytes{});
    EXPECT_TRUE(log.contains("PacketSplitter::Add - Invalid data..."));
    EXPECT_EQ(splitter.GetActiveSplitters(), 0u);
    EXPECT_EQ(inbox.sent(), 0u);
}

// A refusal from the peer, or an owner that cannot send, ends the split
// after the blocks already sent; the split leaves the list.
TEST_F(PacketSplitterTest, ARefusalOrAClearedContinueFlagStopsTheSplit) {
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refusal" : "continue flag");
        PacketSplitter splitter;
        BlockInbox inbox(splitter);
        if (!refuse) inbox.stopAfter(2);
        auto split = std::async(std::launch::async, [&] { splitter.Add(kClipboardType, patterned(1 << 20), kBlockSize, false); });
        ASSERT_TRUE(inbox.waitFor(refuse ? 5 : 2));
        if (refuse) splitter.HandlePacketFromAssembler(ack(2, 1));
        ASSERT_EQ(split.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(inbox.sent(), refuse ? 5u : 2u);
        EXPECT_EQ(splitter.GetActiveSplitters(), 0u);
    }
}

TEST_F(PacketSplitterTest, TwoSplitsAreReassembledSideBySide) {
    const Bytes first = patterned(1000);
    const Bytes second = patterned(700);
    PacketSplitter splitter;
    std::vector<Bytes> blocks;
    splitter.setOnNewBlockAvailable([&](ByteView block, bool&) { blocks.emplace_back(block.begin(), block.end()); });
    splitter.Add(kClipboardType, first, 400, false);
    splitter.Add(kClipboardType + 1, second, 400, false);
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(field(blocks[3], 12), 2u) << "the second split has the next id";
    for (size_t i : {0, 3, 1, 4, 2}) assembler.HandleNewBlock(blocks[i]);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0], std::make_pair(kClipboardType + 1, second));
    EXPECT_EQ(delivered[1], std::make_pair(kClipboardType, first));
}

namespace {

struct FaultyBlockCase {
    const char* name;
    std::function<void(std::vector<Bytes>&)> spoil;
    // Whether a block is refused, or all are accepted and the packet is
    // dropped at the end.
    bool refused;
    const char* logLine;
};

void PrintTo(const FaultyBlockCase& c, std::ostream* os) { *os << c.name; }

class FaultyBlocks : public PacketSplitterTest, public testing::WithParamInterface<FaultyBlockCase> {};

}  // namespace

// Blocks a faulty or hostile peer could send: each is answered, nothing
// wrong is stored or delivered.
TEST_P(FaultyBlocks, AreRefusedOrNotDelivered) {
    const FaultyBlockCase& c = GetParam();
    LogCapture log;
    std::vector<Bytes> blocks = cut(patterned(1000), 400);
    c.spoil(blocks);
    for (const Bytes& block : blocks) assembler.HandleNewBlock(block);
    EXPECT_TRUE(delivered.empty());
    ASSERT_EQ(acks.size(), blocks.size()) << "every block is answered";
    const bool anyRefused =
        std::any_of(acks.begin(), acks.end(), [](const Bytes& answer) { return field(answer, 8) == 2; });
    EXPECT_EQ(anyRefused, c.refused);
    EXPECT_TRUE(log.contains(c.logLine));
}

INSTANTIATE_TEST_SUITE_P(
    PeerFaults, FaultyBlocks,
    testing::Values(
        FaultyBlockCase{"DataLengthDisagreesWithTheSize", [](auto& b) { noxa::storeLE32(b[0].data() + 32, 99); }, true,
                        "Invalid data size..."},
        FaultyBlockCase{"HeaderLengthOtherThan44", [](auto& b) { noxa::storeLE32(b[0].data() + 28, 40); }, true,
                        "Invalid data size..."},
        FaultyBlockCase{"TotalAboveTheCap",
                        [](auto& b) { noxa::storeLE32(b[0].data() + 20, PacketAssembler::kMaxPacketSize + 1); }, true,
                        "is above the limit of"},
        FaultyBlockCase{"BlockBeyondTheAnnouncedTotal",
                        [](auto& b) { for (auto& each : b) noxa::storeLE32(each.data() + 20, 500); }, true,
                        "Received block would write past end of packet..."},
        FaultyBlockCase{"TooShortToBeABlock", [](auto& b) { b[2].resize(30); }, true, "Missing data..."},
        // The stream checksum forgets most of what came before a byte with
        // its top bit set, so the change sits in the packet's last byte.
        FaultyBlockCase{"CorruptedData", [](auto& b) { b[2].back() ^= 0x01; }, false, "CRC Mismatch - "},
        FaultyBlockCase{"LastBlockBeforeAllTheBytes", [](auto& b) { b.erase(b.begin() + 1); }, false,
                        "Packet incomplete - "}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
// Memory follows the bytes a split brought, not the size its blocks
// announce: first blocks of sixteen splits that each announce the largest
// packet (4 GiB together) cost a few kilobytes, and each split still
// delivers once its bytes arrive.
TEST_F(PacketSplitterTest, AnnouncedSizesTakeNoMemoryBeforeTheirBytesCome) {
    const Bytes packet = patterned(800);
    std::vector<Bytes> blocks = cut(packet, 400);
    ASSERT_EQ(blocks.size(), 2u);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (uint32_t split = 1; split <= 16; ++split) {
        Bytes first = blocks[0];
        noxa::storeLE32(first.data() + 12, split);
        noxa::storeLE32(first.data() + 20, PacketAssembler::kMaxPacketSize);
        assembler.HandleNewBlock(first);
    }
    EXPECT_LT(__sanitizer_get_current_allocated_bytes() - before, size_t{1} << 20);
    EXPECT_EQ(assembler.GetProgress(), 50);
    ASSERT_EQ(acks.size(), 16u);
    EXPECT_EQ(field(acks.back(), 8), 1u) << "accepted";

    // A split that announced its true size completes as before.
    assembler.HandleNewBlock(blocks[0]);
    assembler.HandleNewBlock(blocks[1]);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].second, packet);
}
#endif

// A split whose last block never comes is dropped after the time-out; each
// block starts the wait afresh.
TEST_F(PacketSplitterTest, AnUnfinishedSplitIsDroppedAfterTheTimeOut) {
    const std::vector<Bytes> blocks = cut(patterned(1000), 400);
    assembler.HandleNewBlock(blocks[0]);
    clock->advance(PacketAssemblerManager::kAssemblyTimeout - 1s);
    main->drain();
    assembler.HandleNewBlock(blocks[1]);
    EXPECT_EQ(assembler.GetProgress(), 66);
    clock->advance(PacketAssemblerManager::kAssemblyTimeout - 1s);
    main->drain();
    EXPECT_EQ(assembler.GetProgress(), 66) << "still waiting: the second block came late";
    clock->advance(1s);
    main->drain();
    EXPECT_EQ(assembler.GetProgress(), -1);

    // The last block now starts a new assembler that never saw the first
    // bytes: nothing is delivered.
    assembler.HandleNewBlock(blocks[2]);
    EXPECT_TRUE(delivered.empty());
}

namespace {

Bytes asSplit(Bytes block, uint32_t splitID) {
    noxa::storeLE32(block.data() + 12, splitID);
    return block;
}

}  // namespace

// A peer that opens split after split, or sends more than the splits may
// hold together, is refused at the limit; a split refused for room is
// dropped, and the others go on.
TEST_F(PacketSplitterTest, SplitsAndTheirBytesAreBoundedTogether) {
    PacketAssemblerManager bounded(viewer::AssemblyLimits{2, 1500});
    bounded.setOnPacketAvailable([this](uint32_t type, ByteView packet) {
        delivered.push_back({type, Bytes(packet.begin(), packet.end())});
    });
    bounded.setOnNewBlockProcessed([this](ByteView answer) { acks.emplace_back(answer.begin(), answer.end()); });
    const Bytes packet = patterned(1000);
    const std::vector<Bytes> blocks = cut(packet, 400);
    ASSERT_EQ(blocks.size(), 3u);

    bounded.HandleNewBlock(asSplit(blocks[0], 1));
    bounded.HandleNewBlock(asSplit(blocks[0], 2));
    bounded.HandleNewBlock(asSplit(blocks[0], 3));
    ASSERT_EQ(acks.size(), 3u);
    EXPECT_EQ(acks[2], ack(2, 3)) << "a third split is refused under its own id";
    EXPECT_EQ(bounded.GetProgress(), 33) << "and kept nowhere";

    // 800 bytes held; split 1 grows to 800 (1200 in all), split 2 would
    // take 1600.
    bounded.HandleNewBlock(asSplit(blocks[1], 1));
    bounded.HandleNewBlock(asSplit(blocks[1], 2));
    ASSERT_EQ(acks.size(), 5u);
    EXPECT_EQ(acks[3], ack(1, 1));
    EXPECT_EQ(acks[4], ack(2, 2));
    EXPECT_EQ(bounded.GetProgress(), 66) << "split 2 is gone";

    bounded.HandleNewBlock(asSplit(blocks[2], 1));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].second, packet);
    bounded.HandleNewBlock(asSplit(blocks[0], 4));
    EXPECT_EQ(acks.back(), ack(1, 4)) << "room again for a new split";
}

// A refused first block leaves neither an assembler nor a time-out behind.
TEST_F(PacketSplitterTest, ARefusedFirstBlockLeavesNothingBehind) {
    const std::vector<Bytes> blocks = cut(patterned(1000), 400);
    Bytes shortBlock = blocks[0];
    shortBlock.resize(30);
    Bytes tooLarge = blocks[0];
    noxa::storeLE32(tooLarge.data() + 20, PacketAssembler::kMaxPacketSize + 1);
    for (const Bytes& block : {shortBlock, tooLarge}) {
        assembler.HandleNewBlock(block);
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(field(acks.back(), 8), 2u) << "refused";
        EXPECT_EQ(assembler.GetProgress(), -1);
    }
    clock->advance(PacketAssemblerManager::kAssemblyTimeout);
    EXPECT_EQ(main->drain(), 0u);
}
