/*
 * Drives the legacy console window's controller through the LegacyTest fixture and checks what it
 * tells the recording view, the recording sign-in controller and the simulated web service. Each
 * fixture test builds the controller with open, which runs its set-up and drains the main queue.
 * The test then calls a click or delegate method and reads the recorded texts, visibility, alerts,
 * opened addresses and service calls. Alerts stay pending until view.press answers them, so a test
 * picks a button and then drains the queue or waits with runUntil for work the controller posts.
 * Later sections cover log uploads, the static address builders, web panes and chat windows.
 */
#include <fstream>
#include <map>

#include "LegacyFixture.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestData.h"
#include "noxautils/strings/Base64.h"

namespace test::console {
namespace {

// Opening of a reply with retcode 0x00000001 and no closing tag; tests append their own elements
// and the closing </response>.
const std::string kOk = "<?xml version=\"1.0\"?><response><retcode>0x00000001</retcode>";

// Looks up a localized string by key, so expectations follow the language tables rather than fixed
// wording.
std::string text(const char* key) { return ::console::NoxaLanguage::get(key); }

// Adds helpers for a signed-in technician and for planting log files.
class ConsoleControllerTest : public LegacyTest {
protected:
    // Fills in the web addresses and the two permission flags before open, so set-up sees a
    // history button, no devices tab and an app switcher. The history address keeps its &amp; and
    // period so the page-address rewriting is exercised later.
    void signedIn() {
        userData->SessionHistoryURL = "https://techws.example.com/history?a=1&amp;period=3099099";
        userData->TicketInboxURL = "https://techws.example.com/inbox";
        userData->AdminAreaURL = "https://admin.example.com/";
        userData->AppSwitchURL = "https://techws.example.com/apps";
        userData->Permissions->ButtonHistoryAvailable = true;
        userData->Permissions->MyPcsAvailable = false;
        open(userData);
    }
    // Writes the content in binary mode into the logs folder that open hands to the controller;
    // the temporary stream flushes and closes at the end of the statement.
    void writeLog(const std::string& name, const std::string& content) {
        std::ofstream(folder / "logs" / name, std::ios::binary) << content;
    }
};

TEST_F(ConsoleControllerTest, SetUpShowsTheTextsAndStartsThePollers) {
    signedIn();
    // The title carries the fixture's appVersion, 9.1.2, in brackets.
    EXPECT_EQ(view.texts[ConsoleElement::window], "Quenda Steerwell Console - [v.9.1.2]");
    EXPECT_FALSE(view.texts[ConsoleElement::lblClock].empty());
    // History follows its permission flag; the inbox button stays disabled.
    EXPECT_TRUE(view.enabledState[ConsoleElement::btnHistory]);
    EXPECT_FALSE(view.enabledState[ConsoleElement::btnInbox]);
    // No devices permission: the tab button goes.
    EXPECT_FALSE(view.visibility[ConsoleElement::btnTabMyPcs]);
    EXPECT_TRUE(view.checkedState[ConsoleElement::btnTabRequests]);
    EXPECT_FALSE(view.visibility[ConsoleElement::webview]);
    EXPECT_FALSE(view.visibility[ConsoleElement::btnChat]);
    EXPECT_TRUE(view.visibility[ConsoleElement::btnAppSwitch]);
    // The switcher shows because signedIn set AppSwitchURL, so the log-off button is not moved to
    // the edge.
    EXPECT_FALSE(view.logOffAtEdge);
    EXPECT_TRUE(controller->clockRunning());
    EXPECT_TRUE(controller->sessionsStatusRunning());
    EXPECT_FALSE(controller->timeToDie());
    // waitForCalls blocks until the action has been called the given number of times; these are
    // the two actions the fixture answers by default with keep-alive and request-list replies.
    ASSERT_TRUE(service.waitForCalls("0x00000001", 1));
    ASSERT_TRUE(service.waitForCalls("0x00000010", 1));

    // After stopThreads, timeToDie turns true and the clock, keep-alive and request polling all
    // report stopped.
    controller->stopThreads();
    EXPECT_TRUE(controller->timeToDie());
    EXPECT_FALSE(controller->clockRunning());
    EXPECT_FALSE(controller->keepAlive());
    EXPECT_FALSE(controller->getRequests());
}

TEST_F(ConsoleControllerTest, WithoutASwitcherTheLogOffButtonSitsAtTheEdge) {
    // No AppSwitchURL is set here, so the switcher is hidden and log-off sits at the edge.
    open(userData);
    EXPECT_FALSE(view.visibility[ConsoleElement::btnAppSwitch]);
    EXPECT_TRUE(view.logOffAtEdge);
}

TEST_F(ConsoleControllerTest, CountersShowInTheTitles) {
    open(userData);
    controller->setInboxCounter("4");
    EXPECT_EQ(view.texts[ConsoleElement::btnInbox], text("inbox") + " (4)");
    // The test overwrites the text itself to prove that a second identical setInboxCounter writes
    // nothing, so the controller writes only on a change.
    view.texts[ConsoleElement::btnInbox] = "untouched";
    controller->setInboxCounter("4");
    EXPECT_EQ(view.texts[ConsoleElement::btnInbox], "untouched");
    // An empty counter restores the bare title.
    controller->setInboxCounter("");
    EXPECT_EQ(view.texts[ConsoleElement::btnInbox], text("inbox"));

    // A count of zero shows the bare tab title; any other count is appended in brackets, so 7
    // gives " (7)".
    controller->requestsCoordinatorControllerDidRefresh(0);
    EXPECT_EQ(view.texts[ConsoleElement::btnTabRequests], text("tab_requests"));
    controller->requestsCoordinatorControllerDidRefresh(7);
    EXPECT_EQ(view.texts[ConsoleElement::btnTabRequests], text("tab_requests") + " (7)");
}

TEST_F(ConsoleControllerTest, SelectingARequestShowsItsDetailsAndNoneTheFirstTab) {
    // No technician, so no pollers run; the indices are those the controller passes to showLeftTab
    // and showRightTab.
    open(nullptr);
    controller->btnTabMyPcsClick();
    EXPECT_EQ(view.leftTab, 1);
    // Selecting any request switches the left pane back to tab 0 and the right pane to tab 2; a
    // null selection returns the right pane to 0.
    controller->requestsCoordinatorControllerDidSelectRequest(std::make_shared<::console::VornRequestData>());
    EXPECT_EQ(view.leftTab, 0);
    EXPECT_EQ(view.rightTab, 2);
    controller->requestsCoordinatorControllerDidSelectRequest(nullptr);
    EXPECT_EQ(view.rightTab, 0);
}

TEST_F(ConsoleControllerTest, PausedSessionsLeaveTheListWhenUnpaused) {
    open(nullptr);
    controller->AddNewSessionID("S1");
    controller->AddNewSessionID("S2");
    // Unpausing an id that was never added changes nothing; the paused list empties only once both
    // S1 and S2 are unpaused.
    controller->requestsCoordinatorControllerDidRequestUnpauseSessionWithId("S9");
    EXPECT_TRUE(controller->HasSessionPaused());
    controller->requestsCoordinatorControllerDidRequestUnpauseSessionWithId("S1");
    EXPECT_TRUE(controller->HasSessionPaused());
    controller->requestsCoordinatorControllerDidRequestUnpauseSessionWithId("S2");
    EXPECT_FALSE(controller->HasSessionPaused());
}

TEST_F(ConsoleControllerTest, LaunchesFromEitherPaneGoToTheLauncher) {
    open(nullptr);
    auto request = std::make_shared<::console::ConnectToPcRequest>();
    // Both the devices pane and the requests pane hand the request to the launchApplication
    // callback, which the fixture records in launched.
    controller->myComputersController(request);
    controller->requestsCoordinatorControllerDidCommitConnectRequest(request);
    EXPECT_EQ(launched.size(), 2u);
}

TEST_F(ConsoleControllerTest, LogOffAsksThenSignsOutAndHandsBackToTheSignIn) {
    signedIn();
    // enqueue answers the next logout call once; the sign-out address in the reply carries an
    // escaped &amp; that must reach the browser unescaped.
    service.enqueue(ConsoleController::kLogoutAction,
                    fixtures::answer(kOk + "<sso_logout_url>https://sso.example.com/out?a=1&amp;b=2</sso_logout_url>"
                                           "</response>"));
    controller->btnLogoffClick();
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].message, text("log_off"));
    // Declining and draining the posted work must leave the service uncalled.
    view.press(1);  // "no"
    main->drain();
    EXPECT_TRUE(service.calls(ConsoleController::kLogoutAction).empty());
    controller->btnLogoffClick();
    // Button 0 confirms; the logout call does not finish on the spot, so the test waits until the
    // sign-in controller reports the logout.
    view.press(0);
    ASSERT_TRUE(runUntil([&] { return login->logouts == 1; }));
    const auto calls = service.calls(ConsoleController::kLogoutAction);
    ASSERT_EQ(calls.size(), 1u);
    // The call carries the technician's name and login key from userData, a version and the
    // language.
    EXPECT_EQ(calls[0].params.at("username"), "tech@example.com");
    EXPECT_EQ(calls[0].params.at("loginkey"), "LK-7f3e-secret");
    EXPECT_EQ(calls[0].params.at("version"), "3.99.99");
    EXPECT_EQ(calls[0].params.at("lang"), "en");
    // The sign-out address opens with &amp; decoded to &, then the console window closes once and
    // the controller marks itself to die.
    EXPECT_EQ(view.browser, std::vector<std::string>{"https://sso.example.com/out?a=1&b=2"});
    EXPECT_EQ(view.closes, 1);
    EXPECT_TRUE(controller->timeToDie());
}

