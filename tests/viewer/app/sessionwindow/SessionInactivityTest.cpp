// The inactivity check of a session: the hub's chain of checks on the fake
// clock, the timeout the technician chooses, and the warning's countdown
// and text.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "viewer/app/ViewerTestSupport.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "viewer/app/sessionwindow/SessionInactivityWarning.h"
#include "viewer/feature/SessionEventCodes.h"

namespace {

using namespace std::chrono_literals;
using viewer::SessionInactivityWarning;
using viewertest::ViewerTestBase;

// MARK: - The warning's text

TEST(SessionInactivityText, TheTimeoutReadsInMinutesHoursOrDays) {
    // Each row gives the three pieces timeTextsFor must return for a timeout in seconds: the
    // prefix key, the number text and the unit key.
    struct Case {
        int32_t seconds;
        std::string prefix, number, unit;
    };
    // Whole units round down: 30 s reads as "0" minutes, 119 s as one minute, 3599 s as 59
    // minutes, 86399 s as 23 hours. From one up to two minutes or hours the singular keys come
    // with an empty number, while a single day still reads "1" with the plural keys.
    const Case cases[] = {
        {30, "session_inactivity_minutes_prefix", "0", "session_inactivity_minutes"},
        {60, "session_inactivity_minute_prefix", "", "session_inactivity_minute"},
        {90, "session_inactivity_minute_prefix", "", "session_inactivity_minute"},
        {119, "session_inactivity_minute_prefix", "", "session_inactivity_minute"},
        {120, "session_inactivity_minutes_prefix", "2", "session_inactivity_minutes"},
        {3599, "session_inactivity_minutes_prefix", "59", "session_inactivity_minutes"},
        {3600, "session_inactivity_hour_prefix", "", "session_inactivity_hour"},
        {7199, "session_inactivity_hour_prefix", "", "session_inactivity_hour"},
        {7200, "session_inactivity_hours_prefix", "2", "session_inactivity_hours"},
        {86399, "session_inactivity_hours_prefix", "23", "session_inactivity_hours"},
        {86400, "session_inactivity_days_prefix", "1", "session_inactivity_days"},
        {3 * 86400 + 5, "session_inactivity_days_prefix", "3", "session_inactivity_days"},
    };
    for (const auto& c : cases) {
        const auto texts = SessionInactivityWarning::timeTextsFor(c.seconds);
        EXPECT_EQ(texts.prefixKey, c.prefix) << c.seconds;
        EXPECT_EQ(texts.number, c.number) << c.seconds;
        EXPECT_EQ(texts.unitKey, c.unit) << c.seconds;
    }
}

TEST(SessionInactivityText, PlaceholdersAreFilledPrefixFirstWithTheCountdownsUnit) {
    // The number's placeholder is the start of the prefix's: filled the
    // other way round, the prefix would keep a stray "_preffix".
    const SessionInactivityWarning::Texts texts = [](const std::string& key) -> std::string {
        // The fake translator returns a template holding every placeholder for the warning key and
        // wraps any other key in angle brackets, so the output shows which key filled which
        // placeholder.
        if (key == "session_inactivity_warning") {
            return "[#inactivity_time_preffix|#inactivity_time|#time_unit] "
                   "[#auto_pause_countdown|#auto_pause_time_unit]";
        }
        return "<" + key + ">";
    };
    // 7200 s gives the plural hours with "2", and a countdown of 60 takes the plural seconds unit.
    EXPECT_EQ(SessionInactivityWarning::informativeTextFor(7200, 60, texts),
              "[<session_inactivity_hours_prefix>|2|<session_inactivity_hours>] "
              "[60|<session_pause_session_seconds>]");
    // 90 s gives the singular minute with an empty number, and a countdown of 1 takes the singular
    // second.
    EXPECT_EQ(SessionInactivityWarning::informativeTextFor(90, 1, texts),
              "[<session_inactivity_minute_prefix>||<session_inactivity_minute>] "
              "[1|<session_pause_session_second>]");
    // Zero seconds takes the plural unit, like 60.
    EXPECT_EQ(SessionInactivityWarning::countdownUnitKeyFor(0), "session_pause_session_seconds");
}

// MARK: - The warning's countdown

// Records what the warning shows.
struct RecordingDisplay final : SessionInactivityWarning::Display {
    // Joins the text and the OK and cancel labels with bars, so one string checks all three.
    void showInactivityWarning(const std::string& text, const std::string& ok, const std::string& cancel) override {
        calls.push_back("show:" + text + "|" + ok + "|" + cancel);
    }
    void setInactivityWarningText(const std::string& text) override { calls.push_back("text:" + text); }
    void dismissInactivityWarning() override { calls.push_back("dismiss"); }
    std::vector<std::string> calls;
};

// Installs the fake clock and a headless main queue as the shared ones, so a warning's countdown
// moves only when a test advances the clock and drains the queue.
class SessionInactivityWarningTest : public testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
    }
    void TearDown() override {
        // Pending tasks run before the queue and clock are uninstalled, in the reverse order of
        // SetUp.
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    // A warning whose text is just its countdown.
    std::shared_ptr<SessionInactivityWarning> warning(int32_t countDown) {
        // The timeout is fixed at 300 s; the translator turns the warning text into the countdown
        // placeholder alone and passes other keys through, so the display shows the bare count and
        // the buttons read "ok" and "cancel".
        auto made = SessionInactivityWarning::make(300, countDown, [](const std::string& key) -> std::string {
            return key == "session_inactivity_warning" ? "#auto_pause_countdown" : key;
        });
        // The callbacks capture the fixture and only record, so tests can count disconnects with
        // their reasons and cancels.
        made->OnDisconnect = [this](int32_t reason) { disconnects.push_back(reason); };
        made->OnCancel = [this] { ++cancels; };
        return made;
    }
    // One second per step with a drain after each, so a one-second timer fires once per step
    // rather than once for a whole jump.
    void tick(int times) {
        for (int i = 0; i < times; ++i) {
            clock->advance(1s);
            main->drain();
        }
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
    std::vector<int32_t> disconnects;
    int cancels = 0;
};

TEST_F(SessionInactivityWarningTest, ACountdownOfSixtyEndsTheSessionOnTheSixtyFirstTick) {
    warning(60)->ShowWindow(display);
    ASSERT_EQ(display->calls.size(), 1u);
    EXPECT_EQ(display->calls[0], "show:60|ok|cancel");
    // One tick shows 59; after sixty ticks the text reads 0 without ending, and only the
    // sixty-first tick dismisses the window and disconnects with kCountdownExpired.
    tick(1);
    EXPECT_EQ(display->calls.back(), "text:59");
    tick(59);
    EXPECT_EQ(display->calls.back(), "text:0");
    EXPECT_TRUE(disconnects.empty());
    tick(1);
    EXPECT_EQ(display->calls.back(), "dismiss");
    EXPECT_EQ(disconnects, std::vector<int32_t>{SessionInactivityWarning::kCountdownExpired});
    // Ended once: the countdown stopped with the window.
    tick(5);
    EXPECT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(cancels, 0);
}

TEST_F(SessionInactivityWarningTest, OkEndsAtOnceAndCancelKeepsTheSession) {
    const auto confirmed = warning(60);
    confirmed->ShowWindow(display);
    tick(3);
    // OK after three ticks disconnects at once with kConfirmed and stops the countdown, leaving no
    // later expiry.
    confirmed->OKClick();
    EXPECT_EQ(disconnects, std::vector<int32_t>{SessionInactivityWarning::kConfirmed});
    EXPECT_FALSE(confirmed->countdownRunning());

    const auto kept = warning(60);
    kept->ShowWindow(display);
    kept->CancelClick();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(display->calls.back(), "dismiss");
    // Seventy ticks is past the sixty-tick countdown, so the single disconnect is still the
    // confirmed one from above.
    tick(70);
    EXPECT_EQ(disconnects.size(), 1u);
}

TEST_F(SessionInactivityWarningTest, ReplacedWhileCountingItStillEndsTheSessionUnlessDismissed) {
    // The window drops its reference to the first warning when a second
    // comes: the running countdown keeps the first one going.
    warning(2)->ShowWindow(display);
    // Two ticks bring the count to 0 and the third ends the session, as sixty and sixty-one do
    // above.
    tick(3);
    EXPECT_EQ(disconnects, std::vector<int32_t>{SessionInactivityWarning::kCountdownExpired});
    // Without a display nothing shows and nothing counts down.
    const auto hidden = warning(2);
    hidden->ShowWindow(nullptr);
    EXPECT_FALSE(hidden->countdownRunning());
    tick(5);
    EXPECT_EQ(disconnects.size(), 1u);
}

// MARK: - The hub's check

class SessionInactivityCheckTest : public ViewerTestBase {
protected:
    // Each test starts from a standalone hub built fresh by the base's makeViewer.
    void SetUp() override {
        ViewerTestBase::SetUp();
        makeViewer(viewer::CommunicationManager::kStandalone);
    }
    // Moves the fake clock on a second at a time, running what falls due.
    void advance(platform::Duration by) {
        // Steps in whole seconds, so a duration that is not a whole number of seconds is run up to
        // the next one.
        for (platform::Duration done{}; done < by; done += 1s) {
            clock->advance(1s);
            main->drain();
        }
    }
    // Counts how often the window was asked to show the inactivity warning.
    size_t warnings() const { return window->count("ShowSessionInactivityWarning"); }
};

TEST_F(SessionInactivityCheckTest, TheTimeoutTakesFiveToSixtyMinutesAndAnythingElseSwitchesItOff) {
    struct Case {
        int64_t minutes;
        int32_t seconds;
    };
    // Accepted minutes become seconds (5 gives 300, 60 gives 3600, 30 gives 1800); 4, 61, 0 and -5
    // all give 0 and leave no check scheduled. The rows run in order on one hub, so the last row
    // leaves 1800 for the save below.
    const Case cases[] = {{5, 300}, {60, 3600}, {4, 0}, {61, 0}, {0, 0}, {-5, 0}, {30, 1800}};
    for (const auto& c : cases) {
        viewer->handleSessionInactivityTimeoutChange(c.minutes);
        EXPECT_EQ(viewer->sessionData()->inactivity()->sessionInactivityTimeout, c.seconds) << c.minutes;
        EXPECT_EQ(viewer->inactivityCheckScheduled(), c.seconds > 0) << c.minutes;
    }
    // The countdown is not the timeout's to change.
    EXPECT_EQ(viewer->sessionData()->inactivity()->sessionInactivityAutoPauseTimeout, 60);
    // The default is stored as the timeout in seconds, as text, and a switched-off timeout stores
    // "0".
    viewer->saveInactivityTimeoutAsDefault();
    EXPECT_EQ(viewer->getSettingsWithKey("session_inactivity_timeout"), "1800");
    viewer->handleSessionInactivityTimeoutChange(0);
    viewer->saveInactivityTimeoutAsDefault();
    EXPECT_EQ(viewer->getSettingsWithKey("session_inactivity_timeout"), "0");
}

TEST_F(SessionInactivityCheckTest, AnIdleTechnicianIsWarnedAtTheFirstCheckPastTheTimeout) {
    // Activity is stamped before the timeout is set, so idleness counts from the fake clock's
    // current time.
    viewer->UpdateLastActivityTime();
    viewer->handleSessionInactivityTimeoutChange(5);
    // The checks at 60 s .. 300 s find 300 s or less of inactivity.
    advance(300s);
    EXPECT_EQ(warnings(), 0u);
    EXPECT_TRUE(viewer->inactivityCheckScheduled());
    // The check at 360 s finds 360 s of inactivity, more than 300, and warns.
    advance(60s);
    EXPECT_EQ(warnings(), 1u);
    // The warning stops the chain until the timeout changes again.
    EXPECT_FALSE(viewer->inactivityCheckScheduled());
    advance(600s);
    EXPECT_EQ(warnings(), 1u);
    // Setting the timeout again restarts the chain; its first check 60 s later already finds more
    // than 300 s idle and warns at once.
    viewer->handleSessionInactivityTimeoutChange(5);
    advance(60s);
    EXPECT_EQ(warnings(), 2u);
}

TEST_F(SessionInactivityCheckTest, ActivityKeepsTheWarningAwayAndNoActivityYetCountsAsNone) {
    // No activity at all: nothing has been idle yet.
    viewer->handleSessionInactivityTimeoutChange(5);
    // With no activity stamped, fifteen minutes pass without a warning.
    advance(900s);
    EXPECT_EQ(warnings(), 0u);
    // Activity every four minutes.
    for (int i = 0; i < 5; ++i) {
        viewer->UpdateLastActivityTime();
        // Each stamp resets idleness, so no check sees more than 240 s.
        advance(240s);
    }
    EXPECT_EQ(warnings(), 0u);
    // Switched off, the pending check goes too.
    viewer->handleSessionInactivityTimeoutChange(0);
    EXPECT_FALSE(viewer->inactivityCheckScheduled());
    advance(900s);
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(SessionInactivityCheckTest, TheEndOfTheConnectionStopsTheCheckAndWithoutAConnectionNoEventIsAdded) {
    auto events = std::make_shared<viewertest::RecordedEvents>();
    window->events = events;
    // A dispatcher exists here, yet the warning at 360 s adds no event, since the hub has no
    // connection.
    viewer->makeSessionEventsDispatcher("tech", "77", "key");
    viewer->UpdateLastActivityTime();
    viewer->handleSessionInactivityTimeoutChange(5);
    advance(360s);
    EXPECT_EQ(warnings(), 1u);
    EXPECT_TRUE(events->numbers.empty());

    viewer->handleSessionInactivityTimeoutChange(5);
    // Ending the connection cancels the check that setting the timeout just scheduled.
    viewer->onGatewayConnectionEnded();
    EXPECT_FALSE(viewer->inactivityCheckScheduled());
    advance(600s);
    EXPECT_EQ(warnings(), 1u);
}

TEST_F(SessionInactivityCheckTest, AStoredDefaultOfZeroStartsNoCheck) {
    // The stored default is written before the settings model and hub are rebuilt, so the new hub
    // reads "0" when the connection is established.
    settingsStore->set("session_inactivity_timeout", "0");
    settings = std::make_shared<viewer::ConfigFileModel>(*settingsStore);
    makeViewer(viewer::CommunicationManager::kStandalone);
    viewer->HandleConnectionEstablished();
    EXPECT_FALSE(viewer->inactivityCheckScheduled());
    // Though no check runs, the technician can still change the timeout.
    EXPECT_TRUE(viewer->sessionData()->inactivity()->sessionInactivityTimeoutChangeEnabled);
}

}  // namespace
