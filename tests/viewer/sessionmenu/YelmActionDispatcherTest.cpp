/*
 * Checks the dispatcher that passes "will" and "did" notices to its registered delegates. Adding
 * the same delegate twice keeps one entry. A removed delegate, or one whose last shared_ptr is
 * released, hears nothing more. Changes made to the delegate set from inside a callback take
 * effect only from the next dispatch. RecordingDelegate logs each notice and can run a hook during
 * "did", which lets a test change the dispatcher in the middle of an announcement. DidOnlyDelegate
 * overrides only "did", so a delegate does not need a "will" override.
 */
#include "viewer/sessionmenu/YelmActionDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace viewer {
namespace {

// Records what it is told, "will:310:1" and "did:310:1".
class RecordingDelegate : public YelmMainMenuItemActionDispatcherDelegate {
public:
    void mainMenuItemActionDispatcherWillPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type,
                                                       bool value) override {
        // The flag becomes "1" or "0", so will(310, true) is logged as "will:310:1".
        heard.push_back("will:" + std::to_string(type) + ":" + (value ? "1" : "0"));
    }
    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher& dispatcher, int64_t type,
                                                      bool value) override {
        heard.push_back("did:" + std::to_string(type) + ":" + (value ? "1" : "0"));
        // The hook runs after the entry is logged, so the "did" entry is recorded even when the
        // hook adds or removes delegates.
        if (onDid) onDid(dispatcher);
    }
    std::vector<std::string> heard;
    // Left empty unless a test needs to change the dispatcher while a "did" notice is being
    // delivered.
    std::function<void(YelmMainMenuItemActionDispatcher&)> onDid;
};

// Implements only the required operation.
class DidOnlyDelegate : public YelmMainMenuItemActionDispatcherDelegate {
public:
    void mainMenuItemActionDispatcherDidPerformAction(YelmMainMenuItemActionDispatcher&, int64_t type,
                                                      bool) override {
        // Stores only the type, so its log shows which "did" notices arrived and in what order.
        heard.push_back(type);
    }
    std::vector<int64_t> heard;
};

using Heard = std::vector<std::string>;

TEST(YelmActionDispatcherTest, WithoutDelegatesNothingHappens) {
    YelmActionDispatcher dispatcher;
    dispatcher.dispatchWillPerformActionWithType(288, true);
    dispatcher.dispatchDidPerformAction(288, true);
    // With no delegates, both dispatch calls must return without effect and the count stays zero.
    EXPECT_EQ(dispatcher.delegateCount(), 0u);
}

TEST(YelmActionDispatcherTest, TellsEveryDelegateOnceWillBeforeDid) {
    YelmActionDispatcher dispatcher;
    auto first = std::make_shared<RecordingDelegate>();
    auto didOnly = std::make_shared<DidOnlyDelegate>();
    dispatcher.addDelegate(first);
    dispatcher.addDelegate(first);  // held once
    dispatcher.addDelegate(didOnly);
    // The second add of the same pointer is ignored, which is why the count is 2 and not 3.
    EXPECT_EQ(dispatcher.delegateCount(), 2u);

    dispatcher.dispatchWillPerformActionWithType(310, true);
    dispatcher.dispatchDidPerformAction(310, true);
    dispatcher.dispatchDidPerformAction(288, false);
    EXPECT_EQ(first->heard, (Heard{"will:310:1", "did:310:1", "did:288:0"}));
    // didOnly hears no "will" entry: the will notice for 310 reaches it only through the default,
    // which logs nothing.
    EXPECT_EQ(didOnly->heard, (std::vector<int64_t>{310, 288}));

    dispatcher.removeDelegate(first);
    dispatcher.dispatchDidPerformAction(20, true);
    // After removal, first keeps its three entries and the dispatch for 20 reaches only didOnly.
    EXPECT_EQ(first->heard.size(), 3u);
    EXPECT_EQ(didOnly->heard.back(), 20);
}

TEST(YelmActionDispatcherTest, ReleasedDelegateIsNoLongerTold) {
    YelmActionDispatcher dispatcher;
    auto kept = std::make_shared<RecordingDelegate>();
    auto released = std::make_shared<RecordingDelegate>();
    dispatcher.addDelegate(kept);
    dispatcher.addDelegate(released);
    const std::weak_ptr<RecordingDelegate> watch = released;
    // The dispatcher does not keep the delegate alive: once the test drops its only strong
    // pointer, the object expires and delegateCount counts only kept.
    released.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(dispatcher.delegateCount(), 1u);

    dispatcher.dispatchWillPerformActionWithType(288, true);
    dispatcher.dispatchDidPerformAction(288, true);
    EXPECT_EQ(kept->heard, (Heard{"will:288:1", "did:288:1"}));
    // A new delegate is not mistaken for the released one.
    auto fresh = std::make_shared<RecordingDelegate>();
    dispatcher.addDelegate(fresh);
    // The expired entry does not block the add, so the count goes back to 2.
    EXPECT_EQ(dispatcher.delegateCount(), 2u);
}

TEST(YelmActionDispatcherTest, ChangesDuringAnAnnouncementApplyToTheNextOne) {
    YelmActionDispatcher dispatcher;
    auto late = std::make_shared<RecordingDelegate>();
    auto adder = std::make_shared<RecordingDelegate>();
    auto remover = std::make_shared<RecordingDelegate>();
    // Captures late and remover by reference. The hook runs inside a dispatch and changes the set
    // that the same dispatch is iterating over.
    adder->onDid = [&](YelmMainMenuItemActionDispatcher& d) {
        d.addDelegate(late);
        d.removeDelegate(remover);
    };
    dispatcher.addDelegate(adder);
    dispatcher.addDelegate(remover);

    dispatcher.dispatchDidPerformAction(310, true);
    // remover was removed during the first dispatch but still heard it, and late was added but did
    // not, so the delegates to be told are fixed when a dispatch starts.
    EXPECT_EQ(remover->heard, (Heard{"did:310:1"}));
    EXPECT_TRUE(late->heard.empty());

    // Clears the hook so the second dispatch does not add and remove again.
    adder->onDid = nullptr;
    dispatcher.dispatchDidPerformAction(310, false);
    EXPECT_EQ(late->heard, (Heard{"did:310:0"}));
    // remover still has one entry because the removal took effect from the second dispatch on.
    EXPECT_EQ(remover->heard.size(), 1u);
}

}  // namespace
}  // namespace viewer