TEST_F(ConsoleControllerTest, TheCloseButtonAsksToQuitAndQuitClosesBothWindows) {
    signedIn();
    // windowShouldClose returns false and only asks; closing happens through the alert's answer.
    EXPECT_FALSE(controller->windowShouldClose());
    // Declining leaves both windows open and the threads running.
    view.press(1);
    main->drain();
    EXPECT_EQ(view.closes, 0);
    EXPECT_FALSE(controller->timeToDie());

    // An empty response is enough for quitting. After confirming, the login window is told an exit
    // is expected and is closed, and no successful logout is reported.
    service.enqueue(ConsoleController::kLogoutAction, fixtures::answer("<response></response>"));
    EXPECT_FALSE(controller->windowShouldClose());
    view.press(0);
    ASSERT_TRUE(runUntil([&] { return view.closes == 1; }));
    EXPECT_TRUE(login->exitExpected);
    EXPECT_EQ(login->closes, 1);
    EXPECT_EQ(login->logouts, 0);
    EXPECT_TRUE(controller->timeToDie());
}

TEST_F(ConsoleControllerTest, AFailedCallShowsTheSignInWithItsFormEnabled) {
    signedIn();
    // A 500 with no body makes the logout call fail. The console still closes, and instead of a
    // logout the sign-in window is shown again with its form enabled.
    service.enqueue(ConsoleController::kLogoutAction, fixtures::answer(500, ""));
    controller->doLogout();
    ASSERT_TRUE(runUntil([&] { return view.closes == 1; }));
    EXPECT_EQ(login->shows, 1);
    EXPECT_TRUE(login->formEnabled);
    EXPECT_EQ(login->logouts, 0);
    EXPECT_TRUE(controller->timeToDie());
}

