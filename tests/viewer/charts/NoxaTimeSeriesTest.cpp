/*
 * Exercises the time-series pipeline stage by stage: combining samples into one entry, the
 * statistics that set the chart scale, interpolation of a batch into one column per accumulation
 * interval, and NoxaTimeSeriesDataProcessor itself. The processor tests install a
 * HeadlessMainQueue driven by a FakeClock. Queued delegate callbacks therefore run only on drain,
 * and interval processing happens only when tick advances the clock. Results are compared as
 * timestamp and raw-value pairs or as normalized values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/charts/NoxaTimeSeries.h"
#include "viewer/charts/NoxaTimeSeriesDataProcessor.h"

namespace {

using namespace std::chrono_literals;
using viewer::NoxaTimeSeriesDataProcessor;
using viewer::NoxaTimeSeriesDataProcessorSettings;
using viewer::NoxaTimeSeriesDataStatistics;
using viewer::NoxaTimeSeriesEntry;

using Entries = std::vector<NoxaTimeSeriesEntry>;

Entries samples(const std::vector<std::pair<double, double>>& timeAndValue) {
    Entries entries;
    for (const auto& [time, value] : timeAndValue) entries.push_back(NoxaTimeSeriesEntry::initWithTimestamp(time, value));
    return entries;
}

std::vector<std::pair<double, double>> timesAndValues(const Entries& entries) {
    std::vector<std::pair<double, double>> result;
    for (const auto& entry : entries) result.emplace_back(entry.timestamp, entry.rawValue);
    return result;
}

std::vector<double> normalized(const Entries& entries) {
    std::vector<double> result;
    for (const auto& entry : entries) result.push_back(entry.normalizedValue);
    return result;
}

TEST(NoxaTimeSeriesEntryTest, SumAndAverageTakeTheFirstTimestamp) {
    const Entries three = samples({{10, 1}, {10.5, 2}, {10.9, 6}});
    EXPECT_FALSE(NoxaTimeSeriesEntry::sumEntryFromEntries({}));
    EXPECT_FALSE(NoxaTimeSeriesEntry::averageEntryFromEntries({}));
    // Function 0 sums and 1 averages: 1 + 2 + 6 gives 9, and 9 / 3 gives 3, both stamped 10, the
    // first sample's time. Code 2 gives nothing.
    const auto sum = NoxaTimeSeriesEntry::processedEntryFromEntries(three, 0);
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->timestamp, 10);
    EXPECT_EQ(sum->rawValue, 9);
    const auto average = NoxaTimeSeriesEntry::processedEntryFromEntries(three, 1);
    ASSERT_TRUE(average);
    EXPECT_EQ(average->rawValue, 3);
    EXPECT_FALSE(NoxaTimeSeriesEntry::processedEntryFromEntries(three, 2));
}

// AbsMaximum expects the maximum when it exceeds the minimum, and otherwise the minimum rounded
// half away from zero. So 2.5 gives 3 and −2.5 gives −3.
struct ScaleCase {
    const char* name;
    double maximum;
    double minimum;
    double absMaximum;
};

class AbsMaximum : public testing::TestWithParam<ScaleCase> {};

TEST_P(AbsMaximum, IsTheMaximumOrTheRoundedMinimum) {
    NoxaTimeSeriesDataStatistics statistics;
    statistics.count = 1;
    statistics.maximum = GetParam().maximum;
    statistics.minimum = GetParam().minimum;
    EXPECT_EQ(statistics.absMaximum(), GetParam().absMaximum);
}

INSTANTIATE_TEST_SUITE_P(Cases, AbsMaximum,
                         testing::Values(ScaleCase{"EqualRoundsUp", 4.6, 4.6, 5}, ScaleCase{"Larger", 10, 2, 10},
                                         ScaleCase{"HalfAwayFromZero", 2, 2.5, 3},
                                         ScaleCase{"NegativeHalfAwayFromZero", -3.5, -2.5, -3},
                                         ScaleCase{"Zero", 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoxaTimeSeriesStatisticsTest, MergingCountsBothAndTakesTheMinimumOfWhatWasCounted) {
    NoxaTimeSeriesDataStatistics running;
    running.mergeWithStatistics(NoxaTimeSeriesDataStatistics::initWithRawData({7, 3, 5}));
    EXPECT_EQ(running.count, 3);
    EXPECT_EQ(running.maximum, 7);
    EXPECT_EQ(running.minimum, 3) << "the empty start has no minimum of its own";
    running.mergeWithStatistics(NoxaTimeSeriesDataStatistics::initWithRawData({9, 4}));
    EXPECT_EQ(running.count, 5);
    EXPECT_EQ(running.maximum, 9);
    EXPECT_EQ(running.minimum, 3);
    running.mergeWithStatistics(NoxaTimeSeriesDataStatistics::initWithRawData({}));
    EXPECT_EQ(running.count, 5);
    EXPECT_EQ(running.minimum, 3);
}

// Function selects sum (0), average (1) or an unknown code. Batch holds the raw samples, and
// entries holds the expected pairs at a 1.0 interval.
struct BatchCase {
    const char* name;
    uint32_t function;
    std::vector<std::pair<double, double>> batch;
    std::vector<std::pair<double, double>> entries;
};

class Interpolation : public testing::TestWithParam<BatchCase> {};

TEST_P(Interpolation, GivesOneEntryPerIntervalOfTheBatch) {
    const auto settings = NoxaTimeSeriesDataProcessorSettings::initWithAccumulationInteval(1.0, GetParam().function);
    EXPECT_EQ(timesAndValues(viewer::interpolatedTimeSeries(samples(GetParam().batch), settings)),
              GetParam().entries);
}

// RunsPerInterval sums 1 + 2 at 0 and 4 + 8 at 1.0, and leaves 16 alone at 2.0. GapsAreZeroColumns
// averages 2 and 4 to 3, fills 1 and 2 with zero columns, then averages 6 and 10 to 8 at 3.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, Interpolation,
    testing::Values(BatchCase{"Empty", 0, {}, {}}, BatchCase{"OneSample", 1, {{5, 8}}, {{5, 8}}},
                    // Measured from the second sample: the first may lie
                    // further back.
                    BatchCase{"WithinOneIntervalOfTheSecondSample", 0, {{3, 1}, {4.2, 2}, {5.2, 4}}, {{3, 7}}},
                    BatchCase{"RunsPerInterval", 0, {{0, 1}, {0.5, 2}, {1.0, 4}, {1.75, 8}, {2.0, 16}},
                              {{0, 3}, {1.0, 12}, {2.0, 16}}},
                    BatchCase{"GapsAreZeroColumns", 1, {{0, 2}, {0.5, 4}, {3.25, 6}, {3.5, 10}},
                              {{0, 3}, {1, 0}, {2, 0}, {3.25, 8}}},
                    BatchCase{"UnknownFunctionGivesNothing", 9, {{0, 1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InterpolationTest, AFarSampleFillsADayOfColumnsAtMost) {
    const auto entries = viewer::interpolatedTimeSeries(samples({{0, 1}, {0.5, 1}, {1e12, 5}}),
                                                        NoxaTimeSeriesDataProcessorSettings::defaultSettings());
    // The far sample would need about 1e12 columns. The expectation allows one entry for the
    // opening run, one for the far sample and 24 × 60 × 60 zero columns in between.
    EXPECT_EQ(entries.size(), 2u + 24 * 60 * 60);
    EXPECT_EQ(entries.back().rawValue, 5);
}

// Counts delegate callbacks and keeps a copy of the processed data as it stood at the latest one.
class Listener : public viewer::NoxaTimeSeriesDataProcessorDelegate {
public:
    void timeSeriesDataProcessorDidUpdate(NoxaTimeSeriesDataProcessor& processor) override {
        ++updates;
        seen = processor.processedData();
    }
    int updates = 0;
    Entries seen;
};

class ProcessorTest : public testing::Test {
protected:
    void SetUp() override { platform::MainQueue::install(main); }
    // Drops the processor and drains first, so any callbacks it queued run while the fake queue is
    // still installed.
    void TearDown() override {
        processor.reset();
        main->drain();
        platform::MainQueue::install(nullptr);
    }
    // Advances the fake clock by one second and runs whatever became due.
    void tick() {
        clock->advance(1s);
        main->drain();
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<NoxaTimeSeriesDataProcessor> processor = NoxaTimeSeriesDataProcessor::init();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
};

TEST_F(ProcessorTest, TheFirstDataIsProcessedAtOnceAndLaterDataAtTheTick) {
    processor->addDelegate(listener);
    processor->addData(samples({{100, 4}}));
    EXPECT_EQ(timesAndValues(processor->processedData()), (std::vector<std::pair<double, double>>{{100, 4}}));
    EXPECT_EQ(listener->updates, 0) << "listeners hear on the main queue";
    main->drain();
    EXPECT_EQ(listener->updates, 1);
    EXPECT_EQ(normalized(listener->seen), (std::vector<double>{1.0}));

    // Samples at 101 and 101.5 share one interval and are summed to 2. That normalizes to 2 / 4 =
    // 0.5 against the first sample's 4.
    processor->addData(samples({{101, 1}, {101.5, 1}}));
    EXPECT_EQ(processor->processedData().size(), 1u);
    tick();
    EXPECT_EQ(timesAndValues(processor->processedData()),
              (std::vector<std::pair<double, double>>{{100, 4}, {101, 2}}));
    EXPECT_EQ(normalized(processor->processedData()), (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(listener->updates, 2);
}

TEST_F(ProcessorTest, AnEmptyIntervalAddsAZeroColumnAtTimestampZero) {
    // Nothing arrives before the tick, so the new column carries raw value 0 and timestamp 0
    // rather than the tick's time.
    processor->addData(samples({{100, 4}}));
    tick();
    const auto entries = processor->processedData();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].timestamp, 0);
    EXPECT_EQ(entries[1].rawValue, 0);
}

TEST_F(ProcessorTest, ALargerValueRescalesEveryColumnASmallerOneKeepsTheScale) {
    // The 2 is processed at once and the 8 waits for the tick. After the tick, 8 sets the scale,
    // so 2 normalizes to 0.25. The later 4 gives 0.5 without touching the earlier columns.
    processor->addData(samples({{100, 2}}));
    processor->addData(samples({{101, 8}}));
    tick();
    EXPECT_EQ(normalized(processor->processedData()), (std::vector<double>{0.25, 1.0}));
    processor->addData(samples({{102, 4}}));
    tick();
    EXPECT_EQ(normalized(processor->processedData()), (std::vector<double>{0.25, 1.0, 0.5}));
}

TEST_F(ProcessorTest, AllZeroDataKeepsTheScaleAtOne) {
    // Three entries result: the first sample plus one zero column per tick.
    processor->addData(samples({{100, 0}}));
    tick();
    tick();
    for (const auto& entry : processor->processedData()) EXPECT_EQ(entry.normalizedValue, 0);
    EXPECT_EQ(processor->processedData().size(), 3u);
}

TEST_F(ProcessorTest, TheSeriesKeepsItsNewestEntriesUpToItsCap) {
    processor->addData(samples({{0, 1}, {0.5, 1}, {1e6, 5}}));  // more than a day of columns
    auto entries = processor->processedData();
    ASSERT_EQ(entries.size(), NoxaTimeSeriesDataProcessor::kMaxEntries);
    EXPECT_EQ(entries.back().rawValue, 5);
    // Once the cap is reached, a new column pushes out the oldest. The size stays at kMaxEntries,
    // and the previous newest moves to second last.
    processor->addData(samples({{1e6 + 1, 7}}));
    tick();
    entries = processor->processedData();
    ASSERT_EQ(entries.size(), NoxaTimeSeriesDataProcessor::kMaxEntries);
    EXPECT_EQ(entries.back().rawValue, 7);
    EXPECT_EQ(entries[entries.size() - 2].rawValue, 5);
}

TEST_F(ProcessorTest, AverageSettingsApplyFromTheNextProcessing) {
    // The first sample is processed at once under the default settings. The average function set
    // next applies only to the batch handled at the tick, where 2 and 6 give 4.
    processor->addData(samples({{100, 4}}));
    processor->setSettings(NoxaTimeSeriesDataProcessorSettings::initWithAccumulationInteval(1.0, 1));
    processor->addData(samples({{101, 2}, {101.5, 6}}));
    tick();
    EXPECT_EQ(processor->processedData().back().rawValue, 4);
    // Reset empties both the processed data and the statistics.
    processor->reset();
    EXPECT_TRUE(processor->processedData().empty());
    EXPECT_EQ(processor->statistics().count, 0);
}

}  // namespace
