#pragma once

#include <mutex>
#include <utility>

namespace platform {

// A value that several threads read and write whole: readers get a copy,
// so they see either the old or the new value, never half of each.
//
// Threads: every member may be called from any thread; the value is guarded
// by the holder's own mutex.
template <typename T>
class Locked {
public:
    Locked() = default;
    explicit Locked(T value) : value_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    // Changes the value in place, under the lock; `change` must not touch
    // this value again.
    template <typename Change>
    void update(Change&& change) {
        std::lock_guard lock(mutex_);
        std::forward<Change>(change)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace platform
