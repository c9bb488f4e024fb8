// The classic requests coordinator over fake panes, against the simulated
// technician web service: routing of answers, accept, decline, details,
// transfer in two steps, the online technicians' poll and the failure
// alert.

#include <gtest/gtest.h>

#include "console/backend/BackendTest.h"
#include "console/common/NoxaLanguage.h"
#include "console/requests/VornRequestsCoordinatorController.h"
#include "support/RecordingNotificationCenter.h"

namespace {

using namespace test::console;
using namespace console;
using fixtures::answer;

const std::string kCoordinatorOk = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><response><retcode>0x00000001</retcode>";
const std::string kCoordinatorRefused = "<?xml version=\"1.0\"?><response><retcode>0x80000001</retcode></response>";

struct FakeList : VornRequestListPane {
    void setDelegate(VornRequestsListViewControllerDelegate* d) override { delegate = d; }
    void setRoutinesController(std::weak_ptr<VornRequestCommunicationRoutinesController> r) override { runner = r; }
    void handleUpdate(const VornRequestsUpdate& update) override {
        updates.push_back(update);
        for (const auto& removed : update.removed) std::erase(rows, removed);
        for (const auto& added : update.added) rows.insert(rows.begin(), added);
        if (delegate) delegate->requestsListViewControllerDidUpdatedList(rows.size());
    }
    void deselectAll() override {}
    void notificationsControllerDidActivateNotificationForRequestWithId(VornNotificationsController&,
                                                                       const std::string& id) override {
        activated.push_back(id);
    }
    VornRequestsListViewControllerDelegate* delegate = nullptr;
    std::weak_ptr<VornRequestCommunicationRoutinesController> runner;
    std::vector<VornRequestsUpdate> updates;
    RequestList rows;
    std::vector<std::string> activated;
};

struct FakeDetails : VornRequestDetailsPane {
    void setDelegate(VornRequestDetailsViewControllerDelegate* d) override { delegate = d; }
    void setRequestData(const std::shared_ptr<VornRequestData>& request) override { shown = request; }
    std::shared_ptr<VornRequestData> requestData() const override { return shown; }
    void handleUpdate(const VornRequestsUpdate&) override { ++updates; }
    VornRequestDetailsViewControllerDelegate* delegate = nullptr;
    std::shared_ptr<VornRequestData> shown;
    int updates = 0;
};

struct FakeTechs : VornTechSessionsPane {
    void processUpdate(const VornTechSessionsUpdate& update) override { updates.push_back(update); }
    std::vector<VornTechSessionsUpdate> updates;
};

struct FakeTransfer : VornRequestTransferPane {
    void setDelegate(VornRequestTransferWindowControllerDelegate* d) override { delegate = d; }
    void setTransferCanBeUrgent(bool can) override { canBeUrgent = can; }
    void setTransferData(const std::vector<TransferDestinationItem>& list) override { destinations = list; }
    void setRequestId(const std::string& id) override { requestId = id; }
    void setUrgent(bool on) override { urgentBox = on; }
    bool urgent() const override { return urgentBox; }
    std::string comment() const override { return commentText; }
    void beginSheet() override {
        open = true;
        commentText.clear();
        ++begun;
    }
    void endSheet() override { open = false; }
    VornRequestTransferWindowControllerDelegate* delegate = nullptr;
    bool canBeUrgent = false, urgentBox = false, open = false;
    int begun = 0;
    std::vector<TransferDestinationItem> destinations;
    std::string requestId, commentText;
};

struct FakeAlerts : ClassicAlertPresenter {
    void showAlert(const ClassicAlert& alert, std::function<void(int)> completion) override {
        shown.push_back({alert, std::move(completion)});
    }
    void openURL(const std::string& url) override { opened.push_back(url); }
    std::vector<std::pair<ClassicAlert, std::function<void(int)>>> shown;
    std::vector<std::string> opened;
};

struct FakeConsole : VornRequestsCoordinatorControllerDelegate {
    void requestsCoordinatorControllerDidSelectRequest(const std::shared_ptr<VornRequestData>& r) override {
        events.push_back(r ? "select " + r->identifier.value_or("") : "select none");
    }
    void requestsCoordinatorControllerDidRequestUnpauseSessionWithId(const std::string& id) override {
        events.push_back("unpause " + id);
    }
    void requestsCoordinatorControllerDidRequestRefresh() override { events.push_back("refresh"); }
    void requestsCoordinatorControllerDidRefresh(int64_t count) override { counts.push_back(count); }
    void requestsCoordinatorControllerDidCommitConnectRequest(const LaunchRequest& request) override {
        events.push_back("launch " + request->_id.value_or(""));
        launches.push_back(request);
    }
    void requestsWithRequestsCoordinatorControllerDidFailedGetRequests() override { events.push_back("sign out"); }
    std::vector<std::string> events;
    std::vector<int64_t> counts;
    std::vector<LaunchRequest> launches;
};

std::string coordinatorRequest(const std::string& id, const std::string& extra = {}) {
    return "<request><id>" + id + "</id><customername>Customer " + id + "</customername><waitingtime>" + id +
           "</waitingtime><req_queue>1</req_queue>" + extra + "</request>";
}

class CoordinatorTest : public BackendTest {
protected:
    CoordinatorTest() {
        NoxaLanguage::setLanguage("en");
        userData->TechName = "Developer";
        userData->Permissions = std::make_shared<TechPermission>();
        userData->Permissions->CanCancelRequests = true;
        userData->Permissions->CanMarkRequestAsUrgent = true;
        service.setDefault("0x00000011", answer(kCoordinatorOk + "<techs></techs></response>"));
        coordinator->setDelegate(console.get());
        coordinator->setUserData(userData);
    }