TEST_F(ConsoleControllerTest, TheKeepAlivesLogoutOrderSignsOutThroughTheWindow) {
    // Every keep-alive reply carries the logout and silent-logout flags before set-up starts the
    // pollers, so the first poll leads to one logout call and a sign-out through the window.
    service.setDefault("0x00000001", fixtures::answer("<response><retcode>0x80000005</retcode><logout>1</logout>"
                                                      "<silent_logout>1</silent_logout></response>"));
    service.enqueue(ConsoleController::kLogoutAction, fixtures::answer(kOk + "</response>"));
    signedIn();
    ASSERT_TRUE(runUntil([&] { return login->logouts == 1; }));
    EXPECT_EQ(view.closes, 1);
    EXPECT_EQ(service.calls(ConsoleController::kLogoutAction).size(), 1u);
}

TEST_F(ConsoleControllerTest, ARemoteLogoutTellsTheTechnicianUnlessSilent) {
    open(userData);
    // A silent remote logout raises no alert; a non-silent one shows the remote-logout text in the
    // alert's details.
    controller->HandleLogoutSession(true);
    EXPECT_TRUE(view.alerts.empty());
    controller->HandleLogoutSession(false);
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].details, text("mivo_console_text_main_form_session_remote_logout"));
    // Both remote logouts, the silent one included, make a logout call, so two are awaited before
    // the window closes.
    EXPECT_TRUE(service.waitForCalls(ConsoleController::kLogoutAction, 2));
    EXPECT_TRUE(runUntil([&] { return view.closes >= 1; }));
}

