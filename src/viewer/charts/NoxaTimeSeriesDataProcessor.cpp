/*
 * Runs one chart's processor. Samples from `addData` wait in `processingTimeSeries` until the
 * first batch or a timer tick hands them to `processData`. That method interpolates them into
 * entries, scales them, merges the statistics, trims the history and posts an update to the
 * listeners. Entry, setting and statistic fields are touched only inside `processingQueue.sync`,
 * and the delegate list has its own mutex.
 */
#include "viewer/charts/NoxaTimeSeriesDataProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "platform/MainQueue.h"

namespace viewer {

std::shared_ptr<NoxaTimeSeriesDataProcessor> NoxaTimeSeriesDataProcessor::initWithSettings(
    std::optional<NoxaTimeSeriesDataProcessorSettings> settings) {
    // The object is built with `new` because the constructor is private, and `std::make_shared`
    // cannot reach it.
    return std::shared_ptr<NoxaTimeSeriesDataProcessor>(
        new NoxaTimeSeriesDataProcessor(settings.value_or(NoxaTimeSeriesDataProcessorSettings::defaultSettings())));
}

NoxaTimeSeriesDataProcessor::NoxaTimeSeriesDataProcessor(NoxaTimeSeriesDataProcessorSettings settings)
    : settings_(settings) {}

// Cancelling the timer keeps ticks from running once the processor is gone.
NoxaTimeSeriesDataProcessor::~NoxaTimeSeriesDataProcessor() { processingTimer.cancel(); }

void NoxaTimeSeriesDataProcessor::reset() {
    processingQueue.sync([this] {
        timeSeries.clear();
        statistics_ = {};
    });
}

void NoxaTimeSeriesDataProcessor::addDelegate(std::weak_ptr<NoxaTimeSeriesDataProcessorDelegate> delegate) {
    std::lock_guard lock(delegatesMutex_);
    // Expired listeners are pruned on each add, and the same listener added twice is called twice.
    std::erase_if(delegates, [](const auto& held) { return held.expired(); });
    delegates.push_back(std::move(delegate));
}

void NoxaTimeSeriesDataProcessor::addData(const std::vector<NoxaTimeSeriesEntry>& entries) {
    if (entries.empty()) return;
    processingQueue.sync([&] {
        processingTimeSeries.insert(processingTimeSeries.end(), entries.begin(), entries.end());
        // Only while nothing has been processed is the batch reduced at once, so a new chart shows
        // data without waiting a whole interval.
        if (timeSeries.empty()) triggerAccumulatedDataProcession();
        startTimerIfNeeded();
    });
}

std::vector<NoxaTimeSeriesEntry> NoxaTimeSeriesDataProcessor::processedData() {
    std::vector<NoxaTimeSeriesEntry> copy;
    processingQueue.sync([&] { copy = timeSeries; });
    return copy;
}

NoxaTimeSeriesDataProcessorSettings NoxaTimeSeriesDataProcessor::settings() {
    NoxaTimeSeriesDataProcessorSettings copy;
    processingQueue.sync([&] { copy = settings_; });
    return copy;
}

void NoxaTimeSeriesDataProcessor::setSettings(NoxaTimeSeriesDataProcessorSettings settings) {
    processingQueue.sync([&] { settings_ = settings; });
}

NoxaTimeSeriesDataStatistics NoxaTimeSeriesDataProcessor::statistics() {
    NoxaTimeSeriesDataStatistics copy;
    processingQueue.sync([&] { copy = statistics_; });
    return copy;
}

void NoxaTimeSeriesDataProcessor::startTimerIfNeeded() {
    // An existing timer is kept, which is why a settings change leaves a running timer's period
    // alone.
    if (processingTimer.isValid()) return;
    const auto interval = std::chrono::duration_cast<platform::Duration>(
        std::chrono::duration<double>(settings_.interval()));
    processingTimer = platform::MainQueue::shared().every(interval, [weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self) return;
        self->processingQueue.sync([&] { self->triggerAccumulatedDataProcession(); });
    });
}

void NoxaTimeSeriesDataProcessor::triggerAccumulatedDataProcession() {
    // An interval that saw no samples still adds its column, at 0.
    const std::vector<NoxaTimeSeriesEntry> batch =
        processingTimeSeries.empty() ? std::vector{NoxaTimeSeriesEntry::initWithTimestamp(0)}
                                     : std::move(processingTimeSeries);
    // A moved-from vector is left unspecified; clearing it makes it empty for the next samples.
    processingTimeSeries.clear();
    processData(batch);
    startTimerIfNeeded();
}

void NoxaTimeSeriesDataProcessor::processData(const std::vector<NoxaTimeSeriesEntry>& batch) {
    if (batch.empty()) return;
    std::vector<NoxaTimeSeriesEntry> entries = interpolatedTimeSeries(batch, settings_);
    std::vector<double> values;
    values.reserve(entries.size());
    for (const auto& entry : entries) values.push_back(entry.rawValue);
    const auto fresh = NoxaTimeSeriesDataStatistics::initWithRawData(values);
    // A scale of 0 (all values 0) becomes 1, so the division stays finite.
    const auto scaleOf = [](double scale) { return scale == 0 ? 1.0 : scale; };
    // Example: old scale 10 and new batch maximum 20 divide every kept entry by 20, so an old 10
    // drops from 1 to 0.5. A batch maximum of 5 instead divides only the new entries by 10.
    if (fresh.absMaximum() > statistics_.absMaximum()) {
        // A new largest value: every column is drawn to the new scale.
        timeSeries.insert(timeSeries.end(), entries.begin(), entries.end());
        const double scale = scaleOf(fresh.absMaximum());
        for (auto& entry : timeSeries) entry.normalizedValue = entry.rawValue / scale;
    } else {
        const double scale = scaleOf(statistics_.absMaximum());
        for (auto& entry : entries) entry.normalizedValue = entry.rawValue / scale;
        timeSeries.insert(timeSeries.end(), entries.begin(), entries.end());
    }
    statistics_.mergeWithStatistics(fresh);
    if (timeSeries.size() > kMaxEntries) {
        timeSeries.erase(timeSeries.begin(), timeSeries.end() - static_cast<std::ptrdiff_t>(kMaxEntries));
    }

    // The list is copied under the mutex and walked later on the main queue, so the lock is never
    // held while a listener runs.
    std::vector<std::weak_ptr<NoxaTimeSeriesDataProcessorDelegate>> listeners;
    {
        std::lock_guard lock(delegatesMutex_);
        listeners = delegates;
    }
    // If the processor is gone before the post runs, no listener is called.
    platform::MainQueue::shared().async([weak = weak_from_this(), listeners = std::move(listeners)] {
        const auto self = weak.lock();
        if (!self) return;
        for (const auto& held : listeners) {
            if (const auto listener = held.lock()) listener->timeSeriesDataProcessorDidUpdate(*self);
        }
    });
}

}  // namespace viewer