    void feed(const std::string& requests) {
        coordinator->handleRawRequestsResponse(fixtures::requestListAnswer("300", requests));
        main->drain();
    }
    // Runs the main queue until the service has answered `count` calls of
    // the action and their answers were handled.
    void waitFor(const std::string& action, size_t count) {
        ASSERT_TRUE(service.waitForCalls(action, count));
        ASSERT_TRUE(runUntil([&] { return coordinator->routinesController()->routinesInFlight().empty(); }));
        main->drain();
    }
    std::shared_ptr<VornRequestData> row(const std::string& id) {
        for (const auto& r : list->rows) {
            if (r->identifier == id) return r;
        }
        return nullptr;
    }

    std::shared_ptr<FakeList> list = std::make_shared<FakeList>();
    std::shared_ptr<FakeDetails> details = std::make_shared<FakeDetails>();
    std::shared_ptr<FakeTechs> techs = std::make_shared<FakeTechs>();
    std::shared_ptr<FakeTransfer> transfer = std::make_shared<FakeTransfer>();
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakeConsole> console = std::make_shared<FakeConsole>();
    std::shared_ptr<test::RecordingNotificationCenter> center = std::make_shared<test::RecordingNotificationCenter>();
    std::shared_ptr<VornRequestsCoordinatorController> coordinator =
        VornRequestsCoordinatorController::initWithListViewController(list, details, techs, transfer, alerts,
                                                                      {kTechURL, center});
};

TEST_F(CoordinatorTest, WiresThePanesAndPassesEveryListOn) {
    EXPECT_EQ(list->delegate, coordinator.get());
    EXPECT_EQ(details->delegate, coordinator.get());
    EXPECT_EQ(transfer->delegate, coordinator.get());
    EXPECT_EQ(list->runner.lock(), coordinator->routinesController());

    feed(coordinatorRequest("7") + coordinatorRequest("8"));
    ASSERT_EQ(list->updates.size(), 1u);
    EXPECT_EQ(details->updates, 1);
    EXPECT_EQ(console->counts, std::vector<int64_t>{2});
    ASSERT_EQ(center->delivered.size(), 1u);

    // The same queue later: every request's waiting time is new, so all are
    // updated and the count is passed on again; nobody is announced twice.
    advance(3s);
    feed(coordinatorRequest("7") + coordinatorRequest("8"));
    EXPECT_EQ(console->counts, (std::vector<int64_t>{2, 2}));
    EXPECT_EQ(list->updates.back().updated.size(), 2u);
    EXPECT_EQ(center->delivered.size(), 1u);

    // An empty list removes every row and reports zero.
    feed("");
    EXPECT_EQ(console->counts.back(), 0);
    EXPECT_TRUE(list->rows.empty());

    // A click on a notification reaches the list, not the coordinator.
    center->click(center->delivered[0]);
    EXPECT_EQ(list->activated, std::vector<std::string>{"7"});
}

TEST_F(CoordinatorTest, SelectingFetchesDetailsIntoTheRecord) {
    service.setDefault("0x00000012", answer(kCoordinatorOk + "<details><id>7</id><customername>Customer 7</customername>"
                                                  "<req_queue>2</req_queue><transfer_department_to_name>First line</transfer_department_to_name>"
                                                  "</details></response>"));
    feed(coordinatorRequest("7"));
    coordinator->requestsListViewControllerDidSelectRequest(row("7"));
    EXPECT_EQ(details->shown, row("7"));
    waitFor("0x00000012", 1);
    EXPECT_EQ(service.calls("0x00000012")[0].params.at("id"), "7");
    EXPECT_EQ(row("7")->details->requestQueue, 2u);
    EXPECT_EQ(list->updates.back().updated, RequestList{row("7")});

    // No row: none shown, no details asked.
    coordinator->requestsListViewControllerDidSelectRequest(nullptr);
    main->drain();
    EXPECT_EQ(console->events, (std::vector<std::string>{"select 7", "select none"}));
    EXPECT_FALSE(details->shown);
    EXPECT_EQ(service.calls("0x00000012").size(), 1u);
}

TEST_F(CoordinatorTest, AcceptLaunchesTheAcceptedRequestEvenAfterThePaneMoved) {
    service.setDefault("0x00000012", answer(kCoordinatorOk + "</response>"));
    service.enqueue("0x00000042", answer(kCoordinatorOk + "<requestKey>KEY-7</requestKey><serverid>S7</serverid>"
                                               "<serveruid>U7</serveruid></response>"));
    feed(coordinatorRequest("7") + coordinatorRequest("8"));
    details->shown = row("7");
    coordinator->requestDetailsViewControllerDidSelectAccept();
    // The technician moves on before the answer comes.
    details->shown = row("8");
    waitFor("0x00000042", 1);
    EXPECT_EQ(service.calls("0x00000042")[0].params.at("id"), "7");
    EXPECT_EQ(console->events, (std::vector<std::string>{"select none", "unpause 7", "launch 7"}));
    ASSERT_EQ(console->launches.size(), 1u);
    EXPECT_EQ(console->launches[0]->requestkey, "KEY-7");
    EXPECT_TRUE(console->launches[0]->IsApplet);

    // A refused accept launches nothing and shows nothing.
    service.enqueue("0x00000042", answer(kCoordinatorRefused));
    coordinator->requestDetailsViewControllerDidSelectAccept();
    waitFor("0x00000042", 2);
    EXPECT_EQ(console->launches.size(), 1u);
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(CoordinatorTest, DeclineRefreshesOrShowsItsAlert) {
    feed(coordinatorRequest("7"));
    details->shown = row("7");
    EXPECT_TRUE(coordinator->requestDetailsViewControllerCanDecline());
    service.enqueue("0x00000043", answer(kCoordinatorOk + "</response>"));
    coordinator->requestDetailsViewControllerDidSelectDecline();
    waitFor("0x00000043", 1);
    EXPECT_EQ(console->events, (std::vector<std::string>{"select none", "refresh"}));

    service.enqueue("0x00000043", answer(kCoordinatorRefused));
    coordinator->requestDetailsViewControllerDidSelectDecline();
    waitFor("0x00000043", 2);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].first.message, NoxaLocalizedString("we_were_unable_to_cancel_this_request"));
    EXPECT_EQ(console->events.size(), 2u);

