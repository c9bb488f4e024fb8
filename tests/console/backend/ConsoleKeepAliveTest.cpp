/*
 * Tests the console's keep-alive against the fake technician service. It covers the pure reader
 * that turns an answer into a KeepAliveAnswer, and the running ConsoleKeepAlive, which calls the
 * service and reports counters, log requests, errors and sign-outs to a recording delegate. It
 * also schedules its next call on the fake clock. Answers queued with enqueue go to successive
 * calls, and setDefault answers every call after the queue runs out. Tests start the keep-alive,
 * then move the clock to fix the time of each call to the millisecond.
 */
#include <gtest/gtest.h>

#include "BackendTest.h"
#include "console/backend/ConsoleKeepAlive.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/Bundle.h"
#include "noxautils/utils/NoxaVersionUtils.h"

namespace {

using namespace test::console;
using console::ConsoleKeepAlive;
using console::KeepAliveAnswer;
using fixtures::answer;
using fixtures::keepAliveAnswer;

const std::string kKeepAliveAction = ConsoleKeepAlive::kAction;

// Records every callback in order so tests can compare whole sequences; userData hands over the
// fixture's session, whose username and login key appear in the call's parameters.
struct KeepAliveOwner : console::ConsoleKeepAliveDelegate {
    explicit KeepAliveOwner(std::shared_ptr<console::UserData> data) : data(std::move(data)) {}
    void setInboxCounter(const std::string& counter) override { counters.push_back(counter); }
    void sendLogs(const std::string& id) override { logRequests.push_back(id); }
    void logoutSilent(bool silent) override { logouts.push_back(silent); }
    void cancelLogoutTimer() override { ++cancelledCountdowns; }
    void handleError(const std::string& message) override { errors.push_back(message); }
    std::shared_ptr<console::VuComServerCommUserDataProtocol> userData() override { return data; }

    std::shared_ptr<console::UserData> data;
    std::vector<std::string> counters;
    std::vector<std::string> logRequests;
    std::vector<bool> logouts;
    int cancelledCountdowns = 0;
    std::vector<std::string> errors;
};

class KeepAliveTest : public BackendTest {
protected:
    // Each start builds a new keep-alive, and the logout test relies on this by starting again for
    // each case and replacing the one held before.
    void start() { keepAlive = ConsoleKeepAlive::create(owner, kTechURL); }

    size_t callsSoFar() const { return service.calls(kKeepAliveAction).size(); }

    // Waits for call `count` and for its answer to have been handled: a
    // next call scheduled, or the keep-alive ended.
    void awaitCall(size_t count) {
        // Reaching the server is not enough, because the answer is handled later on main. The
        // three conditions cover every outcome: a next call scheduled, the back end's sign-out
        // (end), or the keep-alive disabled after repeated failures.
        ASSERT_TRUE(runUntil([&] { return callsSoFar() >= count; })) << "call " << count;
        ASSERT_TRUE(runUntil([&] {
            return keepAlive->timerPending() || keepAlive->end() || !keepAlive->enabled();
        })) << "answer " << count;
    }

    // Proves that the next call comes exactly `interval` after the last
    // answer: not a millisecond earlier.
    void expectNextCallAfter(platform::Duration interval) {
        const size_t before = callsSoFar();
        // Example with 60 s: at 59.999 s the timer must still be pending with no new call, and the
        // last 1 ms must bring exactly one call.
        advance(interval - 1ms);
        EXPECT_TRUE(keepAlive->timerPending());
        ASSERT_EQ(callsSoFar(), before) << "called early";
        advance(1ms);
        ASSERT_TRUE(runUntil([&] { return callsSoFar() == before + 1; }));
    }

