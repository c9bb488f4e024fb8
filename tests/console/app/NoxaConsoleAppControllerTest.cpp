/*
 * Drives the console app controller through sign-in, keep-alive, logout and quit, the logout
 * countdown, log uploads, counters, observers and the support chat. It runs against the simulated
 * web service and the shared fixture's fakes. Tests sign in, steer time with advance or the fake
 * clock, and let queued work finish with drain or runUntil. They then check what the fakes and the
 * service recorded. Alerts stay open until a test presses a button, so each flow can be answered
 * either way.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "ConsoleAppFakes.h"
#include "console/common/NoxaLanguage.h"
#include "noxautils/strings/Base64.h"
#include "support/LogCapture.h"

namespace test::console {
namespace {

// Start of a successful answer; tests append their own elements and the closing tag.
const std::string kOk = "<?xml version=\"1.0\"?><response><retcode>0x00000001</retcode>";

TEST_F(ControllerTest, SignInShowsTheMainWindowAndStartsOneKeepAliveAndFeed) {
    signIn();
    EXPECT_TRUE(controller->hasMainWindow());
    EXPECT_FALSE(controller->hasLoginWindow());
    EXPECT_TRUE(mainWindow->shown);
    ASSERT_TRUE(service.waitForCalls("0x00000001", 1));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->starts, 1);
    // The fixture's pattern has a capital Y, so finding none shows it was turned into the calendar
    // pattern.
    EXPECT_EQ(controller->dateFormat().pattern.find('Y'), std::string::npos);
    EXPECT_EQ(controller->dateFormat().offsetSeconds, 3600);

    // A second sign-in replaces what the first started: one feed, one set
    // of timers (one session-list notice per tick).
    controller->prepareWithUserData(fixtureUserData());
    EXPECT_EQ(requests[0]->cancels, 1);
    EXPECT_EQ(requests[1]->starts, 1);
    mainWindow->sessionUpdates = 0;
    // If the first sign-in's timers still ran, this tick would give two notices instead of one.
    advance(NoxaConsoleAppController::kSessionsCheckInterval);
    EXPECT_EQ(mainWindow->sessionUpdates, 1);
}

TEST_F(ControllerTest, SessionRemovalIsLoggedOncePerSessionThatGoes) {
    signIn();
    const auto first = std::make_shared<::console::ConnectToPcRequest>();
    const auto second = std::make_shared<::console::ConnectToPcRequest>();
    launched->active = {first, second};
    LogCapture log;
    // Counts whole log lines equal to the removal message, so other lines never match.
    const auto removals = [&] {
        const auto lines = log.lines();
        return std::count(lines.begin(), lines.end(), "Session to be removed");
    };
    mainWindow->sessionUpdates = 0;
    // Standing sessions: the list is looked at each tick, nothing is removed.
    for (int tick = 0; tick < 3; ++tick) advance(NoxaConsoleAppController::kSessionsCheckInterval);
    EXPECT_EQ(removals(), 0);
    EXPECT_EQ(mainWindow->sessionUpdates, 3);
    // One session ends: one line, not one per later tick.
    launched->active = {second};
    for (int tick = 0; tick < 3; ++tick) advance(NoxaConsoleAppController::kSessionsCheckInterval);
    EXPECT_EQ(removals(), 1);
    // Both remaining and a new one: the one that went is logged.
    launched->active = {std::make_shared<::console::ConnectToPcRequest>()};
    advance(NoxaConsoleAppController::kSessionsCheckInterval);
    EXPECT_EQ(removals(), 2);
}

TEST_F(ControllerTest, LogoutPostsTheLogoutCallAndShowsSignInAgain) {
    signIn();
    // The single sign-on URL arrives XML-escaped; the opened URL is expected unescaped.
    service.enqueue(NoxaConsoleAppController::kLogoutAction,
                    fixtures::answer(kOk + "<sso_logout_url>https://sso.example.com/out?a=1&amp;b=2</sso_logout_url>"
                                           "</response>"));
    controller->doLogoutForWindow();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].buttons.size(), 2u);
    // Button 0 confirms the logout.
    alerts->press(0);
    ASSERT_TRUE(runUntil([&] { return controller->hasLoginWindow(); }));

    const auto calls = service.calls(NoxaConsoleAppController::kLogoutAction);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].params.at("username"), "tech@example.com");
    EXPECT_EQ(calls[0].params.at("loginkey"), "LK-7f3e-secret");
    EXPECT_EQ(calls[0].params.at("version"), "3.99.99");
    EXPECT_EQ(calls[0].params.at("lang"), "en");
    EXPECT_EQ(urls.opened(), std::vector<std::string>{"https://sso.example.com/out?a=1&b=2"});
    EXPECT_EQ(mainWindow->logouts, 1);
    EXPECT_FALSE(mainWindow->shown);
    EXPECT_FALSE(controller->hasMainWindow());
    EXPECT_TRUE(logins.back()->shown);
    // The new sign-in window must not sign the technician in again on its own.
    EXPECT_TRUE(logins.back()->autologinDisabled);
    EXPECT_FALSE(controller->timersRunning());
    EXPECT_FALSE(controller->keepAlive());
    EXPECT_EQ(requests[0]->cancels, 1);
    // Nothing left in flight shows the logout call finished and nothing else was started.
    EXPECT_EQ(controller->callsInFlight(), 0u);
}

// Every way a logout or quit call can end: the technician is signed out,
// and a quit ends with no window (the program then ends).
struct EndCase {
    const char* name;
    bool quit;
    fixtures::ScriptedAnswer answer;
    // Whether the sign-in window is expected at the end: yes after a logout, no after a quit.
    bool signInShown;
};

class LogoutEnds : public ControllerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(LogoutEnds, SignOutAndQuitAsAsked) {
    const auto& c = GetParam();
    signIn();
    service.enqueue(NoxaConsoleAppController::kLogoutAction, c.answer);
    if (c.quit) {
        controller->doQuitForWindow();
    } else {
        controller->doLogoutForWindow();
    }
    alerts->press(0);
    // Waits for the main window to close, however the call ended.
    ASSERT_TRUE(runUntil([&] { return !controller->hasMainWindow(); }));
    EXPECT_EQ(controller->hasLoginWindow(), c.signInShown);
    EXPECT_FALSE(mainWindow->shown);
    EXPECT_EQ(mainWindow->logouts, 1);
    EXPECT_EQ(controller->callsInFlight(), 0u);
    EXPECT_FALSE(controller->timersRunning());
    // No case opens a page, including the one whose URL is a script.
    EXPECT_TRUE(urls.opened().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LogoutEnds,
    testing::Values(EndCase{"quitSucceeds", true, fixtures::answer(kOk + "</response>"), false},
                    EndCase{"quitWithoutRetcode", true, fixtures::answer("<response></response>"), false},
                    EndCase{"logoutWithoutRetcode", false, fixtures::answer("<response></response>"), true},
                    EndCase{"logoutRefused", false, fixtures::answer("<retcode>0x80000002</retcode>"), true},
                    EndCase{"quitFails", true, fixtures::answer(500, ""), false},
                    EndCase{"logoutFails", false, fixtures::answer(500, ""), true},
                    // A single sign-on page that is not a web page stays shut.
                    EndCase{"scriptLogoutPage", false,
                            fixtures::answer(kOk + "<sso_logout_url>javascript:alert(1)</sso_logout_url></response>"),
                            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, NoAnswerToTheQuestionKeepsTheTechnicianSignedIn) {
    signIn();
    controller->doQuitForWindow();
    // Button 1 declines, so no logout call is ever sent.
    alerts->press(1);
    main->drain();
    EXPECT_TRUE(controller->hasMainWindow());
    EXPECT_TRUE(service.calls(NoxaConsoleAppController::kLogoutAction).empty());
}

// After the fifth failed keep-alive the login key is given up: the
// requests feed stops while the logout question is open, and starts again
// when the technician stays signed in.
TEST_F(ControllerTest, FeedStopsWhileTheKeepAliveAsksToLogOff) {
    // Every keep-alive answer is now a server error.
    service.setDefault("0x00000001", fixtures::answer(500, ""));
    signIn();
    // The retries follow one another on the fake clock.
    ASSERT_TRUE(runUntil([&] {
        // Moves the fake clock 100 ms per check until the question appears.
        if (!alerts->shown.empty()) return true;
        clock->advance(100ms);
        return false;
    }));
    // Five failed keep-alives come before the question.
    EXPECT_EQ(service.calls("0x00000001").size(), 5u);
    EXPECT_EQ(alerts->shown[0].title, ::console::NoxaLocalizedString("log_off"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->starts, 1);
    EXPECT_EQ(requests[0]->cancels, 1) << "the feed still polls under the given-up key";

    // Staying signed in restarts the same feed rather than asking for a new one.
    alerts->press(1);
    main->drain();
    EXPECT_TRUE(controller->hasMainWindow());
    EXPECT_EQ(requests[0]->starts, 2);
    EXPECT_TRUE(service.calls(NoxaConsoleAppController::kLogoutAction).empty());
}

TEST_F(ControllerTest, CountdownRunsOnceAndWarnsBeforeSigningOut) {
    signIn();
    controller->startLogoutTimer();
    advance(std::chrono::seconds(30));
    // Ignored because a countdown is already running, so the warning is due from the first start
    // and not from this one.
    controller->startLogoutTimer();  // only logged
    advance(std::chrono::seconds(30));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].type, 2);
    EXPECT_EQ(alerts->shown[0].buttons.size(), 1u);
    // The fired countdown stays until cancelled: no second one starts.
    controller->startLogoutTimer();
    // A full countdown later there is still no second warning.
    advance(NoxaConsoleAppController::kLogoutCountdown);
    EXPECT_EQ(alerts->shown.size(), 1u);

    service.enqueue(NoxaConsoleAppController::kLogoutAction, fixtures::answer(kOk + "</response>"));
    alerts->press(0);
    ASSERT_TRUE(runUntil([&] { return controller->hasLoginWindow(); }));
    // Signing out clears the started countdown, so the next sign-in can start a new one.
    EXPECT_FALSE(controller->logoutTimerStarted());

    // Cancelled in time, the countdown warns of nothing.
    signIn();
    controller->startLogoutTimer();
    controller->cancelLogoutTimer();
    advance(NoxaConsoleAppController::kLogoutCountdown);
    // Still only the first alert.
    EXPECT_EQ(alerts->shown.size(), 1u);
}

TEST_F(ControllerTest, LogUploadSendsTheConsolesOwnFilesOnePerCall) {
    const auto logs = folder / "logs";
    std::filesystem::create_directories(logs);
    std::ofstream(logs / "Farlink_Console_2026_12_14.log") << "line one\n";  // 9 bytes: one "-"
    std::ofstream(logs / "Vu Mac Console 2.log") << "ab";                     // two "-"
    // Files without the console's log names are skipped, so only two are sent and file_count is 2.
    std::ofstream(logs / "system.log") << "not ours";
    std::ofstream(logs / "Farlink_Viewer_2026_12_14.log") << "not ours either";
    signIn();
    // Every upload fails, which lets the test check that failures never sign out.
    service.setDefault(NoxaConsoleAppController::kSendLogAction, fixtures::answer(500, ""));

    // Only two calls go out in all, both with id 77, so the call with an empty id sends nothing.
    controller->sendLogs("");
    controller->sendLogs("77");
    ASSERT_TRUE(runUntil([&] {
        return service.calls(NoxaConsoleAppController::kSendLogAction).size() == 2 && controller->callsInFlight() == 0;
    }));
    const auto calls = service.calls(NoxaConsoleAppController::kSendLogAction);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].params.at("file_name"), "Farlink_Console_2026_12_14.log");
    EXPECT_EQ(calls[0].params.at("file_size"), "9");
    EXPECT_EQ(calls[0].params.at("file_content"), "bGluZSBvbmUK");
    EXPECT_EQ(calls[1].params.at("file_name"), "Vu Mac Console 2.log");
    EXPECT_EQ(calls[1].params.at("file_content"), "YWI-");
    for (const auto& call : calls) {
        EXPECT_EQ(call.params.at("idlogrequest"), "77");
        EXPECT_EQ(call.params.at("file_count"), "2");
        EXPECT_EQ(call.params.at("loginkey"), "LK-7f3e-secret");
    }
    // A failed upload never signs out.
    EXPECT_TRUE(controller->hasMainWindow());
}

TEST_F(ControllerTest, LogUploadPadsWithDashes) {
    const auto logs = folder / "logs";
    std::filesystem::create_directories(logs);
    std::ofstream(logs / "Farlink_Console_2026_12_15.log") << "a";
    signIn();
    controller->sendLogs("5");
    ASSERT_TRUE(service.waitForCalls(NoxaConsoleAppController::kSendLogAction, 1));
    // The one-byte file shows that base64 padding is written as dashes.
    EXPECT_EQ(service.calls(NoxaConsoleAppController::kSendLogAction)[0].params.at("file_content"), "YQ--");
}

TEST_F(ControllerTest, CountersReachTheObserversAndPathsTheMainWindow) {
    signIn();
    // The first notice comes from the inbox counter, the second also carries the requests count,
    // and a non-numeric inbox value gives 0.
    controller->setInboxCounter("12");
    controller->setRequestsCount(3);
    controller->setInboxCounter("lots");
    ASSERT_EQ(mainWindow->counters.size(), 3u);
    EXPECT_EQ(mainWindow->counters[1].ticketCounter, 12);
    EXPECT_EQ(mainWindow->counters[1].requestsCounter, 3);
    EXPECT_EQ(mainWindow->counters[2].ticketCounter, 0);

    // The main window is made key only when it says it owns the path.
    EXPECT_TRUE(controller->showWindowForPath("noxa://RequestList?request_id=7"));
    EXPECT_EQ(mainWindow->madeKey, 1);
    EXPECT_FALSE(controller->showWindowForPath("noxa://Elsewhere"));
    EXPECT_EQ(mainWindow->madeKey, 1);

    // A language change rebuilds the tabs and brings the badges back.
    controller->applyLanguage();
    EXPECT_EQ(mainWindow->reloads, 1);
    // One more notice after the reload carries the counters again.
    EXPECT_EQ(mainWindow->counters.size(), 4u);
}

TEST_F(ControllerTest, ObserversAreHeldWeaklyAndOnce) {
    auto observer = std::make_shared<FakeMainWindow>();
    controller->addObserver(observer);
    // Adding the same observer twice still gives it one notice.
    controller->addObserver(observer);
    {
        auto gone = std::make_shared<FakeMainWindow>();
        // This observer is destroyed at the end of the block; with only a weak hold, the later
        // notice skips it.
        controller->addObserver(gone);
    }
    controller->setRequestsCount(1);
    EXPECT_EQ(observer->counters.size(), 1u);
}

TEST_F(ControllerTest, SupportChatOpensOnlyWebPages) {
    auto withChat = fixtureUserData();
    // With a chat URL in the session data, confirming the question opens that URL.
    withChat->LiveChatSupportURL = "https://chat.example.com/live";
    signIn(withChat);
    controller->doStartChatForWindow();
    alerts->press(0);
    EXPECT_EQ(urls.opened(), std::vector<std::string>{"https://chat.example.com/live"});

    // With no stored URL, the service is asked: its file URL is refused and the second answer's
    // web page is opened.
    controller->sessionData()->LiveChatSupportURL.clear();
    service.enqueue(NoxaConsoleAppController::kChatAction,
                    fixtures::answer(kOk + "<support_chat_url>file:///etc/passwd</support_chat_url></response>"));
    service.enqueue(NoxaConsoleAppController::kChatAction,
                    fixtures::answer(kOk + "<support_chat_url>https://chat.example.com/s</support_chat_url></response>"));
    controller->doStartChatForWindow();
    alerts->press(0);
    ASSERT_TRUE(runUntil([&] { return controller->callsInFlight() == 0; }));
    controller->doStartChatForWindow();
    alerts->press(0);
    ASSERT_TRUE(runUntil([&] { return controller->callsInFlight() == 0; }));
    EXPECT_EQ(urls.opened(),
              (std::vector<std::string>{"https://chat.example.com/live", "https://chat.example.com/s"}));
    EXPECT_EQ(service.calls(NoxaConsoleAppController::kChatAction)[0].params.at("lang"), "en");
}

TEST(ConsoleDatePattern, YearLettersAreTheCalendarYear) {
    EXPECT_EQ(::console::consoleDatePattern("Y/m/d"), "yyyy/MM/dd");
    // A lower-case y gives a two-digit year.
    EXPECT_EQ(::console::consoleDatePattern("d.m.y"), "dd.MM.yy");
}

}  // namespace
}  // namespace test::console