    userData->Permissions->CanCancelRequests = false;
    EXPECT_FALSE(coordinator->requestDetailsViewControllerCanDecline());
}

TEST_F(CoordinatorTest, TransferFromARowTakesThatRequestsUrgentMark) {
    service.setDefault("0x000000A0", answer(kCoordinatorOk + "<departments><department><name>First line</name><id>1</id>"
                                                  "</department></departments></response>"));
    feed(coordinatorRequest("7", "<important>1</important>") + coordinatorRequest("8"));
    // The pane shows 8 (not urgent); the row's button transfers 7.
    details->shown = row("8");
    list->runner.lock()->initiateCommunicationRoutine(
        std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData, "7"));
    waitFor("0x000000A0", 1);
    EXPECT_TRUE(transfer->open);
    EXPECT_EQ(transfer->requestId, "7");
    EXPECT_TRUE(transfer->urgentBox);
    EXPECT_TRUE(transfer->canBeUrgent);
    ASSERT_FALSE(transfer->destinations.empty());

    transfer->commentText = "Needs a printer expert";
    service.enqueue("0x000000A1", answer(kCoordinatorOk + "</response>"));
    transfer->delegate->requestTransferWindowControllerDidConfirmTransferRecepient(1, "7", "1");
    waitFor("0x000000A1", 1);
    const auto sent = service.calls("0x000000A1")[0].params;
    EXPECT_EQ(sent.at("idrequest"), "7");
    EXPECT_EQ(sent.at("iddepartment"), "1");
    EXPECT_EQ(sent.at("tcomment"), "Needs a printer expert");
    EXPECT_FALSE(transfer->open);
    EXPECT_TRUE(alerts->shown.empty());

    // The pane's own transfer button starts from the pane's request.
    coordinator->requestDetailsViewControllerDidSelectGetDepartmentTechs();
    waitFor("0x000000A0", 2);
    EXPECT_EQ(transfer->requestId, "8");
    EXPECT_FALSE(transfer->urgentBox);
}

