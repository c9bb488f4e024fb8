/*
 * Drives NoxaRequestsController through a recording host, a feed factory that hands out fake
 * feeds, and a recording notification center, on top of BackendTest's scripted service, main queue
 * and clock. Poll answers are fed straight into requestsListReceived, and the effects are read
 * back as counter values, notifications and observer calls. Accept, decline, transfer, urgent-mark
 * and detail actions are scripted on the service by action code, and their results are seen as
 * launches, alerts, opened addresses and new feeds. Each new feed marks a fetch (re)start, so the
 * size of feeds counts restarts.
 */
#include <gtest/gtest.h>

#include "console/backend/BackendTest.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/NoxaRequestsController.h"
#include "support/RecordingNotificationCenter.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;

// Opening of an answer that the tests treat as successful. It is left unclosed so each test
// appends its own elements and the closing tag.
const std::string kOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";

// Keeps the completion of each alert so a test can press one of its buttons later by calling it
// with that button's index.
struct Alert {
    int type;
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int)> completion;
};

// The application as the controller sees it, recording what it is asked.
struct RecordingHost : NoxaRequestsControllerHost {
    std::shared_ptr<UserData> sessionData() override { return session; }
    void setRequestsCount(int64_t count) override { counts.push_back(count); }
    void fireKeepAlive() override { ++keepAlives; }
    void startLogoutTimer() override { ++logoutTimers; }
    void cancelLogoutTimer() override { ++logoutCancels; }
    void launchApplicationWithRequest(const LaunchRequest& request) override { launches.push_back(request); }
    // Reports every path as shown after recording it.
    bool showWindowForPath(const std::string& path) override {
        paths.push_back(path);
        return true;
    }
    void showAlert(int type, const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, std::function<void(int)> completion) override {
        alerts.push_back({type, title, message, buttons, std::move(completion)});
    }
    void openWebAddress(const std::string& url) override { opened.push_back(url); }

    std::shared_ptr<UserData> session;
    std::vector<int64_t> counts;
    int keepAlives = 0, logoutTimers = 0, logoutCancels = 0;
    std::vector<LaunchRequest> launches;
    std::vector<std::string> paths;
    std::vector<Alert> alerts;
    std::vector<std::string> opened;
};

// Does no fetching; it only records whether the controller cancelled it.
struct FakeFeed : NoxaRequestsController::Feed {
    void cancelFetch() override { cancelled = true; }
    bool cancelled = false;
};

struct ObserverRecorder : NoxaRequestsControllerObserver {
    // Fails if the controller notifies observers while requestsListReceived is still running;
    // updates must arrive only once the main queue drains.
    void requestControllerDataUpdated(NoxaRequestsController&, const std::shared_ptr<VornRequestData>& request) override {
        EXPECT_FALSE(inside) << "told inside the controller's own call";
        calls.push_back(request);
    }
    bool inside = false;
    std::vector<std::shared_ptr<VornRequestData>> calls;
};

std::string requestList(const std::string& requests) {
    return fixtures::requestListAnswer("300", requests);
}

// The waiting time equals the id, so a higher id has waited longer. Extra elements go inside the
// request element.
std::string requestElement(const std::string& id, const std::string& extra = {}) {
    return "<request><id>" + id + "</id><customername>Customer " + id + "</customername><waitingtime>" + id +
           "</waitingtime><req_queue>1</req_queue>" + extra + "</request>";
}

class RequestsControllerTest : public BackendTest {
protected:
    RequestsControllerTest() {
        NoxaLanguage::setLanguage("en");
        // TechID "12" is the technician that a transfer without a technician id falls back to. The
        // host shares the same session, so the feed factory sees its username.
        userData->TechID = "12";
        host->session = userData;
        controller->subscribeObserver(observer);
    }

