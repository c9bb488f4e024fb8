#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace viewer {

class YelmMainMenuItemActionDispatcher;

// Told about top-bar actions that the session's command controller
// performs, with the value they are performed with.
class YelmMainMenuItemActionDispatcherDelegate {
public:
    virtual ~YelmMainMenuItemActionDispatcherDelegate() = default;
    virtual void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher& dispatcher,
                                                              int64_t type, bool value) = 0;
    // Optional: before the action.
    virtual void mainMenuItemActionDispatcherWillPerformAction(YelmMainMenuItemActionDispatcher& /*dispatcher*/,
                                                               int64_t /*type*/, bool /*value*/) {}
};

class YelmMainMenuItemActionDispatcher {
public:
    virtual ~YelmMainMenuItemActionDispatcher() = default;
    virtual void addDelegate(const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) = 0;
    virtual void removeDelegate(const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) = 0;
    virtual void dispatchWillPerformActionWithType(int64_t type, bool value) = 0;
    virtual void dispatchDidPerformAction(int64_t type, bool value) = 0;
};

// Announces an action before and after it is performed to every delegate.
// Delegates are held weakly: one that is released elsewhere is no longer
// told and drops out by itself. A delegate is held once however often it is
// added; callers must not rely on the order in which delegates are told.
//
// The delegates told are those registered when the announcement starts; a
// delegate that adds or removes delegates while it is told changes only
// later announcements.
//
// Threads: main thread only (actions come from menu selections).
class YelmActionDispatcher : public YelmMainMenuItemActionDispatcher {
public:
    void addDelegate(const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>& delegate) override;
    void dispatchWillPerformActionWithType(int64_t type, bool value) override;
    void dispatchDidPerformAction(int64_t type, bool value) override;

    // Delegates still alive.
    size_t delegateCount() const;

private:
    std::vector<std::shared_ptr<YelmMainMenuItemActionDispatcherDelegate>> liveDelegates();

    std::vector<std::weak_ptr<YelmMainMenuItemActionDispatcherDelegate>> delegates_;
};

}  // namespace viewer
