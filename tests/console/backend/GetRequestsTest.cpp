/*
 * Tests the request-list feed. GetRequests polls the technician service, hands each list to a
 * recording delegate and schedules the next poll on the fake clock. A push client, made by the
 * factory it is given, subscribes to the technician's channel, and its notices and statuses cause
 * immediate polls, keep-alive calls or countdown changes. The pure helpers that read a poll answer
 * and match a push notice are checked on their own. Most tests drive a hand-made push client;
 * LongPollFeedTest runs the production long-poll client against a simulated push service.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "BackendTest.h"
#include "console/backend/GetRequests.h"
#include "console/backend/LongPollRealtimeClient.h"
#include "console/backend/PushNotice.h"
#include "fixtures/techws/FakePushService.h"
#include "support/LogCapture.h"

namespace {

using namespace test::console;
using console::GetRequests;
using console::RealtimeStatus;
using fixtures::answer;
using fixtures::requestListAnswer;
using Category = RealtimeStatus::Category;
using Operation = RealtimeStatus::Operation;

const std::string kPollAction = GetRequests::kAction;

// A push client the test drives by hand.
struct FakeRealtimeClient : console::RealtimeClient {
    void addListener(std::weak_ptr<console::RealtimeListener> added) override { listener = std::move(added); }
    void removeListener() override {
        listener.reset();
        ++removedListeners;
    }
    void subscribe(const std::vector<std::string>& channels, bool withPresence) override {
        subscribed.push_back(channels);
        presence = withPresence;
    }
    void unsubscribe(const std::vector<std::string>& channels, bool) override { unsubscribed.push_back(channels); }
    void timeWithCompletion(std::function<void(std::optional<int64_t>, const RealtimeStatus&)> done) override {
        ++timeAsked;
        // Completes within the call, answering 42 and Connected.
        done(42, {Operation::Time, Category::Connected, false});
    }

    void push(const std::string& message) {
        if (auto target = listener.lock()) target->didReceiveMessage({"tech-channel-42", message});
    }
    void status(Operation operation, Category category) {
        if (auto target = listener.lock()) target->didReceiveStatus({operation, category, false});
    }

    std::weak_ptr<console::RealtimeListener> listener;
    std::vector<std::vector<std::string>> subscribed;
    std::vector<std::vector<std::string>> unsubscribed;
    bool presence = false;
    int removedListeners = 0;
    int timeAsked = 0;
    console::RealtimeConfiguration configuration;
};

// Counts every delegate callback, and delegateCalls adds them up so a test can prove that nothing
// at all reached the delegate.
struct RequestsController : console::GetRequestsDelegate {
    void callKeepAlive() override { ++keepAlives; }
    void doLogoutTimer() override { ++countdowns; }
    void cancelLogoutTimer() override { ++cancelledCountdowns; }
    void requestsListReceived(const std::string& response) override { lists.push_back(response); }

    int delegateCalls() const { return keepAlives + countdowns + cancelledCountdowns + static_cast<int>(lists.size()); }

    int keepAlives = 0;
    int countdowns = 0;
    int cancelledCountdowns = 0;
    std::vector<std::string> lists;
};

class GetRequestsTest : public BackendTest {
protected:
    void start(console::RealtimeClientFactory factory) {
        feed = GetRequests::create(controller, std::move(factory), kTechURL);
        feed->getRequests(true, userData->username(), userData->loginKey(), userData->Channel,
                          userData->SubscriptionKey);
    }

    // The feed with the hand-driven push client, subscribed, after its
    // first poll was answered.
    void startWithFakeClient() {
        // Counts factory calls, so the test can check that the feed made exactly one client.
        auto made = std::make_shared<std::atomic<int>>(0);
        start([this, made](const console::RealtimeConfiguration& configuration) {
            client->configuration = configuration;
            ++*made;
            return client;
        });
        ASSERT_TRUE(runUntil([&] { return feed->client() != nullptr; }));
        EXPECT_EQ(*made, 1);
        ASSERT_NO_FATAL_FAILURE(awaitPoll(1));
        // The feed subscribes only after kSubscribeDelay of fake time has passed since the first
        // answer.
        advance(GetRequests::kSubscribeDelay);
        ASSERT_EQ(client->subscribed.size(), 1u);
    }

    size_t polls() const { return service.calls(kPollAction).size(); }

    // Waits for poll `count` and for its answer: a timed poll pending again.
    void awaitPoll(size_t count) {
        ASSERT_TRUE(runUntil([&] { return polls() >= count; })) << "poll " << count;
        // A pending timer shows that the answer was handled, and the drain runs whatever that
        // handling posted.
        ASSERT_TRUE(runUntil([&] { return feed->timerPending(); })) << "answer " << count;
        main->drain();
    }

    std::shared_ptr<RequestsController> controller = std::make_shared<RequestsController>();
    std::shared_ptr<FakeRealtimeClient> client = std::make_shared<FakeRealtimeClient>();
    std::shared_ptr<GetRequests> feed;
};

// Intervals here are seconds with a floor of 10: "5" and "x" both give 10, and 20000 is kept. A
// missing or empty timer gives nullopt.
TEST(RequestsPollAnswerReader, IntervalIsSecondsWithATenSecondFloor) {
    const struct {
        std::string timer;
        int64_t timetogo;
    } cases[] = {{"300", 300}, {"20000", 20000}, {"5", 10}, {"x", 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(console::readRequestsPollAnswer(requestListAnswer(c.timer)).timetogo, c.timetogo) << c.timer;
    }
    EXPECT_EQ(console::readRequestsPollAnswer("<retcode>0x00000001</retcode>").timetogo, std::nullopt);
    EXPECT_EQ(console::readRequestsPollAnswer("<retcode>0x00000001</retcode><requestlisttimer></requestlisttimer>")
                  .timetogo,
              std::nullopt);
    // A failing retcode gives success false and keeps the code, even with an unclosed timer tag;
    // text with no retcode gives nullopt.
    const auto failing = console::readRequestsPollAnswer("<retcode>0x00000009</retcode><requestlisttimer>60");
    EXPECT_FALSE(failing.success);
    EXPECT_EQ(failing.retcode, "0x00000009");
    EXPECT_EQ(console::readRequestsPollAnswer("<html>oops</html>").retcode, std::nullopt);
}

// The chosen notice is the first entry of a fixed list that any cmd matches, not the first cmd in
// the message. For example, 0x0016 alone is KeepAliveNow, but with 0x0013 after it the message is
// RequestAccepted. Tags are matched case-sensitively.
TEST(PushNoticeMatcher, TheFirstKnownNoticeOfTheListWins) {
    using console::PushNotice;
    const struct {
        std::string message;
        PushNotice notice;
    } cases[] = {
        {"<msg><cmd>0x0001</cmd></msg>", PushNotice::RequestReceivedOrTransferred},
        {"<cmd>0x0016</cmd><cmd>0x0013</cmd>", PushNotice::RequestAccepted},
        {"<cmd>0x0014</cmd>", PushNotice::RequestRejected},
        {"<cmd>0x0030</cmd>", PushNotice::QueueChanged},
        {"<cmd>0x0017</cmd><cmd>0x0016</cmd>", PushNotice::OnlineStatusChanged},
        {"<cmd>0x0016</cmd>", PushNotice::KeepAliveNow},
        {"<CMD>0x0001</CMD>", PushNotice::Unhandled},
        {"", PushNotice::Unhandled},
    };
    for (const auto& c : cases) EXPECT_EQ(console::matchPushNotice(c.message), c.notice) << c.message;
}

TEST_F(GetRequestsTest, PollsWithItsParametersAndHandsOnTheList) {
    const std::string list = requestListAnswer("300", "<request><id>1</id></request>");
    service.enqueue(kPollAction, answer(list));
    // Later answers carry no list interval, so they are not handed on, yet the 300 s interval
    // stays.
    service.setDefault(kPollAction, answer("<retcode>0x00000001</retcode>"));
    ASSERT_NO_FATAL_FAILURE(startWithFakeClient());

    const auto first = service.calls(kPollAction)[0];
    EXPECT_EQ(first.params, (std::map<std::string, std::string>{{"action", "0x00000010"},
                                                                 {"console_type", "mac"},
                                                                 {"lang", "en"},
                                                                 {"loginkey", "LK-7f3e-secret"},
                                                                 {"username", "tech@example.com"},
                                                                 {"version", "3.99.99"}}));
    EXPECT_EQ(controller->lists, std::vector<std::string>{list});
    EXPECT_EQ(controller->cancelledCountdowns, 1);
    EXPECT_EQ(client->configuration.subscribeKey, "sub-c-key-99");
    // Only the session's subscription key reaches the client; the publish key stays empty.
    EXPECT_EQ(client->configuration.publishKey, "");
    EXPECT_EQ(client->subscribed[0], std::vector<std::string>{"tech-channel-42"});
    // Presence is requested, and the client is asked the time once.
    EXPECT_TRUE(client->presence);
    EXPECT_EQ(client->timeAsked, 1);

    // The timed poll comes 300 s after the answer (1 s of it went to the
    // subscription); an answer without a list interval is not handed on
    // but keeps the interval.
    advance(298s);
    EXPECT_EQ(polls(), 1u);
    advance(1s);
    ASSERT_NO_FATAL_FAILURE(awaitPoll(2));
    EXPECT_EQ(controller->lists.size(), 1u);
    // The unlisted second answer still cancels the countdown.
    EXPECT_EQ(controller->cancelledCountdowns, 2);
    advance(299s);
    EXPECT_EQ(polls(), 2u);
    advance(1s);
    ASSERT_TRUE(runUntil([&] { return polls() == 3; }));
}

TEST_F(GetRequestsTest, NoticesPollAtOnceAndOneTimedPollStaysPending) {
    service.setDefault(kPollAction, answer(requestListAnswer("600")));
    ASSERT_NO_FATAL_FAILURE(startWithFakeClient());

    // RequestAccepted wins over 0x0016 here, so this polls at once and makes no keep-alive call.
    client->push("<cmd>0x0013</cmd><cmd>0x0016</cmd>");
    ASSERT_NO_FATAL_FAILURE(awaitPoll(2));
    EXPECT_EQ(controller->keepAlives, 0);

    client->push("<cmd>0x0016</cmd>");
    // 0x0016 alone calls the keep-alive within the push itself, without a drain.
    EXPECT_EQ(controller->keepAlives, 1);
    client->push("<cmd>0x0017</cmd>");
    client->push("something else");
    main->drain();
    // OnlineStatusChanged and unmatched text cause no poll.
    EXPECT_EQ(polls(), 2u);

    for (const char* notice : {"<cmd>0x0001</cmd>", "<cmd>0x0014</cmd>", "<cmd>0x0030</cmd>"}) client->push(notice);
    ASSERT_TRUE(runUntil([&] { return polls() >= 3 && feed->timerPending(); }));
    // Each notice's poll replaced the one before; one answer came back and
    // scheduled exactly one timed poll.
    const size_t afterNotices = polls();
    // Exactly one timed poll follows, 600 s after the answer, as the default answer sets.
    advance(599s);
    EXPECT_EQ(polls(), afterNotices);
    advance(1s);
    ASSERT_TRUE(runUntil([&] { return polls() == afterNotices + 1; }));
    // A second later there is still only that one, so no second timed poll was left behind.
    advance(1s);
    EXPECT_EQ(polls(), afterNotices + 1);
}

TEST_F(GetRequestsTest, CancelFetchSilencesEverything) {
    service.setDefault(kPollAction, answer(requestListAnswer("60")));
    ASSERT_NO_FATAL_FAILURE(startWithFakeClient());
    // A poll in flight when the feed is cancelled.
    techServer.setDefaultAnswer(fixtures::heldAnswer());
    client->push("<cmd>0x0001</cmd>");
    // Copied before the cancel, since removeListener drops the client's own weak pointer.
    const auto listener = client->listener;
    feed->cancelFetch();
    // A snapshot: the rest of the test must leave this total unchanged.
    const int calls = controller->delegateCalls();

    EXPECT_EQ(client->removedListeners, 1);
    EXPECT_EQ(client->unsubscribed, std::vector<std::vector<std::string>>{{"tech-channel-42"}});
    // A client that still delivers is not heard either.
    auto late = listener.lock();
    ASSERT_NE(late, nullptr);
    late->didReceiveMessage({"tech-channel-42", "<cmd>0x0001</cmd>"});
    late->didReceiveMessage({"tech-channel-42", "<cmd>0x0016</cmd>"});
    late->didReceiveStatus({Operation::Subscribe, Category::Connected, false});
    late->didReceiveStatus({Operation::Subscribe, Category::UnexpectedDisconnect, true});
    // A direct request after the cancel sends nothing either.
    feed->sendGetRequest();
    advance(1h);
    const size_t pollsNow = polls();
    advance(1h);
    EXPECT_EQ(polls(), pollsNow);
    EXPECT_EQ(controller->delegateCalls(), calls);
    EXPECT_FALSE(feed->timerPending());
}

TEST_F(GetRequestsTest, PushStatusesDriveTheCountdownAndALostChannelPollsAtOnce) {
    service.setDefault(kPollAction, answer(requestListAnswer("600")));
    ASSERT_NO_FATAL_FAILURE(startWithFakeClient());
    const int cancelled = controller->cancelledCountdowns;
    client->status(Operation::Subscribe, Category::Connected);
    client->status(Operation::Subscribe, Category::Reconnected);
    // Connected and Reconnected each cancel the countdown.
    EXPECT_EQ(controller->cancelledCountdowns, cancelled + 2);
    client->status(Operation::Subscribe, Category::AccessDenied);
    client->status(Operation::Unsubscribe, Category::Disconnected);
    main->drain();
    // AccessDenied and the Unsubscribe Disconnected cause no poll.
    EXPECT_EQ(polls(), 1u);

    // Only an unexpected disconnect of the subscription polls at once.
    client->status(Operation::Subscribe, Category::UnexpectedDisconnect);
    ASSERT_NO_FATAL_FAILURE(awaitPoll(2));
}

TEST_F(GetRequestsTest, FailedPollsAreRetriedFiveSecondsApart) {
    techServer.setDefaultAnswer(fixtures::droppedAnswer());
    service.setDefault(kPollAction, fixtures::droppedAnswer());
    // No factory is given, and every poll is dropped.
    start(nullptr);
    for (size_t poll = 1; poll <= 3; ++poll) {
        SCOPED_TRACE(testing::Message() << "poll " << poll);
        // Each failed poll starts the countdown once, and the next poll comes exactly
        // kFailedPollRetryDelay later.
        ASSERT_TRUE(runUntil([&] { return polls() == poll && controller->countdowns == int(poll); }));
        advance(GetRequests::kFailedPollRetryDelay - 1ms);
        EXPECT_EQ(polls(), poll) << "retried early";
        advance(1ms);
    }
    // No poll succeeded, so the countdown was never cancelled.
    EXPECT_EQ(controller->cancelledCountdowns, 0);
}

// The production push client against the simulated push service.
class LongPollFeedTest : public GetRequestsTest {
protected:
    // Serves the session's subscription key and channel on pushServer.
    fixtures::FakePushService push{pushServer, "sub-c-key-99", "tech-channel-42"};
};

TEST_F(LongPollFeedTest, ANoticeFromThePushServiceMakesExactlyOnePoll) {
    // Collects log lines so the test can check that none carries the key, the channel or the login
    // key.
    LogCapture log;
    service.setDefault(kPollAction, answer(requestListAnswer("3600")));
    start(console::LongPollRealtimeClient::factory());
    ASSERT_NO_FATAL_FAILURE(awaitPoll(1));
    advance(GetRequests::kSubscribeDelay);
    // The second cancel comes from the real client's Connected status, after the first came from
    // the poll answer.
    ASSERT_TRUE(runUntil([&] { return controller->cancelledCountdowns >= 2; })) << "connected";
    const size_t before = push.subscribePolls();

    push.publish("<cmd>0x0001</cmd>");
    ASSERT_NO_FATAL_FAILURE(awaitPoll(2));
    // The push client has polled its service again since it handed over
    // the notice, and no second request poll followed.
    ASSERT_TRUE(push.waitForSubscribePolls(before + 2));
    main->drain();
    EXPECT_EQ(polls(), 2u);
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("sub-c-key-99"), std::string::npos) << line;
        EXPECT_EQ(line.find("tech-channel-42"), std::string::npos) << line;
        EXPECT_EQ(line.find("LK-7f3e-secret"), std::string::npos) << line;
    }
}

TEST_F(LongPollFeedTest, TheLongPollReportsItsConnectionAsStatuses) {
    struct Statuses : console::RealtimeListener {
        void didReceiveMessage(const console::RealtimeMessage& message) override { messages.push_back(message.message); }
        void didReceivePresenceEvent(const console::RealtimePresence&) override {}
        void didReceiveStatus(const RealtimeStatus& status) override { seen.push_back(status.category); }
        std::vector<Category> seen;
        std::vector<std::string> messages;
    };
    auto listener = std::make_shared<Statuses>();
    // A wrong subscription key gives AccessDenied as the only status.
    auto wrongKey = std::make_shared<console::LongPollRealtimeClient>(console::RealtimeConfiguration{"", "nope"},
                                                                      kPushURL);
    wrongKey->addListener(listener);
    wrongKey->subscribe({"tech-channel-42"}, true);
    ASSERT_TRUE(runUntil([&] { return !listener->seen.empty(); }));
    EXPECT_EQ(listener->seen, std::vector<Category>{Category::AccessDenied});
    wrongKey->unsubscribe({"tech-channel-42"}, true);
    listener->seen.clear();

    auto client = std::make_shared<console::LongPollRealtimeClient>(
        console::RealtimeConfiguration{"", "sub-c-key-99"}, kPushURL);
    client->addListener(listener);
    client->subscribe({"tech-channel-42"}, true);
    ASSERT_TRUE(runUntil([&] { return listener->seen.size() == 1; }));
    push.publish("one");
    ASSERT_TRUE(runUntil([&] { return listener->messages.size() == 1; }));
    push.failWith(503);
    // A 503 from the push service shows as an unexpected disconnect.
    ASSERT_TRUE(runUntil([&] { return listener->seen.size() == 2; }));
    push.failWith(0);
    push.publish("two");
    const size_t pollsBefore = push.subscribePolls();
    // The client polls again only after kRetryDelay, then reports Reconnected and delivers the
    // message held meanwhile.
    advance(console::LongPollRealtimeClient::kRetryDelay - 1ms);
    EXPECT_EQ(push.subscribePolls(), pollsBefore) << "retried early";
    advance(1ms);
    ASSERT_TRUE(runUntil([&] { return listener->messages.size() == 2; }));
    EXPECT_EQ(listener->seen, (std::vector<Category>{Category::Connected, Category::UnexpectedDisconnect,
                                                     Category::Reconnected}));
    EXPECT_EQ(listener->messages, (std::vector<std::string>{"one", "two"}));
    // The cursor stands at 2 after two delivered messages.
    EXPECT_EQ(client->cursor(), 2);
    client->unsubscribe({"tech-channel-42"}, true);
    // Unsubscribing reports Disconnected before the call returns.
    EXPECT_EQ(listener->seen.back(), Category::Disconnected);
}

}  // namespace