    // Feeds one list as a poll answer would, then lets queued work run.
    void receive(const std::string& requests) {
        observer->inside = true;
        controller->requestsListReceived(requestList(requests));
        observer->inside = false;
        main->drain();
    }


    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<test::RecordingNotificationCenter> center = std::make_shared<test::RecordingNotificationCenter>();
    std::vector<std::shared_ptr<FakeFeed>> feeds;
    // Each fetch start calls this factory. It checks that the session's username is passed through
    // and keeps the new feed, so tests can count restarts and check cancellation.
    std::shared_ptr<NoxaRequestsController> controller = NoxaRequestsController::initWithAppController(
        host, {kTechURL,
               [this](std::weak_ptr<GetRequestsDelegate>, const UserData& session) {
                   EXPECT_EQ(session.Username, "tech@example.com");
                   feeds.push_back(std::make_shared<FakeFeed>());
                   return feeds.back();
               },
               center});
    std::shared_ptr<ObserverRecorder> observer = std::make_shared<ObserverRecorder>();
};

TEST_F(RequestsControllerTest, FeedAnswersDriveCounterNotificationAndObservers) {
    // Three new requests: the counter gets 3, one notification names the request with the shortest
    // wait, and observers get a single call with a null record.
    receive(requestElement("7") + requestElement("8") + requestElement("9"));
    EXPECT_EQ(host->counts, std::vector<int64_t>{3});
    ASSERT_EQ(center->delivered.size(), 1u);
    // The newest request waits shortest: 7.
    EXPECT_EQ(center->delivered[0].userInfo.at("identifier"), "7");
    EXPECT_EQ(observer->calls.size(), 1u);
    EXPECT_FALSE(observer->calls[0]);

    // Only the urgent mark changes: observers, no counter, no notification.
    clock->advance(1s);
    receive(requestElement("7", "<important>1</important>") + requestElement("8") + requestElement("9"));
    EXPECT_EQ(host->counts.size(), 1u);
    EXPECT_EQ(center->delivered.size(), 1u);
    EXPECT_EQ(observer->calls.size(), 2u);

    // One added, one removed: the counter follows the new list.
    receive(requestElement("7", "<important>1</important>") + requestElement("8") + requestElement("10"));
    EXPECT_EQ(host->counts, (std::vector<int64_t>{3, 3}));
    ASSERT_EQ(center->delivered.size(), 2u);
    EXPECT_EQ(center->delivered[1].userInfo.at("identifier"), "10");

    // Nothing changed: nobody is told.
    receive(requestElement("7", "<important>1</important>") + requestElement("8") + requestElement("10"));
    // An identical list causes no observer call, so the count stays at 3.
    EXPECT_EQ(observer->calls.size(), 3u);

    // A repeated id is one request.
    receive(requestElement("7", "<important>1</important>") + requestElement("8") + requestElement("10") +
            requestElement("10"));
    EXPECT_EQ(controller->requests().size(), 3u);
    EXPECT_EQ(controller->activeRequestsController()->activeRequests().size(), 3u);

    // Clicking the last shown notification opens the request list window for that request's id.
    center->click(center->shown.back());
    EXPECT_EQ(host->paths, std::vector<std::string>{"noxa://RequestList?request_id=10"});
}

TEST_F(RequestsControllerTest, FeedRestartsStopTheOldFeedAndClearNotifications) {
    controller->startFetch();
    // A second start cancels the first feed and makes a new one. Each start also clears the
    // delivered notifications, so the clear count reaches 2.
    controller->startFetch();
    ASSERT_EQ(feeds.size(), 2u);
    EXPECT_TRUE(feeds[0]->cancelled);
    EXPECT_FALSE(feeds[1]->cancelled);
    EXPECT_EQ(center->removeAllCount, 2);
    // Logging out cancels the current feed and leaves the controller not fetching.
    controller->userLogedOut();
    EXPECT_TRUE(feeds[1]->cancelled);
    EXPECT_FALSE(controller->isFetching());

    // Keep-alive and the logout timer calls each pass straight through to the host, once per call.
    controller->callKeepAlive();
    controller->doLogoutTimer();
    controller->cancelLogoutTimer();
    EXPECT_EQ(host->keepAlives, 1);
    EXPECT_EQ(host->logoutTimers, 1);
    EXPECT_EQ(host->logoutCancels, 1);
}