TEST_F(ConsoleControllerTest, AFailedPollWarnsAfterAMinuteUnlessTheBackEndAnswersFirst) {
    open(userData);
    // Starts the countdown that ends in a warning unless it is cancelled.
    controller->doLogoutTimer();
    advance(std::chrono::seconds(30));
    controller->doLogoutTimer();  // only logged
    // Cancelling before the countdown ends leaves no alert even after another 60 seconds are
    // advanced, so the second doLogoutTimer started no countdown of its own.
    controller->cancelLogoutTimer();
    advance(std::chrono::seconds(60));
    EXPECT_TRUE(view.alerts.empty());

    controller->doLogoutTimer();
    // Letting the full kLogoutCountdown pass raises the internet warning with the error icon;
    // confirming it signs out.
    advance(ConsoleController::kLogoutCountdown);
    ASSERT_EQ(view.alerts.size(), 1u);
    EXPECT_EQ(view.alerts[0].message, text("internet_warning"));
    EXPECT_EQ(view.alerts[0].icon, "ErrorIcon.png");
    service.enqueue(ConsoleController::kLogoutAction, fixtures::answer(kOk + "</response>"));
    view.press(0);
    EXPECT_TRUE(runUntil([&] { return login->logouts == 1; }));
}

TEST_F(ConsoleControllerTest, SigningInAutomaticallyKeepsTheNameButNeverThePassword) {
    // Saved credentials of another user and the auto sign-in setting are planted for set-up to
    // clear, since they differ from the technician in userData.
    secrets->setValue("username", "someone-else@example.com");
    secrets->setValue("password", "old-secret");
    defaults.set(ConsoleController::kSignInAutomaticallyKey, true);
    open(userData);
    // Another technician's saved sign-in is removed and the setting off.
    EXPECT_FALSE(secrets->value("username"));
    EXPECT_FALSE(secrets->value("password"));
    EXPECT_FALSE(defaults.boolean(ConsoleController::kSignInAutomaticallyKey));
    EXPECT_FALSE(view.checkedState[ConsoleElement::miSignInAutomatically]);
    // The tab's own setting is another one.
    EXPECT_FALSE(defaults.contains("sign_in_automatically"));

    // With a password in userData, turning the option on stores only the user name in the secret
    // store; the password is never saved.
    userData->password = noxa::SecretBytes(noxa::Bytes{'h', 'u', 'n', 't'});
    controller->miSingMeInAutomaticallyClick();
    main->drain();
    EXPECT_TRUE(defaults.boolean(ConsoleController::kSignInAutomaticallyKey));
    EXPECT_EQ(secrets->value("username"), "tech@example.com");
    EXPECT_FALSE(secrets->value("password"));
    // Turning the option off again removes the saved name.
    controller->miSingMeInAutomaticallyClick();
    main->drain();
    EXPECT_FALSE(secrets->value("username"));
}

