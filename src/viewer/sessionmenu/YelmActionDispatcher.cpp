/*
 * Keeps weak references to delegates and announces each action to them before and after it is
 * performed. Adding, removing and announcing all first drop entries whose delegate has been
 * released. An announcement copies strong references to every live delegate into a separate
 * vector. That keeps each delegate alive for its call, and lets a delegate add or remove delegates
 * without disturbing the loop in progress. Duplicates are found by shared ownership rather than by
 * address.
 */
#include "viewer/sessionmenu/YelmActionDispatcher.h"

#include <algorithm>

namespace viewer {

namespace {

// Identity of a weakly held delegate that survives its release, so that a
// released delegate never matches a new one at the same address.
bool sameOwner(const std::weak_ptr<YelmMainMenuItemActionDispatcherDelegate>& a,
               const std::weak_ptr<YelmMainMenuItemActionDispatcherDelegate>& b) {
    // owner_before orders by control block, so two weak pointers match when neither precedes the
    // other; an expired pointer keeps its control block and so never matches a new object that
    // reuses the address.
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void YelmActionDispatcher::addDelegate(const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) {
    if (!delegate) return;
    // Pruning on every add keeps released delegates from piling up in the list.
    std::erase_if(delegates_, [](const auto& held) { return held.expired(); });
    const std::weak_ptr<YelmMainMenuItemActionDispatcherDelegate> weak = delegate;
    // Adding the same delegate twice leaves one entry, so it is told once per announcement.
    if (std::none_of(delegates_.begin(), delegates_.end(), [&](const auto& held) { return sameOwner(held, weak); })) {
        delegates_.push_back(weak);
    }
}

void YelmActionDispatcher::removeDelegate(
    const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) {
    const std::weak_ptr<YelmMainMenuItemActionDispatcherDelegate> weak = delegate;
    // Removing a delegate that was never added only prunes expired entries.
    std::erase_if(delegates_, [&](const auto& held) { return held.expired() || sameOwner(held, weak); });
}

std::vector<std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>> YelmActionDispatcher::liveDelegates() {
    // The returned vector is the snapshot the dispatch loops iterate; the strong references it
    // holds live until the loop ends.
    std::erase_if(delegates_, [](const auto& held) { return held.expired(); });
    std::vector<std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>> live;
    for (const auto& held : delegates_) {
        if (auto delegate = held.lock()) live.push_back(std::move(delegate));
    }
    return live;
}

void YelmActionDispatcher::dispatchWillPerformActionWithType(int64_t type, bool value) {
    for (const auto& delegate : liveDelegates()) delegate->mainMenuItemActionDispatcherWillPerformAction(*this, type, value);
}

void YelmActionDispatcher::dispatchDidPerformAction(int64_t type, bool value) {
    for (const auto& delegate : liveDelegates()) delegate->mainMenuItemActionDispatcherDidPerformAction(*this, type, value);
}

size_t YelmActionDispatcher::delegateCount() const {
    // Being const, this counts without pruning, so expired entries stay until the next add, remove
    // or dispatch.
    return static_cast<size_t>(
        std::count_if(delegates_.begin(), delegates_.end(), [](const auto& held) { return !held.expired(); }));
}

}  // namespace viewer