TEST_F(RequestsControllerTest, AcceptedRequestLaunchesAnAppletWithTheAnswersValues) {
    service.enqueue("0x00000042", answer(kOk + "<requestKey>RK-1</requestKey><serverid>S-9</serverid><suid>U-9</suid>"
                                               "<customername>Dana</customername><customeremail>d@example.com"
                                               "</customeremail><computername>PC</computername><computerdomain>LAN"
                                               "</computerdomain></response>"));
    receive(requestElement("7"));
    controller->acceptRequest("7");
    // Clearing the notifications happens at once, before the service call is answered.
    EXPECT_EQ(center->removeAllCount, 1) << "notifications go before the routine runs";
    ASSERT_TRUE(runUntil([&] { return !host->launches.empty(); }));
    const auto call = service.calls("0x00000042").at(0);
    EXPECT_EQ(call.params.at("id"), "7");
    // The launch takes the request id from the call and all its other values from the answer's
    // elements; its state flag stays false and no alert is shown.
    const auto& launch = *host->launches[0];
    EXPECT_TRUE(launch.IsApplet);
    EXPECT_EQ(launch._id, "7");
    EXPECT_EQ(launch.requestkey, "RK-1");
    EXPECT_EQ(launch.serverid, "S-9");
    EXPECT_EQ(launch.serverUID, "U-9");
    EXPECT_EQ(launch.customername, "Dana");
    EXPECT_EQ(launch.customeremail, "d@example.com");
    EXPECT_EQ(launch.computername, "PC");
    EXPECT_EQ(launch.computerdomain, "LAN");
    EXPECT_FALSE(launch.requeststate);
    EXPECT_TRUE(host->alerts.empty());
}