TEST_F(ConsoleControllerTest, OptionsOpenOnlyWebAddresses) {
    // A shared configuration supplies the service-status address, which the network-status option
    // opens with l=en appended.
    noxa::Configuration::setShared(noxa::Configuration::fromText("console.service_status_address = https://st.example.com"));
    open(userData);
    // A javascript: change-password address is not opened; an empty one falls back to the
    // admin-area address.
    userData->changePasswdURL = "javascript:alert(1)";
    controller->miChangePasswordClick();
    userData->changePasswdURL = "";
    userData->AdminAreaURL = "https://admin.example.com/";
    controller->miChangePasswordClick();
    controller->miNetworkStatusClick();
    EXPECT_EQ(view.browser, (std::vector<std::string>{"https://admin.example.com/", "https://st.example.com?l=en"}));
    // Open logs shows the folder the fixture passed as the logs folder.
    controller->miOpenLogsClick();
    EXPECT_EQ(view.folders, std::vector<std::filesystem::path>{folder / "logs"});
}

// MARK: log upload

TEST_F(ConsoleControllerTest, OnlyTheConsolesOwnLogsGoOneCallEach) {
    open(userData);
    // The three files with console log names are uploaded, the empty one included; system.log and
    // other.txt are not.
    writeLog("Vu Mac Console_2026_12_14.log", "one");
    writeLog("Vu Mac Console_2026_12_15.log", "two!");
    writeLog("Farlink_Console_2026_12_16.log", "");
    writeLog("system.log", "not ours");
    writeLog("other.txt", "not ours");
    controller->sendLogs("LR-1");
    // The first call is awaited, then the main queue is run for up to ten seconds until all three
    // calls have arrived.
    ASSERT_TRUE(service.waitForCalls(ConsoleController::kSendLogAction, 1));
    main->runUntil([&] { return service.calls(ConsoleController::kSendLogAction).size() == 3; }, 10s);
    const auto calls = service.calls(ConsoleController::kSendLogAction);
    ASSERT_EQ(calls.size(), 3u);
    std::vector<std::string> names;
    for (const auto& call : calls) {
        names.push_back(call.params.at("file_name"));
        // Every call carries the total file count, the log request id, a version and the
        // technician's name.
        EXPECT_EQ(call.params.at("file_count"), "3");
        EXPECT_EQ(call.params.at("idlogrequest"), "LR-1");
        EXPECT_EQ(call.params.at("version"), "3.99.99");
        EXPECT_EQ(call.params.at("username"), "tech@example.com");
    }
    // The calls come in name order, which puts the file with the other prefix first.
    EXPECT_EQ(names, (std::vector<std::string>{"Farlink_Console_2026_12_16.log", "Vu Mac Console_2026_12_14.log",
                                               "Vu Mac Console_2026_12_15.log"}));
    // The last file, holding "two!", is sent with its byte size 4 and its content in base64 with
    // the Dash padding variant.
    EXPECT_EQ(calls[2].params.at("file_size"), "4");
    EXPECT_EQ(calls[2].params.at("file_content"), noxa::base64Encode(noxa::Bytes{'t', 'w', 'o', '!'},
                                                                     noxa::Base64Padding::Dash));
    // Nothing is left pending once every file has gone.
    EXPECT_TRUE(controller->logsArray().empty());
}

