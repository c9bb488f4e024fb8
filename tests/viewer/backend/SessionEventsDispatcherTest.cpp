// The session events poster against the HTTPS back-end fixture, with the
// main queue, the events queue and every timer on a fake clock.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/https/HttpsTestServer.h"
#include "noxautils/config/Configuration.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/MainQueue.h"
#include "platform/net/HttpClient.h"
#include "support/FormFields.h"
#include "support/LogCapture.h"
#include "support/ScopedTimeZone.h"
#include "viewer/backend/SessionEventsDispatcher.h"
#include "viewer/feature/SessionEventCodes.h"

using namespace std::chrono_literals;
using fixtures::ScriptedAnswer;
using fixtures::answer;
using fixtures::droppedAnswer;
using viewer::SessionEvent;
using viewer::SessionEventsDispatcher;
using viewer::SessionEventsReply;
namespace codes = viewer::SessionEventCodes;

namespace {

// Host name that the HTTP client sends, on ports 443 and 3377, to the in-process HTTPS server; the
// test certificate authority also issues its certificate for this name.
const std::string kHost = "backend.example.com";
const std::string kBase = "https://backend.example.com/comserver/";
const std::string kLoginKey = "LK-secret-77";
// A reply that confirms the batch with result 1 and sets the null event cycles to 2.
const std::string kSuccess = "<result>1</result><null_event_cycles>2</null_event_cycles>";

// Records every call the dispatcher makes on its owner, so tests can check which port answered,
// what close order arrived and whether the process was told to end.
struct FakeOwner : SessionEventsDispatcher::Owner {
    void setPreferredComServerPort(uint32_t port) override { ports.push_back(port); }
    void HandleViewerCloseWithTimeout(int32_t timeout, const std::string& url) override {
        closes.emplace_back(timeout, url);
    }
    void HandleTerminateProcess() override { ++terminations; }

    std::vector<uint32_t> ports;
    std::vector<std::pair<int32_t, std::string>> closes;
    int terminations = 0;
};

// One event of a posted batch.
struct Posted {
    int32_t type;
    std::string edt;
};

// Wires the dispatcher to a real HTTP client whose connections go to the local HTTPS server, while
// every wait and timer runs on a clock that only moves when a test moves it.
class SessionEventsDispatcherTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(authority.valid());
        // The shared clock goes in before the main queue and HTTP client that read it, and the CA
        // file is configured so the TLS connection can verify the test server's certificate.
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        platform::HttpClient::install(std::make_shared<platform::HttpClient>(
            platform::HttpClient::Options{{server.connectTo(kHost, 443), server.connectTo(kHost, 3377)}}));
        noxa::Configuration::setShared(noxa::Configuration::fromText("tls.ca_file = " + authority.caFile().string()));
        // The expected form body in the posting test shows that username, loginkey and idrequest
        // are taken from these values.
        dispatcher = SessionEventsDispatcher::initWithViewer(
            owner, {.comServer = kBase, .port = 443, .userName = "tech", .requestID = "1234", .loginKey = kLoginKey});
    }

    void TearDown() override {
        // The dispatcher is released and the queue drained first, so nothing it queued runs after
        // the HTTP client, main queue and clock are removed.
        dispatcher.reset();
        main->drain();
        platform::HttpClient::install(nullptr);  // joins the network thread
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
        noxa::Configuration::setShared(noxa::Configuration());
    }

    // Adds an event with no decimal value, dated at the clock's current wall time.
    void add(uint32_t type, const std::string& text = "", int64_t number = 0) {
        dispatcher->addEvent(type, text, number, 0, clock->wallNow());
    }

    // Moves the fake clock and runs what became due.
    void advance(platform::Duration by) {
        clock->advance(by);
        main->drain();
    }

    // Runs the main queue until the condition holds, giving up after 10 s; callers wrap it in
    // ASSERT so a stuck dispatcher fails rather than hangs.
    bool until(const std::function<bool()>& done) { return main->runUntil(done, 10s); }
    bool requestsArrive(size_t count) {
        return until([&] { return server.requests().size() >= count; });
    }

    // The events of the request's "events_json" field, as the back end
    // reads the form.
    static std::vector<Posted> postedEvents(const fixtures::ReceivedRequest& request) {
        std::vector<Posted> events;
        // Decodes the body as Windows-1252 and keeps only events_json fields. Each one must parse
        // as JSON with an events array whose entries carry ct and edt, or the at() calls throw.
        for (const auto& [name, value] : test::formFields(request.body, noxa::TextEncoding::WindowsCP1252)) {
            if (name != "events_json") continue;
            const auto batch = nlohmann::json::parse(value);
            for (const auto& event : batch.at("events")) {
                events.push_back({event.at("ct").get<int32_t>(), event.at("edt").get<std::string>()});
            }
        }
        return events;
    }
    // Event types of the request with this index, in the order they were posted.
    std::vector<int32_t> typesOf(size_t request) const {
        std::vector<int32_t> types;
        for (const auto& event : postedEvents(server.requests().at(request))) types.push_back(event.type);
        return types;
    }

    // Members are built in declaration order: the server needs the authority, and the main queue
    // needs the clock.
    fixtures::TestCertificateAuthority authority{{kHost}};
    fixtures::HttpsTestServer server{authority};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<FakeOwner> owner = std::make_shared<FakeOwner>();
    std::shared_ptr<SessionEventsDispatcher> dispatcher;
};

}  // namespace

