/*
 * Turns raw category replies into parsed results off the main thread. processRawData wraps a reply
 * in a parsing operation, cancels any older parse of the same type, lowers the others one step,
 * and queues it on the pool. When a still-live, uncancelled operation finishes with a result,
 * handleOperationCompletion swaps in a new copy of the results map. It queues a main-queue
 * announcement while still holding the mutex. The announcement copies the weak listener list under
 * the lock, then calls each live listener that supports the type outside it.
 */
#include "viewer/sysinfo/NoxaSystemInfoDataProcessor.h"

#include "platform/MainQueue.h"
#include "viewer/sysinfo/NoxaSystemInfoParsingOperation.h"

namespace viewer {

std::shared_ptr<NoxaSystemInfoDataProcessor> NoxaSystemInfoDataProcessor::create(
    SystemInfoTexts texts, std::shared_ptr<platform::PriorityPool> pool) {
    // A null pool is replaced by a private one sized by kMaxConcurrentParses, which is 5.
    if (!pool) pool = std::make_shared<platform::PriorityPool>(kMaxConcurrentParses);
    return std::make_shared<NoxaSystemInfoDataProcessor>(std::move(texts), std::move(pool));
}

NoxaSystemInfoDataProcessor::NoxaSystemInfoDataProcessor(SystemInfoTexts texts,
                                                         std::shared_ptr<platform::PriorityPool> pool)
    : texts_(std::move(texts)), pool_(std::move(pool)) {}

void NoxaSystemInfoDataProcessor::addDelegate(const std::shared_ptr<NoxaSystemInfoDataProcessorDelegate>& listener) {
    if (!listener) return;
    std::lock_guard lock(mutex_);
    // Expired listeners are pruned on each add, so dead entries do not pile up.
    std::erase_if(delegates_, [&](const auto& weak) { return weak.expired(); });
    for (const auto& weak : delegates_) {
        if (weak.lock() == listener) return;
    }
    delegates_.push_back(listener);
}

void NoxaSystemInfoDataProcessor::processRawData(std::string rawData, int64_t dataType) {
    auto operation = NoxaSystemInfoParsingOperation::operationWithRawData(dataType, std::move(rawData), texts_);
    // When the parser gives back no operation, the reply is dropped without notice.
    if (!operation) return;
    operation->setPriority(platform::PoolOperation::kVeryHigh);
    std::weak_ptr<NoxaSystemInfoDataProcessor> weakSelf = weak_from_this();
    std::weak_ptr<NoxaSystemInfoParsingOperation> weakOperation = operation;
    // Both are held weakly, so a queued parse keeps neither the processor nor itself alive; a
    // cancelled parse that still completes stores and announces nothing.
    operation->setCompletion([weakSelf, weakOperation] {
        const auto self = weakSelf.lock();
        const auto finished = weakOperation.lock();
        if (!self || !finished || finished->isCancelled() || !finished->result()) return;
        self->handleOperationCompletion(finished->dataType(), finished->result());
    });
    // Under the lock, so that two replies arriving together order their
    // cancelling and lowering as they order their queuing.
    std::lock_guard lock(mutex_);
    // The pool is scanned before the new operation is added, so the new parse is never cancelled
    // or lowered by its own arrival.
    for (const auto& queued : pool_->operations()) {
        const auto parse = std::dynamic_pointer_cast<NoxaSystemInfoParsingOperation>(queued);
        if (!parse) continue;
        if (parse->dataType() == dataType) {
            parse->cancel();
        } else {
            parse->decrementPriority();
        }
    }
    pool_->add(std::move(operation));
}

std::shared_ptr<const NoxaSystemInfoParsingResult> NoxaSystemInfoDataProcessor::recentResultForType(
    int64_t dataType) const {
    std::lock_guard lock(mutex_);
    // Writers replace the map instead of editing it, so a found entry's pointer stays valid after
    // the lock is released.
    const auto found = results_->find(dataType);
    return found == results_->end() ? nullptr : found->second;
}

void NoxaSystemInfoDataProcessor::handleOperationCompletion(int64_t dataType,
                                                            std::shared_ptr<const NoxaSystemInfoParsingResult> result) {
    {
        std::lock_guard lock(mutex_);
        // The map is copied on write: anyone holding the old map pointer keeps an unchanged
        // snapshot.
        auto copy = std::make_shared<Results>(*results_);
        (*copy)[dataType] = result;
        results_ = std::move(copy);
        // Queued under the lock: announcements follow the order of the
        // stores.
        dispatchDidCompleteWithResult(std::move(result), dataType);
    }
}

void NoxaSystemInfoDataProcessor::dispatchDidCompleteWithResult(
    std::shared_ptr<const NoxaSystemInfoParsingResult> result, int64_t dataType) {
    platform::MainQueue::shared().async([weakSelf = weak_from_this(), result = std::move(result), dataType] {
        const auto self = weakSelf.lock();
        if (!self) return;
        std::vector<std::weak_ptr<NoxaSystemInfoDataProcessorDelegate>> listeners;
        {
            std::lock_guard lock(self->mutex_);
            // The list is copied so the callbacks run without the mutex; std::mutex is not
            // recursive, so a listener calling addDelegate or recentResultForType from a callback
            // would otherwise deadlock.
            listeners = self->delegates_;
        }
        for (const auto& weak : listeners) {
            const auto listener = weak.lock();
            if (listener && listener->supportsDataType(dataType)) {
                listener->didProcessDataForType(*self, dataType, result);
            }
        }
    });
}

}  // namespace viewer
