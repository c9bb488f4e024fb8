#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/SerialQueue.h"
#include "platform/Timer.h"
#include "viewer/charts/NoxaTimeSeries.h"

namespace viewer {

class NoxaTimeSeriesDataProcessor;

// Hears on the main thread that a processor has new entries.
class NoxaTimeSeriesDataProcessorDelegate {
public:
    virtual ~NoxaTimeSeriesDataProcessorDelegate() = default;
    virtual void timeSeriesDataProcessorDidUpdate(NoxaTimeSeriesDataProcessor& processor) = 0;
};

// The data behind one chart: gathers the samples the chart adds, turns each
// accumulation interval's batch into one entry (a sum or an average), keeps
// running statistics, scales every entry to the largest value seen, and
// tells its listeners. An interval without samples adds a zero entry, so
// the chart moves on while nothing is measured.
//
// Threads: `addData` and the interval timer run on the main thread; both
// enter the processor's serial queue, so adding samples and processing a
// batch never overlap. Listeners are called on the main queue after the
// processing; they read the entries with `processedData`.
class NoxaTimeSeriesDataProcessor : public std::enable_shared_from_this<NoxaTimeSeriesDataProcessor> {
public:
    // Entries kept: a day of one-second columns. Past it the oldest go, so a
    // long session cannot grow the chart without limit.
    static constexpr size_t kMaxEntries = 24 * 3600;

    static std::shared_ptr<NoxaTimeSeriesDataProcessor> init() { return initWithSettings(std::nullopt); }
    static std::shared_ptr<NoxaTimeSeriesDataProcessor> initWithSettings(
        std::optional<NoxaTimeSeriesDataProcessorSettings> settings);
    ~NoxaTimeSeriesDataProcessor();
    NoxaTimeSeriesDataProcessor(const NoxaTimeSeriesDataProcessor&) = delete;
    NoxaTimeSeriesDataProcessor& operator=(const NoxaTimeSeriesDataProcessor&) = delete;

    // Forgets the entries and the statistics.
    void reset();
    void addDelegate(std::weak_ptr<NoxaTimeSeriesDataProcessorDelegate> delegate);
    // Samples in time order; the very first ones are processed at once,
    // later ones at the next tick of the interval timer.
    void addData(const std::vector<NoxaTimeSeriesEntry>& entries);
    // The newest `kMaxEntries` entries, oldest first.
    std::vector<NoxaTimeSeriesEntry> processedData();

    // New settings apply from the next processing; a running timer keeps
    // its interval.
    NoxaTimeSeriesDataProcessorSettings settings();
    void setSettings(NoxaTimeSeriesDataProcessorSettings settings);
    NoxaTimeSeriesDataStatistics statistics();

private:
    explicit NoxaTimeSeriesDataProcessor(NoxaTimeSeriesDataProcessorSettings settings);

    // On the serial queue.
    void triggerAccumulatedDataProcession();
    void processData(const std::vector<NoxaTimeSeriesEntry>& batch);
    void startTimerIfNeeded();

    NoxaTimeSeriesDataProcessorSettings settings_;
    NoxaTimeSeriesDataStatistics statistics_;
    std::vector<NoxaTimeSeriesEntry> timeSeries;
    std::vector<NoxaTimeSeriesEntry> processingTimeSeries;
    platform::Timer processingTimer;
    std::mutex delegatesMutex_;
    std::vector<std::weak_ptr<NoxaTimeSeriesDataProcessorDelegate>> delegates;

    // Last, so that its work drains before the fields it uses go.
    platform::SerialQueue processingQueue{"com.Tembo.chart.data-controller"};
};

}  // namespace viewer
