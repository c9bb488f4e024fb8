#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/PriorityPool.h"
#include "viewer/sysinfo/NoxaSystemInfoCategory.h"
#include "viewer/sysinfo/SystemInfoRecords.h"

namespace viewer {

class NoxaSystemInfoDataProcessor;

// A listener of the processor: the System tab's category tables.
class NoxaSystemInfoDataProcessorDelegate {
public:
    virtual ~NoxaSystemInfoDataProcessorDelegate() = default;
    // Whether the listener wants results of that type.
    virtual bool supportsDataType(int64_t dataType) = 0;
    virtual void didProcessDataForType(NoxaSystemInfoDataProcessor& processor, int64_t dataType,
                                       const std::shared_ptr<const NoxaSystemInfoParsingResult>& result) = 0;
};

// Parses the System tab's category replies in the background and keeps the
// latest result of each data type. The newest reply is parsed first: it
// starts at very high priority, each older waiting parse of another type
// steps one down (never below normal), and an older parse of the same type
// is cancelled, so its result is neither stored nor announced. Results are
// announced on the main queue to every listener that supports the type.
//
// Threads: `processRawData`, `addDelegate` and `recentResultForType` may be
// called from any thread (the tab calls them on the main thread); parses run
// on the pool's workers and store their result from there. The results map
// and the listeners are guarded by `mutex_`; the map is never changed in
// place, a new copy replaces it. Announcements run on the main queue.
class NoxaSystemInfoDataProcessor : public std::enable_shared_from_this<NoxaSystemInfoDataProcessor> {
public:
    static constexpr size_t kMaxConcurrentParses = 5;

    // `pool` for tests; by default a pool of its own with five workers.
    static std::shared_ptr<NoxaSystemInfoDataProcessor> create(SystemInfoTexts texts,
                                                               std::shared_ptr<platform::PriorityPool> pool = nullptr);

    NoxaSystemInfoDataProcessor(SystemInfoTexts texts, std::shared_ptr<platform::PriorityPool> pool);

    // Held weakly: a listener that is destroyed drops out by itself. A
    // listener added twice is kept once.
    void addDelegate(const std::shared_ptr<NoxaSystemInfoDataProcessorDelegate>& listener);
    // Queues the parse of one reply of `dataType` (0 to 14; others are
    // ignored) and returns.
    void processRawData(std::string rawData, int64_t dataType);
    // The result last stored for the type, or null.
    std::shared_ptr<const NoxaSystemInfoParsingResult> recentResultForType(int64_t dataType) const;

    platform::PriorityPool& pool() { return *pool_; }

private:
    using Results = std::map<int64_t, std::shared_ptr<const NoxaSystemInfoParsingResult>>;
    void handleOperationCompletion(int64_t dataType, std::shared_ptr<const NoxaSystemInfoParsingResult> result);
    void dispatchDidCompleteWithResult(std::shared_ptr<const NoxaSystemInfoParsingResult> result, int64_t dataType);

    const SystemInfoTexts texts_;
    std::shared_ptr<platform::PriorityPool> pool_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Results> results_ = std::make_shared<Results>();
    std::vector<std::weak_ptr<NoxaSystemInfoDataProcessorDelegate>> delegates_;
};

}  // namespace viewer
