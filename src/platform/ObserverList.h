#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Callbacks registered under ids. `notify` calls a snapshot taken under the
// lock, so a callback may add or remove observers, and none is called with
// the lock held.
//
// Thread safety: every member may be called from any thread.
template <typename... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    uint64_t add(Observer observer) {
        std::lock_guard lock(mutex_);
        const uint64_t id = nextId_++;
        observers_.emplace(id, std::move(observer));
        return id;
    }
    void remove(uint64_t id) {
        std::lock_guard lock(mutex_);
        observers_.erase(id);
    }
    void notify(Args... args) const {
        std::vector<Observer> toCall;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, observer] : observers_) toCall.push_back(observer);
        }
        for (auto& observer : toCall) observer(args...);
    }

private:
    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, Observer> observers_;
};

}  // namespace platform
