#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace noxa {

// A tuple of two shared objects, either of which may be absent.
//
// Thread safety: each accessor reads or writes its element as one whole
// value under the pair's lock.
template <typename First, typename Second>
class NoxaPair {
public:
    NoxaPair(std::shared_ptr<First> first, std::shared_ptr<Second> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    static std::shared_ptr<NoxaPair> pairWithFirst(std::shared_ptr<First> first, std::shared_ptr<Second> second) {
        return std::make_shared<NoxaPair>(std::move(first), std::move(second));
    }

    std::shared_ptr<First> first() const {
        std::lock_guard lock(mutex_);
        return first_;
    }
    void setFirst(std::shared_ptr<First> value) {
        std::lock_guard lock(mutex_);
        first_ = std::move(value);
    }
    std::shared_ptr<Second> second() const {
        std::lock_guard lock(mutex_);
        return second_;
    }
    void setSecond(std::shared_ptr<Second> value) {
        std::lock_guard lock(mutex_);
        second_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<First> first_;
    std::shared_ptr<Second> second_;
};

}  // namespace noxa
