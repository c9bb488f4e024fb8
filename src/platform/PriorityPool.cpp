/*
 * Runs `PoolOperation`s on a fixed set of worker threads that share one `State` block. `add`
 * stamps each operation with an arrival number and queues it. Workers take the best operation
 * under the mutex, run it without the lock and then drop it from the running list. Every change
 * notifies the one condition variable that workers, `waitUntilAllOperationsAreFinished` and the
 * destructor wait on. The destructor sets `stopping`, takes the waiting list away, joins the
 * workers and finishes the dropped operations itself.
 */
#include "platform/PriorityPool.h"

#include <algorithm>

namespace platform {

PriorityPool::PriorityPool(size_t workers, bool suspended) {
    state_->suspended = suspended;
    workers_.reserve(workers);
    // Each worker captures its own copy of the state pointer, so the state outlives the pool
    // object if a worker is still finishing.
    for (size_t i = 0; i < workers; ++i) workers_.emplace_back([state = state_] { work(state); });
}

PriorityPool::~PriorityPool() {
    std::vector<std::shared_ptr<PoolOperation>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        // Setting `stopping` and emptying the list under one lock means no worker can take an
        // operation after this point.
        dropped.swap(state_->waiting);
    }
    state_->changed.notify_all();
    for (auto& worker : workers_) {
        if (worker.get_id() == std::this_thread::get_id()) {
            // A thread cannot join itself; the detached worker keeps the state alive through its
            // own pointer until it returns.
            worker.detach();
        } else {
            worker.join();
        }
    }
    // These completions run on the destroying thread after all other workers have ended, and
    // outside the lock.
    for (const auto& operation : dropped) {
        operation->cancel();
        operation->finished_.store(true);
        if (operation->completion_) operation->completion_();
    }
}

void PriorityPool::add(std::shared_ptr<PoolOperation> operation) {
    if (!operation) return;
    {
        std::lock_guard lock(state_->mutex);
        // Arrival numbers only grow, breaking priority ties in the order operations were added.
        operation->arrival_ = state_->nextArrival++;
        state_->waiting.push_back(std::move(operation));
    }
    state_->changed.notify_all();
}

std::vector<std::shared_ptr<PoolOperation>> PriorityPool::operations() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::shared_ptr<PoolOperation>> all = state_->running;
    all.insert(all.end(), state_->waiting.begin(), state_->waiting.end());
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->arrival_ < b->arrival_; });
    return all;
}

void PriorityPool::setSuspended(bool suspended) {
    {
        std::lock_guard lock(state_->mutex);
        state_->suspended = suspended;
    }
    state_->changed.notify_all();
}

void PriorityPool::waitUntilAllOperationsAreFinished() {
    std::unique_lock lock(state_->mutex);
    // On a suspended pool with operations waiting, this does not return until the pool is resumed.
    state_->changed.wait(lock, [this] { return state_->waiting.empty() && state_->running.empty(); });
}

// Cancelled operations go first, whatever their priority: they only finish,
// and keeping them would hold them in the list for nothing.
std::shared_ptr<PoolOperation> PriorityPool::State::takeLocked() {
    // The list is never empty here: the worker's wait predicate requires a waiting operation.
    auto best = waiting.begin();
    for (auto it = waiting.begin(); it != waiting.end(); ++it) {
        const bool itCancelled = (*it)->isCancelled();
        // Example: a cancelled operation at priority -8 beats an uncancelled one at 8; between two
        // uncancelled ones at 4, the lower arrival wins.
        if (itCancelled != (*best)->isCancelled()) {
            if (itCancelled) best = it;
            continue;
        }
        const int p = (*it)->priority();
        const int q = (*best)->priority();
        if (p > q || (p == q && (*it)->arrival_ < (*best)->arrival_)) best = it;
    }
    auto taken = std::move(*best);
    waiting.erase(best);
    return taken;
}

void PriorityPool::work(const std::shared_ptr<State>& state) {
    for (;;) {
        std::shared_ptr<PoolOperation> operation;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->stopping || (!state->suspended && !state->waiting.empty()); });
            // Stopping is checked first, so no worker takes new work once the destructor has
            // begun.
            if (state->stopping) return;
            operation = state->takeLocked();
            // Pushed to running before the lock is released, so `operations` and the finish wait
            // never see it in neither list.
            state->running.push_back(operation);
        }
        // An operation cancelled after it was taken skips its work but is still marked finished
        // and completed.
        if (!operation->isCancelled()) operation->run();
        operation->finished_.store(true);
        if (operation->completion_) operation->completion_();
        {
            std::lock_guard lock(state->mutex);
            state->running.erase(std::find(state->running.begin(), state->running.end(), operation));
        }
        // Wakes `waitUntilAllOperationsAreFinished` and any idle worker.
        state->changed.notify_all();
    }
}

}  // namespace platform
