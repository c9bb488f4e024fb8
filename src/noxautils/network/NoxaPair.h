#pragma once

#include <memory>
#include <utility>

#include "platform/Locked.h"

namespace noxa {

// A tuple of two shared objects, either of which may be absent.
//
// Thread safety: each accessor reads or writes its element as one whole
// value under that element's lock.
template <typename First, typename Second>
class NoxaPair {
public:
    NoxaPair(std::shared_ptr<First> first, std::shared_ptr<Second> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    static std::shared_ptr<NoxaPair> pairWithFirst(std::shared_ptr<First> first, std::shared_ptr<Second> second) {
        return std::make_shared<NoxaPair>(std::move(first), std::move(second));
    }

    std::shared_ptr<First> first() const { return first_.get(); }
    void setFirst(std::shared_ptr<First> value) { first_.set(std::move(value)); }
    std::shared_ptr<Second> second() const { return second_.get(); }
    void setSecond(std::shared_ptr<Second> value) { second_.set(std::move(value)); }

private:
    platform::Locked<std::shared_ptr<First>> first_;
    platform::Locked<std::shared_ptr<Second>> second_;
};

}  // namespace noxa