TEST_F(CoordinatorTest, RefusedTransferShowsTheBackEndsChoiceAndClosesTheWindow) {
    feed(coordinatorRequest("7"));
    transfer->open = true;
    service.enqueue("0x000000A1",
                    answer("<?xml version=\"1.0\"?><response><retcode>0x8FFFFFFD</retcode><errormsg>Busy</errormsg>"
                           "<errortype>2</errortype><erroryesurl>https://techws.example.com/yes</erroryesurl>"
                           "<errornourl>javascript:alert(1)</errornourl></response>"));
    coordinator->requestTransferWindowControllerDidConfirmTransferRecepient(2, "7", "12");
    waitFor("0x000000A1", 1);
    EXPECT_FALSE(transfer->open);
    ASSERT_EQ(alerts->shown.size(), 1u);
    const auto& [alert, completion] = alerts->shown[0];
    EXPECT_EQ(alert.informative, "Busy");
    EXPECT_EQ(alert.icon, "ErrorIcon.png");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{NoxaLocalizedString("yes"), NoxaLocalizedString("no")}));
    ASSERT_TRUE(completion);
    completion(0);
    completion(1);  // the decline address is no web address: not opened
    EXPECT_EQ(alerts->opened, std::vector<std::string>{"https://techws.example.com/yes"});
}

TEST_F(CoordinatorTest, OnlineTechniciansReachTheView) {
    service.enqueue("0x00000011", answer(kCoordinatorOk + "<techs><tech><name>Sam</name><id>12</id><online>True</online>"
                                               "<total>2</total></tech><tech><name>Kim</name><id>13</id>"
                                               "<online>False</online></tech></techs></response>"));
    waitFor("0x00000011", 1);
    ASSERT_EQ(techs->updates.size(), 1u);
    ASSERT_EQ(techs->updates[0].addedSessions.size(), 1u);
    EXPECT_EQ(techs->updates[0].addedSessions[0]->tech.name, "Sam");

    // Only an offline change: the view stays as it is.
    service.enqueue("0x00000011", answer(kCoordinatorOk + "<techs><tech><name>Sam</name><id>12</id><online>True</online>"
                                               "<total>2</total></tech></techs></response>"));
    advance(VornTechSessionsController::kPollInterval);
    waitFor("0x00000011", 2);
    EXPECT_EQ(techs->updates.size(), 1u);
}

TEST_F(CoordinatorTest, NoInternetStopsThePollAndSignsOutAfterTheAlert) {
    waitFor("0x00000011", 1);
    transfer->open = true;
    ASSERT_TRUE(coordinator->techSessionsController()->timerScheduled());
    auto routine = std::make_shared<VornTransferRequestCommunicationRoutine>(VornTransferRequestCommunicationRoutineBuilder{});
    coordinator->requestDetailsCommunicationControllerDidFail(*coordinator->routinesController(), routine,
                                                             {"NSURLErrorDomain", -1009, "The Internet connection appears to be offline."});
    EXPECT_FALSE(coordinator->techSessionsController()->timerScheduled());
    EXPECT_FALSE(transfer->open);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].first.informative, "The Internet connection appears to be offline.");
    EXPECT_TRUE(console->events.empty());
    alerts->shown[0].second(0);
    EXPECT_EQ(console->events, std::vector<std::string>{"sign out"});
}

TEST_F(CoordinatorTest, DestinationsFailureKeepsTheDefaultTextAndThePoll) {
    waitFor("0x00000011", 1);
    auto routine = std::make_shared<VornGetDepartmentTechsCommunicationRoutine>(userData, "7");
    coordinator->requestDetailsCommunicationControllerDidFail(*coordinator->routinesController(), routine,
                                                             {"NSURLErrorDomain", -1001, "The request timed out."});
    EXPECT_TRUE(coordinator->techSessionsController()->timerScheduled());
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].first.informative,
              NoxaLocalizedString("an_error_occurred_while_transferring_your_request"));
    EXPECT_EQ(alerts->shown[0].first.icon, "ErrorIcon.png");
    alerts->shown[0].second(0);
    EXPECT_TRUE(console->events.empty());
}

}  // namespace
