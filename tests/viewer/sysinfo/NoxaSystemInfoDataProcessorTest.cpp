// The background parsing of replies: newest first, superseded parses
// dropped, results kept per type and announced to the listeners that want
// them.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/sysinfo/NoxaSystemInfoDataProcessor.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"

namespace {

using namespace viewer;
using namespace std::chrono_literals;

// This test delegate accepts only the types listed at construction and records each delivered
// result with its type, in order.
class Listener : public NoxaSystemInfoDataProcessorDelegate {
public:
    explicit Listener(std::vector<int64_t> wanted) : wanted_(std::move(wanted)) {}
    bool supportsDataType(int64_t type) override {
        return std::find(wanted_.begin(), wanted_.end(), type) != wanted_.end();
    }
    void didProcessDataForType(NoxaSystemInfoDataProcessor&, int64_t type,
                               const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) override {
        received.emplace_back(type, result);
    }
    std::vector<std::pair<int64_t, std::shared_ptr<const NoxaSystemInfoParsingResult>>> received;

private:
    std::vector<int64_t> wanted_;
};

const std::string kOneService = "<srvcs><srvc><n>Print Spooler</n></srvc></srvcs>";
const std::string kTwoServices = "<srvcs><srvc><n>A</n></srvc><srvc><n>B</n></srvc></srvcs>";
const std::string kOneProcess = "<procs><proc><n>explorer.exe</n></proc></procs>";

// One worker that starts nothing until the test opens it.
class DataProcessorTest : public testing::Test {
protected:
    // Callbacks posted to the main queue run only when the test drains this headless queue.
    void SetUp() override { platform::MainQueue::install(main); }
    // Resumes and empties the pool before draining the main queue, so every parse finishes and its
    // delivery runs before the processor is reset and the main queue is uninstalled.
    void TearDown() override {
        pool->setSuspended(false);
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
        processor.reset();
        platform::MainQueue::install(nullptr);
    }

    // Takes a snapshot of the pool's operations in pool order, cast to parsing operations so a
    // test can read their priority, cancellation and result.
    std::vector<std::shared_ptr<NoxaSystemInfoParsingOperation>> queued() {
        std::vector<std::shared_ptr<NoxaSystemInfoParsingOperation>> out;
        for (const auto& op : pool->operations()) {
            out.push_back(std::dynamic_pointer_cast<NoxaSystemInfoParsingOperation>(op));
        }
        return out;
    }
    // Opens the suspended pool, waits for every operation, then drains the main queue, where
    // results are delivered.
    void runAll() {
        pool->setSuspended(false);
        pool->waitUntilAllOperationsAreFinished();
        main->drain();
    }

    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>();
    // One worker, created suspended, so nothing runs until runAll or TearDown resumes it.
    std::shared_ptr<platform::PriorityPool> pool = std::make_shared<platform::PriorityPool>(1, true);
    // The key-to-text function returns each key unchanged.
    std::shared_ptr<NoxaSystemInfoDataProcessor> processor =
        NoxaSystemInfoDataProcessor::create([](const std::string& key) { return key; }, pool);
};

// The same listener added twice still receives each wanted type only once, as the two deliveries
// below show.
TEST_F(DataProcessorTest, NewerRepliesGoFirstAndLowerTheOthersDownToNormal) {
    auto listener = std::make_shared<Listener>(std::vector<int64_t>{2, 4});
    processor->addDelegate(listener);
    processor->addDelegate(listener);
    processor->processRawData(kOneService, 4);
    processor->processRawData(kOneProcess, 2);
    auto ops = queued();
    ASSERT_EQ(ops.size(), 2u);
    // The service parse reads 7 and the newer process parse reads 8, so the earlier parse sits one
    // below.
    EXPECT_EQ(ops[0]->priority(), 7);
    EXPECT_EQ(ops[1]->priority(), 8);

    // An operation at normal stays there however many replies follow.
    ops[0]->setPriority(platform::PoolOperation::kNormal);
    processor->processRawData("", 0);
    processor->processRawData("", 3);
    EXPECT_EQ(ops[0]->priority(), 0);
    // The process parse has dropped from 8 to 6 after the two later replies, while the one set to
    // normal stayed at 0.
    EXPECT_EQ(ops[1]->priority(), 6);

    runAll();
    // Newest first (type 3, then 0, then 2), the lowered services last;
    // the listener wanted two of the four types.
    ASSERT_EQ(listener->received.size(), 2u);
    EXPECT_EQ(listener->received[0].first, 2);
    EXPECT_EQ(listener->received[1].first, 4);
    // An empty reply still yields a stored result, with zero entries.
    EXPECT_EQ(processor->recentResultForType(3)->count(), 0u);
}

TEST_F(DataProcessorTest, ANewerReplyOfTheSameTypeCancelsTheOlder) {
    auto listener = std::make_shared<Listener>(std::vector<int64_t>{4});
    processor->addDelegate(listener);
    processor->processRawData(kOneService, 4);
    processor->processRawData(kTwoServices, 4);
    const auto ops = queued();
    ASSERT_EQ(ops.size(), 2u);
    // The older type-4 parse is cancelled as soon as the newer one is queued, before anything
    // runs.
    EXPECT_TRUE(ops[0]->isCancelled());
    runAll();
    EXPECT_EQ(ops[0]->result(), nullptr);  // never ran
    ASSERT_EQ(listener->received.size(), 1u);
    EXPECT_EQ(listener->received[0].second->count(), 2u);
    // The stored result for the type is the very object handed to the listener.
    EXPECT_EQ(processor->recentResultForType(4), listener->received[0].second);
}

// gone is released before the parse runs, so delivery proceeds with a delegate the test no longer
// holds. Unparsable text still produces a stored empty result, delivered only to the listener that
// accepts type 0.
TEST_F(DataProcessorTest, AListenerThatRefusesGetsNothingWhileTheResultIsKept) {
    auto yes = std::make_shared<Listener>(std::vector<int64_t>{0});
    auto no = std::make_shared<Listener>(std::vector<int64_t>{});
    auto gone = std::make_shared<Listener>(std::vector<int64_t>{0});
    processor->addDelegate(yes);
    processor->addDelegate(no);
    processor->addDelegate(gone);
    gone.reset();
    EXPECT_EQ(processor->recentResultForType(0), nullptr);
    processor->processRawData("this is not XML <", 0);
    runAll();
    EXPECT_EQ(yes->received.size(), 1u);
    EXPECT_TRUE(no->received.empty());
    ASSERT_NE(processor->recentResultForType(0), nullptr);
    EXPECT_EQ(processor->recentResultForType(0)->count(), 0u);
}

// Releasing the processor before its queued parse runs means no result reaches the listener
// afterwards.
TEST_F(DataProcessorTest, AProcessorThatIsGoneDropsItsResults) {
    auto listener = std::make_shared<Listener>(std::vector<int64_t>{2});
    processor->addDelegate(listener);
    processor->processRawData(kOneProcess, 2);
    processor.reset();
    runAll();
    EXPECT_TRUE(listener->received.empty());
}

}  // namespace