    std::shared_ptr<KeepAliveOwner> owner = std::make_shared<KeepAliveOwner>(userData);
    std::shared_ptr<ConsoleKeepAlive> keepAlive;
};

// Intervals below 10000 and unreadable text become 10000, 10001 stays 10001, and a value too large
// for 32 bits becomes INT32_MAX.
TEST(KeepAliveAnswerReader, IntervalIsMillisecondsWithATenSecondFloor) {
    const struct {
        std::string timer;
        int32_t timetogo;
    } cases[] = {{"5000", 10000}, {"10000", 10000}, {"abc", 10000}, {"10001", 10001}, {"60000", 60000},
                 {"99999999999", INT32_MAX}};
    for (const auto& c : cases) {
        const auto answer = console::readKeepAliveAnswer(keepAliveAnswer(c.timer));
        EXPECT_EQ(answer.kind, KeepAliveAnswer::Kind::Success) << c.timer;
        EXPECT_EQ(answer.timetogo, c.timetogo) << c.timer;
    }
    // The capitalised NTickets here and the lower-case ntickets in a later test both end up in
    // ntickets.
    const auto full = console::readKeepAliveAnswer(
        keepAliveAnswer("20000", "<NTickets>7</NTickets><log_request><id>LR-5</id></log_request>"));
    EXPECT_EQ(full.ntickets, "7");
    EXPECT_EQ(full.logRequestId, "LR-5");
    // An id outside a log_request element is not taken as a log request id.
    EXPECT_EQ(console::readKeepAliveAnswer(keepAliveAnswer("20000", "<id>stray</id>")).logRequestId, "");

    // Empty text gives Empty, a timer without retcode gives NoRetcode, retcode 0x00000001 with no
    // timer gives SuccessWithoutTimer, and 0x00000002 gives FailingCode.
    EXPECT_EQ(console::readKeepAliveAnswer("").kind, KeepAliveAnswer::Kind::Empty);
    EXPECT_EQ(console::readKeepAliveAnswer("<keepalivetimer>1</keepalivetimer>").kind,
              KeepAliveAnswer::Kind::NoRetcode);
    EXPECT_EQ(console::readKeepAliveAnswer("<retcode>0x00000001</retcode>").kind,
              KeepAliveAnswer::Kind::SuccessWithoutTimer);
    const auto logout = console::readKeepAliveAnswer(
        "<retcode>0x00000002</retcode><logout>1</logout><silent_logout>TRUE</silent_logout><errormsg>Bye</errormsg>");
    EXPECT_EQ(logout.kind, KeepAliveAnswer::Kind::FailingCode);
    EXPECT_TRUE(logout.logout);
    EXPECT_TRUE(logout.silentLogout);
    EXPECT_EQ(logout.errormsg, "Bye");
    // silent_logout accepted "TRUE" above, but logout given "yes" is read as false.
    EXPECT_FALSE(console::readKeepAliveAnswer("<retcode>0x2</retcode><logout>yes</logout>").logout);
}

TEST_F(KeepAliveTest, CallsAtTheAnsweredIntervalWithTheSessionsParametersAndHeaders) {
    // Only the first call gets 60000 and a ticket count of 3, and every later call gets 10001, so
    // the interval can be seen to follow each answer.
    service.enqueue(kKeepAliveAction, answer(keepAliveAnswer("60000", "<ntickets>3</ntickets>")));
    service.setDefault(kKeepAliveAction, answer(keepAliveAnswer("10001")));
    start();
    awaitCall(1);

    const auto first = service.calls(kKeepAliveAction)[0];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.params, (std::map<std::string, std::string>{{"action", "0x00000001"},
                                                                 {"console_type", "mac"},
                                                                 {"lang", "en"},
                                                                 {"loginkey", "LK-7f3e-secret"},
                                                                 {"username", "tech@example.com"},
                                                                 {"version", noxa::Bundle::appVersion()}}));
    EXPECT_EQ(first.header("torq-version"), noxa::Bundle::appVersion());
    EXPECT_EQ(first.header("torq-arch"), noxa::NoxaVersionUtils::torqVersion());
    EXPECT_EQ(first.header("x-vu-local-time"), noxa::DateFormatter::nowLocalTimeString());
    EXPECT_EQ(owner->counters, std::vector<std::string>{"3"});
    // An answer with no log request still calls sendLogs, with an empty id.
    EXPECT_EQ(owner->logRequests, std::vector<std::string>{""});
    EXPECT_EQ(owner->cancelledCountdowns, 1);

    // The first answer set 60 s and the second set 10001 ms, so each wait uses the latest answer's
    // interval.
    ASSERT_NO_FATAL_FAILURE(expectNextCallAfter(60s));
    awaitCall(2);
    ASSERT_NO_FATAL_FAILURE(expectNextCallAfter(10001ms));
    EXPECT_EQ(service.calls(kKeepAliveAction)[2].header("x-vu-local-time"), noxa::DateFormatter::nowLocalTimeString());
}

