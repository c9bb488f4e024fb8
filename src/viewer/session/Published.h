#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace viewer {

// One immutable record that its writers replace whole: readers take the
// current snapshot and keep it as long as they like, so they never see
// half of one publication and half of the next.
//
// Threads: every member may be called from any thread. `update` calls are
// serialised with each other and with `publish`, so two writers that each
// change their own fields never lose each other's change; readers take only
// the short snapshot lock and never wait for a writer's copy.
template <typename Record>
class Published {
public:
    Published() = default;
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    std::shared_ptr<const Record> get() const {
        std::lock_guard lock(snapshotMutex_);
        return current_;
    }

    void publish(Record record) {
        auto next = std::make_shared<const Record>(std::move(record));
        std::lock_guard writer(writerMutex_);
        swapIn(std::move(next));
    }

    // Copies the current record, lets `change` edit the copy and publishes
    // it. `change` may read this record but must not write it.
    template <typename Change>
    void update(Change&& change) {
        std::lock_guard writer(writerMutex_);
        Record copy = *get();
        std::forward<Change>(change)(copy);
        swapIn(std::make_shared<const Record>(std::move(copy)));
    }

private:
    void swapIn(std::shared_ptr<const Record> next) {
        std::shared_ptr<const Record> previous;
        std::lock_guard lock(snapshotMutex_);
        previous = std::exchange(current_, std::move(next));
        // `previous` is released after the lock: a large record's destructor
        // does not run while readers wait.
        (void)previous;
    }

    mutable std::mutex writerMutex_;
    mutable std::mutex snapshotMutex_;
    std::shared_ptr<const Record> current_ = std::make_shared<const Record>();
};

}  // namespace viewer