TEST_F(RequestsControllerTest, RefusedOrFailedActionsAreShown) {
    struct Case {
        std::string name;
        std::string action;
        fixtures::ScriptedAnswer reply;
        std::string message;
        bool restartsFeed;
    };
    const std::string fallback = "An error occurred while handling your request.";
    // Every failure ends in an alert of type 3 and no launch. The message comes from the answer's
    // errormsg, or the fallback text when there is none or the HTTP call fails. Among these cases
    // only a refused transfer starts a new feed.
    const Case cases[] = {
        {"accept refused", "0x00000042",
         answer("<response><retcode>0x80000004</retcode><errormsg>Taken by Bo</errormsg></response>"), "Taken by Bo",
         false},
        {"accept refused without a message", "0x00000042", answer("<response><retcode>0x80000004</retcode></response>"),
         fallback, false},
        {"accept lost", "0x00000042", fixtures::ScriptedAnswer{500, {}, "down"}, fallback, false},
        {"transfer refused", "0x000000A1",
         answer("<response><retcode>0x80000002</retcode><errormsg>No such technician</errormsg></response>"),
         "No such technician", true},
        {"transfer lost", "0x000000A1", fixtures::ScriptedAnswer{503, {}, "down"}, fallback, false},
        {"decline refused", "0x00000043", answer("<response><retcode>0x8FFFFFFD</retcode></response>"),
         "Please check your connection and try again.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->alerts.clear();
        host->launches.clear();
        const size_t feedsBefore = feeds.size();
        service.enqueue(c.action, c.reply);
        if (c.action == "0x00000042") controller->acceptRequest("7");
        if (c.action == "0x00000043") controller->declineRequest("7");
        // Type 2 with no technician id makes the controller send the signed-in technician's id.
        if (c.action == "0x000000A1") controller->requestTransferRequestId("7", 2, std::nullopt, "", false);
        ASSERT_TRUE(runUntil([&] { return !host->alerts.empty(); }));
        EXPECT_EQ(host->alerts[0].type, 3);
        EXPECT_EQ(host->alerts[0].message, c.message);
        EXPECT_TRUE(host->launches.empty());
        EXPECT_EQ(feeds.size() > feedsBefore, c.restartsFeed);
    }
    // The transfer to "a technician" without one went to the signed-in one.
    EXPECT_EQ(service.calls("0x000000A1").at(0).params.at("idtechto"), "12");
}

TEST_F(RequestsControllerTest, TransferChoiceOpensOnlyWebAddresses) {
    service.enqueue("0x000000A1", answer("<response><retcode>0x8FFFFFFD</retcode><errormsg>Busy. Queue anyway?"
                                         "</errormsg><errortype>2</errortype><erroryesurl>https://b.example/yes"
                                         "</erroryesurl><errornourl>file:///etc/passwd</errornourl></response>"));
    controller->requestTransferRequestId("7", 1, "3", "please", true);
    ASSERT_TRUE(runUntil([&] { return !host->alerts.empty(); }));
    const auto alert = host->alerts[0];
    EXPECT_EQ(alert.message, "Busy. Queue anyway?");
    // An answer with an error type of 2 and yes/no addresses becomes a two-button alert, No at
    // index 0 and Yes at index 1.
    ASSERT_EQ(alert.buttons, (std::vector<std::string>{"No", "Yes"}));
    // The No address uses the file scheme and is not opened; the Yes address uses https and is
    // opened.
    alert.completion(0);
    EXPECT_TRUE(host->opened.empty()) << "a file address is never opened";
    alert.completion(1);
    EXPECT_EQ(host->opened, std::vector<std::string>{"https://b.example/yes"});
    EXPECT_EQ(feeds.size(), 1u);
}

TEST_F(RequestsControllerTest, UrgentMarkFlipsOnlyWhenAccepted) {
    receive(requestElement("7"));
    const auto record = controller->requests().at(0);
    service.enqueue("0x00000044", answer("<response><retcode>0x80000003</retcode></response>"));
    controller->updateRequest("7", true);
    // A refused urgent update leaves the local flag as it was but still starts a new feed; the
    // call sends the id, urgent as "1" and the session's login key.
    ASSERT_TRUE(runUntil([&] { return feeds.size() == 1; }));
    EXPECT_FALSE(record->important) << "a refusal leaves the flag";
    const auto call = service.calls("0x00000044").at(0);
    EXPECT_EQ(call.params.at("id"), "7");
    EXPECT_EQ(call.params.at("urgent"), "1");
    EXPECT_EQ(call.params.at("loginkey"), "LK-7f3e-secret");

    service.enqueue("0x00000044", answer(kOk + "</response>"));
    // An accepted update sets the flag and starts another feed.
    controller->updateRequest("7", true);
    ASSERT_TRUE(runUntil([&] { return feeds.size() == 2; }));
    EXPECT_TRUE(record->important);

    service.enqueue("0x00000044", fixtures::ScriptedAnswer{500, {}, "down"});
    controller->updateRequest("7", false);
    // After the failing third call is made, the main queue runs for 200 ms so any late effect
    // would show; the flag and the feed count stay unchanged.
    ASSERT_TRUE(service.waitForCalls("0x00000044", 3));
    main->runUntil([] { return false; }, 200ms);
    EXPECT_TRUE(record->important);
    EXPECT_EQ(feeds.size(), 2u) << "a failed call restarts nothing";
}

TEST_F(RequestsControllerTest, DetailsUpdateTheRecordAndReachObservers) {
    receive(requestElement("7"));
    observer->calls.clear();
    service.enqueue("0x00000012", answer(kOk + "<details><id>7</id><req_queue>2</req_queue>"
                                               "<transfer_department_to_name>Sales</transfer_department_to_name>"
                                               "</details></response>"));
    controller->fetchRequestDetails("7");
    // The details answer reaches observers as a non-null record; the stored record takes the
    // transfer department name, and its queue text shows it.
    ASSERT_TRUE(runUntil([&] { return !observer->calls.empty(); }));
    ASSERT_TRUE(observer->calls[0]);
    EXPECT_EQ(observer->calls[0]->identifier, "7");
    EXPECT_EQ(controller->requests().at(0)->details->toDepartment, "Sales");
    EXPECT_EQ(controller->requests().at(0)->queueText(), "Department: Sales");
}

}  // namespace