TEST_F(ConsoleControllerTest, ANewLogRequestStartsTheListAgainAndFailuresMoveOn) {
    open(userData);
    // Three console logs are planted, and every upload is answered with 500.
    for (const char* name : {"Vu Mac Console_1.log", "Vu Mac Console_2.log", "Vu Mac Console_3.log"}) {
        writeLog(name, "x");
    }
    service.setDefault(ConsoleController::kSendLogAction, fixtures::answer(500, ""));
    controller->sendLogs("LR-1");
    // Right after sendLogs, two of the three files are still pending.
    EXPECT_EQ(controller->logsArray().size(), 2u);
    // A second request replaces the id and rebuilds the list instead of adding to it, so two files
    // are pending again.
    controller->sendLogs("LR-2");
    EXPECT_EQ(controller->logsArray().size(), 2u);
    EXPECT_EQ(controller->logRequestId(), "LR-2");
    // Four calls in all: one for LR-1 before it was replaced and three for LR-2, each failure
    // moving on to the next file.
    ASSERT_TRUE(runUntil([&] { return service.calls(ConsoleController::kSendLogAction).size() == 4; }));
    main->drain();
    const auto calls = service.calls(ConsoleController::kSendLogAction);
    // The two uploads' calls may arrive in either order.
    std::map<std::string, int> perRequest;
    for (const auto& call : calls) ++perRequest[call.params.at("idlogrequest")];
    EXPECT_EQ(perRequest, (std::map<std::string, int>{{"LR-1", 1}, {"LR-2", 3}}));
    // A failed upload never signs the technician out.
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(login->shows, 0);
    // An empty folder sends nothing and keeps the id.
    std::filesystem::remove_all(folder / "logs");
    std::filesystem::create_directories(folder / "logs");
    controller->sendLogs("LR-3");
    EXPECT_EQ(controller->logRequestId(), "LR-3");
    // logsCount still reports the 3 from LR-2, since an empty folder does not reset it.
    EXPECT_EQ(controller->logsCount(), 3u);
}

// MARK: addresses, chats and web panes

struct AddressCase {
    // Becomes the generated test's name.
    const char* name;
    std::string url;
    std::string expected;
};

class PageAddresses : public testing::TestWithParam<AddressCase> {};

// pageAddress is static, so these cases need no controller.
TEST_P(PageAddresses, BackEndPagesGetTheLanguageWhereTheyHaveAQuery) {
    EXPECT_EQ(ConsoleController::pageAddress(GetParam().url, "de"), GetParam().expected);
}