TEST_F(KeepAliveTest, TheBackEndsLogoutOrderEndsTheKeepAlive) {
    const struct {
        std::string flags;
        bool silent;
    } cases[] = {{"<logout>1</logout><silent_logout>true</silent_logout>", true}, {"<logout>1</logout>", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        owner->logouts.clear();
        owner->errors.clear();
        // A failing retcode carrying logout flags ends the keep-alive at once, with its errormsg
        // passed to handleError and silent_logout passed to logoutSilent.
        service.enqueue(kKeepAliveAction, answer("<retcode>0x00000005</retcode><errormsg>Signed in elsewhere</errormsg>" +
                                        c.flags));
        const size_t before = callsSoFar();
        start();
        awaitCall(before + 1);
        EXPECT_EQ(owner->logouts, std::vector<bool>{c.silent});
        EXPECT_EQ(owner->errors, std::vector<std::string>{"Signed in elsewhere"});
        EXPECT_TRUE(keepAlive->end());
        EXPECT_FALSE(keepAlive->timerPending());
        const size_t calls = callsSoFar();
        // After the sign-out, neither a forced call nor an hour of fake time may reach the
        // service.
        keepAlive->callKeepAlive();
        advance(1h);
        EXPECT_EQ(callsSoFar(), calls) << "no call after the back end's sign-out";
    }
}

// Answers that order nothing are failed calls: retried, and the fifth in a
// row signs out, instead of the keep-alive stopping while the console
// looks signed in.
TEST_F(KeepAliveTest, AnswersThatScheduleNothingAreRetriedUntilTheFifthSignsOut) {
    // The four bodies are empty, without retcode, successful without timer, and failing without
    // logout; only the last has an errormsg, which is why errors holds just "Busy". The fifth call
    // gets the 500 default.
    for (const std::string& body : {std::string(), std::string("<status>ok</status>"),
                                    std::string("<retcode>0x00000001</retcode>"),
                                    std::string("<retcode>0x00000007</retcode><errormsg>Busy</errormsg>")}) {
        service.enqueue(kKeepAliveAction, answer(body));
    }
    service.setDefault(kKeepAliveAction, answer(500, "down"));
    start();
    for (size_t call = 1; call <= 5; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call);
        ASSERT_TRUE(runUntil([&] { return callsSoFar() == call; }));
        ASSERT_TRUE(runUntil([&] { return keepAlive->timerPending() || !owner->logouts.empty(); }));
        if (call < 5) {
            // retry counts failures in a row: 1 after the first, up to 4 before the fifth.
            EXPECT_EQ(keepAlive->retry(), int(call));
            // No answer has set an interval yet: retries wait 2 s.
            advance(2s - 1ms);
            EXPECT_EQ(callsSoFar(), call) << "retried early";
            advance(1ms);
        }
    }
    // The fifth failure signs out through logoutSilent(false) and disables the keep-alive, and no
    // call follows even an hour later.
    EXPECT_EQ(owner->errors, std::vector<std::string>{"Busy"});
    EXPECT_EQ(owner->logouts, std::vector<bool>{false});
    EXPECT_FALSE(keepAlive->enabled());
    advance(1h);
    EXPECT_EQ(callsSoFar(), 5u);
}

// Unlike the 2 s retries above, these failures come after an answer set 20000, so each retry waits
// the full 20 s.
TEST_F(KeepAliveTest, ASuccessAfterFourFailuresStartsTheCountAgain) {
    service.enqueue(kKeepAliveAction, answer(keepAliveAnswer("20000")));
    for (int i = 0; i < 4; ++i) service.enqueue(kKeepAliveAction, fixtures::droppedAnswer());
    service.setDefault(kKeepAliveAction, answer(keepAliveAnswer("20000")));
    start();
    awaitCall(1);
    for (size_t call = 2; call <= 5; ++call) {
        advance(20s);
        // After failed call n, retry is n-1 and a next call is already scheduled.
        ASSERT_TRUE(runUntil([&] { return keepAlive->retry() == int(call - 1) && keepAlive->timerPending(); }));
    }
    advance(20s);
    // A second counter report means the sixth call succeeded, which resets retry to 0 without any
    // sign-out.
    ASSERT_TRUE(runUntil([&] { return owner->counters.size() == 2; }));
    EXPECT_EQ(keepAlive->retry(), 0);
    EXPECT_TRUE(owner->logouts.empty());
    EXPECT_TRUE(keepAlive->timerPending());
}

TEST_F(KeepAliveTest, CallKeepAliveCallsNowInPlaceOfThePendingCall) {
    service.setDefault(kKeepAliveAction, answer(keepAliveAnswer("60000")));
    start();
    awaitCall(1);
    advance(30s);
    // Issued 30 s into a 60 s wait.
    keepAlive->callKeepAlive();
    ASSERT_TRUE(runUntil([&] { return owner->counters.size() == 2; }));
    // One chain of calls: the next is 60 s after this answer, and the
    // replaced timer does not fire at its old time.
    advance(30s);
    EXPECT_EQ(callsSoFar(), 2u);
    advance(30s);
    ASSERT_TRUE(runUntil([&] { return callsSoFar() == 3; }));

    // Once disabled, callKeepAlive does nothing, and no timer fires during 2 min.
    keepAlive->disableKeepAlive();
    keepAlive->callKeepAlive();
    advance(2min);
    EXPECT_EQ(callsSoFar(), 3u);
}

}  // namespace
