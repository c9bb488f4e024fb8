#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace viewer {

// One sample of a chart's time series.
struct NoxaTimeSeriesEntry {
    // The raw value over the chart's scale: 0 to 1 for non-negative data.
    double normalizedValue = 0;
    // The measured value: bytes, milliseconds...
    double rawValue = 0;
    // Seconds since 2001-01-01 00:00 UTC.
    double timestamp = 0;

    static NoxaTimeSeriesEntry initWithTimestamp(double timestamp, double rawValue = 0) {
        return {0, rawValue, timestamp};
    }

    // An entry with the first entry's timestamp and the sum of the raw
    // values; none for an empty list.
    static std::optional<NoxaTimeSeriesEntry> sumEntryFromEntries(const std::vector<NoxaTimeSeriesEntry>& entries);
    // As the sum entry, with the mean of the raw values.
    static std::optional<NoxaTimeSeriesEntry> averageEntryFromEntries(
        const std::vector<NoxaTimeSeriesEntry>& entries);
    // `function` 0 sums, 1 averages; any other value gives none.
    static std::optional<NoxaTimeSeriesEntry> processedEntryFromEntries(const std::vector<NoxaTimeSeriesEntry>& entries,
                                                                        uint32_t function);
};

// Count and range of the values a chart has processed.
struct NoxaTimeSeriesDataStatistics {
    int64_t count = 0;
    double maximum = 0;
    double minimum = 0;

    static NoxaTimeSeriesDataStatistics initWithRawData(const std::vector<double>& values);
    // Adds `other`'s values to these. A side that has counted nothing has no
    // minimum of its own: the running statistics start empty, and taking
    // their initial 0 would pin the minimum of positive data at 0 for good.
    void mergeWithStatistics(const NoxaTimeSeriesDataStatistics& other);
    // The chart's scale: the maximum, or the minimum rounded (halves away
    // from zero) when that is not smaller.
    double absMaximum() const;
};

// How a processor reduces each accumulation interval's samples.
struct NoxaTimeSeriesDataProcessorSettings {
    static constexpr uint32_t kSum = 0;
    static constexpr uint32_t kAverage = 1;

    // Seconds; an interval that is not greater than 0 counts as 1.
    double accumulationInterval = 1.0;
    uint32_t processingFunction = kSum;

    static NoxaTimeSeriesDataProcessorSettings defaultSettings() { return {}; }
    static NoxaTimeSeriesDataProcessorSettings initWithAccumulationInteval(double interval, uint32_t function) {
        return {interval, function};
    }
    // The interval used: `accumulationInterval` when it is a usable length.
    double interval() const;
};

// Reduces one batch of samples, in time order, to chart entries: a batch
// within one interval gives one entry; a longer one (a chart's first batch
// may carry a whole session's history) gives one entry per interval of its
// span, each run of samples reduced with its first timestamp and intervals
// without samples filled with zero entries.
std::vector<NoxaTimeSeriesEntry> interpolatedTimeSeries(const std::vector<NoxaTimeSeriesEntry>& batch,
                                                        const NoxaTimeSeriesDataProcessorSettings& settings);

}  // namespace viewer