// The cases: &amp; is decoded and period replaced before lang is appended; no query means no
// change; an empty query gets lang without an &; a fragment stays after the added parameter; a ?
// that appears only inside the fragment does not count as a query.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageAddresses,
    testing::Values(
        AddressCase{"escapedAmpersandAndPeriod", "https://h.example.com/p?a=1&amp;period=3099099",
                    "https://h.example.com/p?a=1&period=5000000&lang=de"},
        AddressCase{"noQuery", "https://h.example.com/p", "https://h.example.com/p"},
        AddressCase{"emptyQuery", "https://h.example.com/p?", "https://h.example.com/p?lang=de"},
        AddressCase{"fragmentStaysLast", "https://h.example.com/p?a=1#top", "https://h.example.com/p?a=1&lang=de#top"},
        AddressCase{"questionMarkInFragmentOnly", "https://h.example.com/p#x?y", "https://h.example.com/p#x?y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleControllerAddresses, TheSwitcherAndChatCloseAddresses) {
    // appSwitchAddress appends new=1 with ? or & depending on whether the address already has a
    // query.
    EXPECT_EQ(ConsoleController::appSwitchAddress("https://a.example.com/apps"), "https://a.example.com/apps?new=1");
    EXPECT_EQ(ConsoleController::appSwitchAddress("https://a.example.com/apps?u=1"),
              "https://a.example.com/apps?u=1&new=1");
    // chatCloseAddress keeps the scheme and host, drops the path, query, user info and port, and
    // percent-encodes the token, with a space as %20 and & as %26. An address that does not parse
    // gives an empty string.
    EXPECT_EQ(ConsoleController::chatCloseAddress("https://chat.example.com/room/5?x=1", "T 1&2"),
              "https://chat.example.com/chat/closeChat?token=T%201%262");
    EXPECT_EQ(ConsoleController::chatCloseAddress("https://user@chat.example.com:8443/r", "t"),
              "https://chat.example.com/chat/closeChat?token=t");
    EXPECT_EQ(ConsoleController::chatCloseAddress("not a url", "t"), "");
}

TEST_F(ConsoleControllerTest, WebPanesLoadInPlaceOfTheSplitView) {
    signedIn();
    // History loads in the web view, rewritten like pageAddress with lang=en, and hides the split
    // view; Home swaps them back.
    controller->btnHistoryClick();
    EXPECT_EQ(view.webview, std::vector<std::string>{"https://techws.example.com/history?a=1&period=5000000&lang=en"});
    EXPECT_FALSE(view.visibility[ConsoleElement::splitView]);
    controller->btnHomeClick();
    EXPECT_TRUE(view.visibility[ConsoleElement::splitView]);
    EXPECT_FALSE(view.visibility[ConsoleElement::webview]);
    controller->btnInboxClick();
    EXPECT_EQ(view.webview.back(), "https://techws.example.com/inbox");
    // The admin area opens in the browser, not in the web view.
    controller->btnAdminAreaClick();
    EXPECT_EQ(view.browser.back(), "https://admin.example.com/");

    // The switcher loads its address with new=1 and then lang=en; a second click hides it.
    controller->btnAppSwitchClick();
    EXPECT_EQ(view.appSwitch, std::vector<std::string>{"https://techws.example.com/apps?new=1&lang=en"});
    EXPECT_TRUE(view.visibility[ConsoleElement::vAppSwitch]);
    // Navigations to the switcher address stay in the view, with or without lang. One to another
    // host is opened in the browser instead, and a file address neither stays nor opens.
    EXPECT_TRUE(controller->appSwitchNavigationStaysInView("https://techws.example.com/apps?new=1"));
    EXPECT_TRUE(controller->appSwitchNavigationStaysInView("https://techws.example.com/apps?new=1&lang=en"));
    EXPECT_FALSE(controller->appSwitchNavigationStaysInView("https://other.example.com/x"));
    EXPECT_FALSE(controller->appSwitchNavigationStaysInView("file:///etc/passwd"));
    EXPECT_EQ(view.browser.back(), "https://other.example.com/x");
    controller->btnAppSwitchClick();
    EXPECT_FALSE(view.visibility[ConsoleElement::vAppSwitch]);
}

TEST_F(ConsoleControllerTest, AChatWindowPostsItsCloseAndAFailureThereSignsNobodyOut) {
    open(userData);
    controller->addChatWindow("https://techws.example.com/chat/room?id=5", "Front desk PC", "tok-1");
    // A javascript: chat address opens no window.
    controller->addChatWindow("javascript:alert(1)", "Evil", "tok-2");
    ASSERT_EQ(view.chats.size(), 1u);
    EXPECT_EQ(view.chats[0].title, "Front desk PC");
    // The close address is built from the chat address's host and the token.
    EXPECT_EQ(view.chats[0].close, "https://techws.example.com/chat/closeChat?token=tok-1");
    // The close request is answered with 500. The test waits until that request reaches the
    // server, then drains to show that nobody is signed out.
    techServer.enqueue(fixtures::answer(500, ""));
    controller->webWindowWillClose(view.chats[0].close);
    ASSERT_TRUE(runUntil([&] {
        for (const auto& request : techServer.requests()) {
            if (request.target == "/chat/closeChat?token=tok-1") return true;
        }
        return false;
    }));
    main->drain();
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(login->shows, 0);
}

TEST_F(ConsoleControllerTest, TheSupportChatOpensTheAddressTheBackEndGives) {
    userData->CanStartLiveSupportChat = true;
    open(userData);
    // Set-up leaves btnChat's visibility untouched here: no entry is recorded.
    EXPECT_EQ(view.visibility.count(ConsoleElement::btnChat), 0u);
    service.enqueue(ConsoleController::kChatAction,
                    fixtures::answer(kOk + "<support_chat_url>https://chat.example.com/s</support_chat_url></response>"));
    // The button asks first; confirming calls the chat action and opens the address from its
    // reply.
    controller->btnChatClick();
    view.press(0);
    ASSERT_TRUE(runUntil([&] { return !view.browser.empty(); }));
    EXPECT_EQ(view.browser[0], "https://chat.example.com/s");
    const auto calls = service.calls(ConsoleController::kChatAction);
    ASSERT_EQ(calls.size(), 1u);
    // The chat call carries the language.
    EXPECT_EQ(calls[0].params.at("lang"), "en");
}

}  // namespace
}  // namespace test::console
