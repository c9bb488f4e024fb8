/*
 * Turns chart samples into entries. The entry helpers sum or average a list into one entry stamped
 * with its first timestamp. The statistics track the count and range of processed values and give
 * the chart's scale. `interpolatedTimeSeries` cuts a batch into runs one interval long, reduces
 * each run through `processedEntryFromEntries` and fills skipped intervals with zero entries.
 */
#include "viewer/charts/NoxaTimeSeries.h"

#include <algorithm>
#include <cmath>

namespace viewer {

namespace {

// A gap longer than this many intervals is not filled further: a sample
// far from the others (a clock change) must not make millions of columns.
constexpr double kMaxFilledIntervals = 24 * 60 * 60;

}  // namespace

std::optional<NoxaTimeSeriesEntry> NoxaTimeSeriesEntry::sumEntryFromEntries(
    const std::vector<NoxaTimeSeriesEntry>& entries) {
    // No samples give no entry, and `averageEntryFromEntries` relies on this, so its division
    // never sees a size of 0.
    if (entries.empty()) return std::nullopt;
    double sum = 0;
    for (const auto& entry : entries) sum += entry.rawValue;
    // Example: {t 10, 2} and {t 10.4, 3} give {t 10, 5}, with the normalized value left at 0 for
    // the processor to set.
    return initWithTimestamp(entries.front().timestamp, sum);
}

std::optional<NoxaTimeSeriesEntry> NoxaTimeSeriesEntry::averageEntryFromEntries(
    const std::vector<NoxaTimeSeriesEntry>& entries) {
    auto entry = sumEntryFromEntries(entries);
    // Continuing the example, 5 over 2 samples gives 2.5, still stamped 10.
    if (entry) entry->rawValue /= static_cast<double>(entries.size());
    return entry;
}

std::optional<NoxaTimeSeriesEntry> NoxaTimeSeriesEntry::processedEntryFromEntries(
    const std::vector<NoxaTimeSeriesEntry>& entries, uint32_t function) {
    switch (function) {
    case NoxaTimeSeriesDataProcessorSettings::kSum:
        return sumEntryFromEntries(entries);
    case NoxaTimeSeriesDataProcessorSettings::kAverage:
        return averageEntryFromEntries(entries);
    default:
        return std::nullopt;
    }
}

NoxaTimeSeriesDataStatistics NoxaTimeSeriesDataStatistics::initWithRawData(const std::vector<double>& values) {
    NoxaTimeSeriesDataStatistics statistics;
    if (values.empty()) return statistics;
    statistics.count = static_cast<int64_t>(values.size());
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    statistics.minimum = *smallest;
    statistics.maximum = *largest;
    return statistics;
}

void NoxaTimeSeriesDataStatistics::mergeWithStatistics(const NoxaTimeSeriesDataStatistics& other) {
    // Example: empty statistics merged with {count 3, minimum 4, maximum 9} give minimum 4.
    if (other.count > 0) minimum = count > 0 ? std::min(minimum, other.minimum) : other.minimum;
    count += other.count;
    maximum = std::max(maximum, other.maximum);
}

double NoxaTimeSeriesDataStatistics::absMaximum() const {
    // Example: a single value 2.6 gives minimum and maximum 2.6; the rounded 3 is larger, so the
    // scale is 3.
    const double roundedMinimum = std::round(minimum);
    return maximum > roundedMinimum ? maximum : roundedMinimum;
}

double NoxaTimeSeriesDataProcessorSettings::interval() const {
    // NaN, infinite, zero and negative intervals all fall back to 1 s, so callers can divide by
    // the result.
    return std::isfinite(accumulationInterval) && accumulationInterval > 0 ? accumulationInterval : 1.0;
}

std::vector<NoxaTimeSeriesEntry> interpolatedTimeSeries(const std::vector<NoxaTimeSeriesEntry>& batch,
                                                        const NoxaTimeSeriesDataProcessorSettings& settings) {
    std::vector<NoxaTimeSeriesEntry> entries;
    const uint32_t function = settings.processingFunction;
    // A function other than sum or average yields no entry, so such runs are dropped from the
    // result.
    const auto reduce = [&](const std::vector<NoxaTimeSeriesEntry>& run) {
        if (auto entry = NoxaTimeSeriesEntry::processedEntryFromEntries(run, function)) entries.push_back(*entry);
    };
    if (batch.empty()) return entries;
    const double interval = settings.interval();
    // Measured from the second sample, as the one-column rule has it.
    const double reference = batch[std::min<size_t>(1, batch.size() - 1)].timestamp;
    if (std::all_of(batch.begin(), batch.end(),
                    [&](const NoxaTimeSeriesEntry& sample) { return sample.timestamp - reference <= interval; })) {
        reduce(batch);
        return entries;
    }
    std::vector<NoxaTimeSeriesEntry> run;
    double runStart = batch.front().timestamp;
    for (const auto& sample : batch) {
        // Example, interval 1: samples at 0, 0.5, 2.7 and 3.1 fail the one-entry test (3.1 - 0.5 >
        // 1). 0 and 0.5 form a run reduced at 0. 2.7 closes that run, and floor(2.7 / 1) - 1 = 1
        // zero entry goes at 1. 2.7 and 3.1 form the last run, reduced at 2.7.
        if (!run.empty() && sample.timestamp - runStart >= interval) {
            reduce(run);
            run.clear();
            // The intervals between this run and the next sample that
            // saw nothing.
            const double empty = std::floor((sample.timestamp - runStart) / interval) - 1;
            const double filled = std::min(empty, kMaxFilledIntervals);
            for (double k = 1; k <= filled; ++k) {
                entries.push_back(NoxaTimeSeriesEntry::initWithTimestamp(runStart + k * interval));
            }
            // Runs start at a sample's own timestamp, not on a fixed grid, so entry times follow
            // the data.
            runStart = sample.timestamp;
        }
        run.push_back(sample);
    }
    // The final run is reduced after the loop and always holds at least the last sample.
    reduce(run);
    return entries;
}

}  // namespace viewer