TEST(SessionEventObject, EachEventIsOneObjectOfSixMembers) {
    // The POSIX zone is three hours ahead of UTC, so 13:04:05 UTC becomes the edt 16:04:05 and
    // 23:59:59 UTC becomes the dtv 02:59:59 of the following day.
    ScopedTimeZone zone("<+03>-3");
    const auto day = std::chrono::sys_days(std::chrono::year(2026) / 3 / 9);
    struct Case {
        std::string text;
        int32_t number;
        double decimal;
        std::string tv;
    };
    // Each tv is the expected encoding of the text after conversion to Windows-1252. An empty text
    // gives an empty tv, and the markup in the last case is encoded like any other text.
    const Case cases[] = {
        {"", 0, 0, ""},
        {"abc", 1, 0.5, "YWJj"},
        {"a", -7, -2.25, "YQ--"},
        // Windows-1252: "é" is one byte; a check mark has no place and
        // is left out.
        {"\xC3\xA9", 2147483647, 1e9, "6Q--"},
        {"a\xE2\x9C\x93" "b", 0, 0, "YWI-"},
        {"<from>C:\\a.txt</from><to>C:\\b.txt</to>", 4, 0, "PGZyb20+QzpcYS50eHQ8L2Zyb20+PHRvPkM6XGIudHh0PC90bz4-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SessionEvent event;
        event.EventType = int32_t(codes::FTP_FILE_RENAMED);
        event.EventTextValue = c.text;
        event.EventIntValue = c.number;
        event.EventDoubleValue = c.decimal;
        event.EventDate = day + 13h + 4min + 5s;
        event.EventDateTimeValue = day + 23h + 59min + 59s;
        // 207 is the code of FTP_FILE_RENAMED. iv and dv carry the number and the decimal
        // unchanged, including 2147483647 and 1e9.
        const nlohmann::json expected = {{"ct", 207},           {"tv", c.tv},
                                         {"iv", c.number},      {"dv", c.decimal},
                                         {"dtv", "2026-03-10 02:59:59"}, {"edt", "2026-03-09 16:04:05"}};
        const auto object = SessionEventsDispatcher::eventObject(event);
        EXPECT_EQ(object, expected);
        // The serialised text must parse back to the same object, so writing it neither adds nor
        // loses anything.
        EXPECT_EQ(nlohmann::json::parse(SessionEventsDispatcher::CreateEventObjectJSON(object)), expected);
    }
}

TEST(SessionEventsReplyTags, SwitchesAndTheCloseOrder) {
    struct Case {
        const char* reply;
        int32_t result;
        bool stats;
        uint32_t cycles;
        uint32_t interval;
        bool disconnect;
        int32_t timeout;
        std::optional<std::string> url;
    };
    // Only the exact text 1 sets disconnect; "true" and " 1" leave it off. send_network_stats
    // stays on when absent and goes off for both 0 and 2. A close timeout that is absent or empty
    // stays 15, and closeURL is set only when its tag is present.
    const Case cases[] = {
        // Absent tags: cycles 0, 30 s and network statistics on.
        {"<result>1</result>", 1, true, 0, 30, false, 15, std::nullopt},
        {"<result>0</result><send_network_stats>0</send_network_stats><null_event_cycles>4</null_event_cycles>"
         "<event_list_send_interval>12</event_list_send_interval>",
         0, false, 4, 12, false, 15, std::nullopt},
        {"<result>1</result><send_network_stats>2</send_network_stats>", 1, false, 0, 30, false, 15, std::nullopt},
        {"<result>1</result><disconnect>1</disconnect>", 1, true, 0, 30, true, 15, std::nullopt},
        {"<result>1</result><disconnect>true</disconnect><close_popup_timeout>5</close_popup_timeout>", 1, true, 0,
         30, false, 15, std::nullopt},
        {"<result>1</result><disconnect> 1</disconnect>", 1, true, 0, 30, false, 15, std::nullopt},
        {"<result>1</result><disconnect>1</disconnect><close_popup_timeout>40</close_popup_timeout>"
         "<close_popup_url>https://example.com/bye</close_popup_url>",
         1, true, 0, 30, true, 40, "https://example.com/bye"},
        {"<result>1</result><disconnect>1</disconnect><close_popup_timeout></close_popup_timeout>", 1, true, 0, 30,
         true, 15, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const SessionEventsReply reply = viewer::parseSessionEventsReply(c.reply);
        EXPECT_EQ(reply.result, c.result);
        EXPECT_EQ(reply.sendNetworkStats, c.stats);
        EXPECT_EQ(reply.nullEventCycles, c.cycles);
        EXPECT_EQ(reply.sendInterval, c.interval);
        EXPECT_EQ(reply.disconnect, c.disconnect);
        EXPECT_EQ(reply.closeTimeout, c.timeout);
        EXPECT_EQ(reply.closeURL, c.url);
    }
}

TEST(SessionEventsReplyTags, NumbersThatDriveTimersAreClampedToTheirBounds) {
    struct Case {
        const char* reply;
        uint32_t cycles;
        uint32_t interval;
        int32_t timeout;
    };
    // The bounds shown are 1 to 3600 for the interval, 0 to 1000 for cycles and 0 to 3600 for the
    // close timeout. Low or unreadable values go to the lower bound and high ones to the upper:
    // 999999 becomes 3600, 2000000000 cycles become 1000 and a timeout of -5 becomes 0.
    const Case cases[] = {
        // A zero or unreadable interval would re-arm a 0 s timer for ever.
        {"<event_list_send_interval>0</event_list_send_interval>", 0, 1, 15},
        {"<event_list_send_interval>soon</event_list_send_interval>", 0, 1, 15},
        {"<event_list_send_interval>-1</event_list_send_interval>", 0, 1, 15},
        {"<event_list_send_interval>999999</event_list_send_interval>", 0, 3600, 15},
        {"<event_list_send_interval>3600</event_list_send_interval>", 0, 3600, 15},
        {"<null_event_cycles>-1</null_event_cycles>", 0, 30, 15},
        {"<null_event_cycles>2000000000</null_event_cycles>", 1000, 30, 15},
        {"<disconnect>1</disconnect><close_popup_timeout>-5</close_popup_timeout>", 0, 30, 0},
        {"<disconnect>1</disconnect><close_popup_timeout>86400</close_popup_timeout>", 0, 30, 3600},
        {"<disconnect>1</disconnect><close_popup_timeout>0</close_popup_timeout>", 0, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const SessionEventsReply reply = viewer::parseSessionEventsReply(c.reply);
        EXPECT_EQ(reply.nullEventCycles, c.cycles);
        EXPECT_EQ(reply.sendInterval, c.interval);
        EXPECT_EQ(reply.closeTimeout, c.timeout);
    }
}

TEST_F(SessionEventsDispatcherTest, PostsTheFormInOrderWithTheEncodedBatch) {
    ScopedTimeZone zone("<+03>-3");
    LogCapture caught;
    // 57 s before start plus the 30 s tick give the 87 s sent as tinsession and logged. The event,
    // dated 00:00:57 UTC on the clock, reads 03:00:57 in this zone.
    advance(57s);
    dispatcher->start();
    dispatcher->addEvent(codes::CHAT_MESSAGE_SENT, "abc", 7, 2.5, clock->wallNow());
    // The answer is queued before the tick that posts.
    server.enqueue(answer(200, kSuccess));
    advance(30s);
    ASSERT_TRUE(requestsArrive(1));
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/comserver/save_session_info.php");
    // The batch members follow key order (ct, dtv, dv, edt, iv, tv), and events_json comes after
    // lang=en at the end of the form.
    EXPECT_EQ(request.body,
              "username=tech&loginkey=LK-secret-77&idrequest=1234&tinsession=87&action=save_session_cmds&lang=en"
              "&events_json=%7B%22events%22%3A%5B%7B%22ct%22%3A102%2C%22dtv%22%3A%222026-01-01%2003%3A00%3A57%22"
              "%2C%22dv%22%3A2.5%2C%22edt%22%3A%222026-01-01%2003%3A00%3A57%22%2C%22iv%22%3A7%2C%22tv%22%3A%22YWJj"
              "%22%7D%5D%7D");
    // Once confirmed, the events leave the queue and the owner is told that port 443 answered.
    ASSERT_TRUE(until([&] { return dispatcher->events().empty(); }));
    EXPECT_EQ(owner->ports, std::vector<uint32_t>{443});
    // The form carries the login key: neither it nor the batch is logged.
    for (const auto& line : caught.lines()) {
        EXPECT_EQ(line.find(kLoginKey), std::string::npos) << line;
        EXPECT_EQ(line.find("YWJj"), std::string::npos) << line;
    }
    EXPECT_TRUE(caught.contains("Passed 87 since last update"));
}

TEST_F(SessionEventsDispatcherTest, AnIdleSessionPostsANullEventOnEveryThirdTickAndTakesTheReplysSwitches) {
    // No event is added. Before any reply has set the cycles, the first two idle 30 s ticks post
    // nothing and the third posts a lone null event.
    dispatcher->start();
    server.enqueue(answer(200, "<result>1</result>"));
    advance(30s);
    advance(30s);
    EXPECT_TRUE(dispatcher->timerArmed()) << "nothing to post: the timer goes on";
    advance(30s);
    ASSERT_TRUE(requestsArrive(1));
    EXPECT_EQ(typesOf(0), std::vector<int32_t>{int32_t(codes::NULL_EVENT)});
    // The reply carried only a result, so the defaults apply: cycles 0, a 30 s interval and
    // network statistics on.
    ASSERT_TRUE(until([&] { return dispatcher->timerArmed(); }));
    EXPECT_EQ(dispatcher->nullEventCycles(), 0u);
    EXPECT_EQ(dispatcher->sendInterval(), 30u);
    EXPECT_TRUE(dispatcher->SendNetworkStatisticsEvents());

    // Cycles 0: the next tick posts a null event at once.
    server.enqueue(answer(200,
                          "<result>1</result><null_event_cycles>1</null_event_cycles>"
                          "<event_list_send_interval>10</event_list_send_interval><send_network_stats>0"
                          "</send_network_stats>"));
    // With cycles 0 the first tick after the reply posts. This reply then sets cycles 1 and a 10 s
    // interval, so the first 10 s tick is skipped and the second posts.
    advance(30s);
    ASSERT_TRUE(requestsArrive(2));
    ASSERT_TRUE(until([&] { return dispatcher->timerArmed(); }));
    EXPECT_EQ(dispatcher->nullEventCycles(), 1u);
    EXPECT_EQ(dispatcher->sendInterval(), 10u);
    EXPECT_FALSE(dispatcher->SendNetworkStatisticsEvents());
    server.enqueue(answer(200, kSuccess));
    advance(10s);
    EXPECT_TRUE(dispatcher->timerArmed());
    advance(10s);
    ASSERT_TRUE(requestsArrive(3));
    EXPECT_EQ(typesOf(2), std::vector<int32_t>{int32_t(codes::NULL_EVENT)});
}

TEST_F(SessionEventsDispatcherTest, EmptyOrOtherRepliesRetryThreeTimesFiveSecondsApartThenTheTimerResends) {
    // Five scripted answers: an empty 200, a 201 carrying a confirming body, two more empty 200s,
    // then a confirmation. Every reply before the last counts as a failure.
    dispatcher->start();
    add(codes::SESSION_START);
    server.enqueue(answer(200, ""));
    server.enqueue(answer(201, kSuccess));
    server.enqueue(answer(200, ""));
    server.enqueue(answer(200, ""));
    server.enqueue(answer(200, kSuccess));
    advance(30s);
    ASSERT_TRUE(requestsArrive(1));
    for (int32_t retry = 1; retry <= 3; ++retry) {
        SCOPED_TRACE(retry);
        // Each failure raises retries, and the next post comes exactly 5 s later: at 4999 ms none
        // has arrived.
        ASSERT_TRUE(until([&] { return dispatcher->retries() == retry; }));
        // An event added during the second wait joins the third and every later post.
        if (retry == 2) add(codes::FTP_START);
        advance(4999ms);
        EXPECT_EQ(server.requests().size(), size_t(retry));
        advance(1ms);
        ASSERT_TRUE(requestsArrive(size_t(retry) + 1));
    }
    // The fourth failure leaves it to the timer.
    ASSERT_TRUE(until([&] { return dispatcher->timerArmed(); }));
    EXPECT_EQ(dispatcher->retries(), 3);
    advance(30s);
    ASSERT_TRUE(requestsArrive(5));
    const auto first = postedEvents(server.requests().at(0));
    ASSERT_EQ(first.size(), 1u);
    for (size_t i = 1; i < 5; ++i) {
        const auto batch = postedEvents(server.requests().at(i));
        ASSERT_GE(batch.size(), 1u);
        EXPECT_EQ(batch[0].type, first[0].type);
        EXPECT_EQ(batch[0].edt, first[0].edt) << "resent with its own date";
        EXPECT_EQ(batch.size(), i >= 2 ? 2u : 1u) << "events queued meanwhile join the retry";
    }
    // After the confirmation the queue empties and retries returns to 0.
    ASSERT_TRUE(until([&] { return dispatcher->events().empty(); }));
    EXPECT_EQ(dispatcher->retries(), 0);
}

TEST_F(SessionEventsDispatcherTest, NoEventIsLostWhenAnswersAreDroppedOrRefused) {
    dispatcher->start();
    add(codes::SESSION_START);
    // The client's own six attempts on both ports are dropped, then the back
    // end refuses a batch, then takes it.
    for (int i = 0; i < 6; ++i) server.enqueue(droppedAnswer());
    server.enqueue(answer(200, "<result>0</result>"));
    server.enqueue(answer(200, kSuccess));
    advance(30s);
    ASSERT_TRUE(requestsArrive(1));
    // This event is added after the first post has left, so the six attempts carry only
    // SESSION_START (type 1), and FTP_START (type 200) joins the later batches.
    add(codes::FTP_START);
    // Time runs on while the client retries, gives up and the timer resends.
    ASSERT_TRUE(until([&] {
        // Each poll moves the clock 250 ms, so the client's waits and the dispatcher's timers fall
        // due without scripted advances.
        clock->advance(250ms);
        return server.requests().size() >= 8 && dispatcher->events().empty();
    }));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(typesOf(i), std::vector<int32_t>{1}) << i;
    const std::vector<int32_t> both = {1, 200};
    // The seventh request is refused with result 0 and the eighth is confirmed. Both carry types 1
    // and 200, and the first event keeps the date it had in the first request.
    EXPECT_EQ(typesOf(6), both);
    EXPECT_EQ(typesOf(7), both);
    EXPECT_EQ(postedEvents(server.requests().at(7))[0].edt, postedEvents(server.requests().at(0))[0].edt);

    // Confirmed events never go out again.
    server.setDefaultAnswer(answer(200, kSuccess));
    add(codes::SESSION_END);
    ASSERT_TRUE(until([&] {
        clock->advance(250ms);
        return server.requests().size() >= 9;
    }));
    EXPECT_EQ(typesOf(8), std::vector<int32_t>{2});
}

TEST_F(SessionEventsDispatcherTest, TheCloseOrderReachesTheOwner) {
    add(codes::SESSION_START);
    server.enqueue(answer(200,
                          "<result>1</result><disconnect>1</disconnect>"
                          "<close_popup_url>https://example.com/bye</close_popup_url>"));
    // Stopping without the final flag, and without start, still sends the pending event. A
    // disconnect reply with no close_popup_timeout reaches the owner as 15 s plus the URL, and the
    // process is not ended.
    dispatcher->stop(false);
    ASSERT_TRUE(until([&] { return !owner->closes.empty(); }));
    EXPECT_EQ(owner->closes, (std::vector<std::pair<int32_t, std::string>>{{15, "https://example.com/bye"}}));
    EXPECT_EQ(owner->terminations, 0);
}

TEST_F(SessionEventsDispatcherTest, AfterStopEventsAreDroppedAndTicksEnd) {
    dispatcher->start();
    dispatcher->stop(false);
    add(codes::SESSION_START);
    main->drain();
    EXPECT_TRUE(dispatcher->events().empty());
    EXPECT_FALSE(dispatcher->HasPendingEventsToSend());
    // The summary begins at index 1 with an empty event_summary, so the dropped event was not
    // counted either.
    EXPECT_EQ(dispatcher->sessionEventSummary()->find("\"event_summary\": {} "), 1u);
    advance(30s);
    // After stop no timer is armed, so 30 s later nothing is posted.
    EXPECT_FALSE(dispatcher->timerArmed());
    EXPECT_EQ(owner->terminations, 0) << "without terminate the session goes on";
}

TEST_F(SessionEventsDispatcherTest, AFinalStopWithNothingToSendEndsAtOnce) {
    // A final stop with an empty queue ends the process without sending any request.
    dispatcher->stop(true);
    ASSERT_TRUE(until([&] { return owner->terminations == 1; }));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SessionEventsDispatcherTest, AFinalStopEndsAfterTheRetriesAreUsedUp) {
    add(codes::SESSION_END);
    // Every answer is empty, so each post fails. The first post and three retries 5 s apart make
    // four posts, and the process ends only after the fourth, with no timer left armed.
    server.setDefaultAnswer(answer(200, ""));
    dispatcher->stop(true);
    for (size_t post = 1; post <= 4; ++post) {
        ASSERT_TRUE(requestsArrive(post));
        if (post == 4) break;
        ASSERT_TRUE(until([&] { return dispatcher->retries() == int32_t(post); }));
        EXPECT_EQ(owner->terminations, 0);
        advance(5s);
    }
    ASSERT_TRUE(until([&] { return owner->terminations == 1; }));
    EXPECT_FALSE(dispatcher->timerArmed());
}

struct FinalCase {
    const char* name;
    int status;
    std::string body;
};

// Lets gtest print the case by its name in failure output.
void PrintTo(const FinalCase& c, std::ostream* os) { *os << c.name; }

class FinalReply : public SessionEventsDispatcherTest, public testing::WithParamInterface<FinalCase> {};

TEST_P(FinalReply, EndsTheProcessWhateverTheResult) {
    // INT64_MAX is sent as 2147483647, not as the -1 of its low 32 bits, so the value is clamped
    // to the int32 range.
    add(codes::SESSION_END, "", std::numeric_limits<int64_t>::max());
    // There is one request whatever the answer: confirmed, refused with result 7, or a 404 that
    // the client reports at once. The process ends in each case.
    server.enqueue(answer(GetParam().status, GetParam().body));
    dispatcher->stop(true);
    ASSERT_TRUE(until([&] { return owner->terminations == 1; }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(server.requests()[0].body.find("%22iv%22%3A2147483647"), std::string::npos) << "the int holds 32 bits";
}

INSTANTIATE_TEST_SUITE_P(Replies, FinalReply,
                         testing::Values(FinalCase{"Confirmed", 200, "<result>1</result>"},
                                         FinalCase{"Refused", 200, "<result>7</result>"},
                                         FinalCase{"ClientGaveUp", 404, ""}),
                         [](const auto& info) { return std::string(info.param.name); });
