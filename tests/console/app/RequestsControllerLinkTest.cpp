/*
 * Drives the app controller through one signed-in session whose requests controller comes from
 * RequestsControllerLink's factory, against a scripted back end. The fixture preloads a default
 * answer holding three requests. Its feed factory creates a GetRequests, starts polling with the
 * session's credentials and wraps the result in PolledFeed. A RecordingLaunches stands in for the
 * launcher. The test follows a single path: the counter reaching three with one notification, a
 * click on it, accepting a request and the launch it yields, and sign-out, after which fetching
 * has stopped.
 */
#include <gtest/gtest.h>

#include "ConsoleAppFakes.h"
#include "console/app/RequestsControllerLink.h"
#include "console/backend/GetRequests.h"
#include "console/common/NoxaLanguage.h"
#include "support/RecordingNotificationCenter.h"

namespace test::console {
namespace {

using ::console::GetRequests;
using ::console::GetRequestsDelegate;
using ::console::LaunchRequest;
using ::console::NoxaRequestsController;
using ::console::RequestsControllerLink;

// The viewers launched, as the launcher was asked.
struct RecordingLaunches : ::console::LaunchedApplications {
    // Appends each launch in call order, and activeConnections hands back that same list, so every
    // launched viewer still counts as connected.
    void launchApplicationWithRequest(const LaunchRequest& request) override { launched.push_back(request); }
    // Closing is ignored, so during a test the launched list only ever grows.
    void closeApplicationsWithRequests(const std::vector<LaunchRequest>&) override {}
    std::vector<LaunchRequest> activeConnections() override { return launched; }
    // There is never a selected viewer; a null request is returned.
    LaunchRequest selectedViewer() override { return nullptr; }
    std::vector<LaunchRequest> launched;
};

// The real feed on its timed polls alone (no push channel).
class PolledFeed final : public NoxaRequestsController::Feed {
public:
    // The wrapped GetRequests has already started fetching, so cancellation is all that is
    // forwarded; sign-out stops polling through it.
    explicit PolledFeed(std::shared_ptr<GetRequests> feed) : feed_(std::move(feed)) {}
    void cancelFetch() override { feed_->cancelFetch(); }

private:
    // Held shared, so the feed lives at least as long as this wrapper.
    std::shared_ptr<GetRequests> feed_;
};

// The console signed in against the simulated back end: its request list
// holds the development peer's three kinds of request.
class RequestsLinkTest : public ControllerTest {
protected:
    RequestsLinkTest() {
        ::console::NoxaLanguage::setLanguage("en");
        // Each call with this action code gets the same list, so every poll sees the same three
        // requests. They differ as important, in state 50 and paused, with waits of 540, 360 and
        // 180. Request 7 has the shortest wait, and the test treats it as the newest.
        service.setDefault(
            "0x00000010",
            fixtures::answer(fixtures::requestListAnswer(
                "30", "<request><id>5</id><customername>Dana Developer</customername><important>1</important>"
                      "<req_queue>1</req_queue><waitingtime>540</waitingtime></request>"
                      "<request><id>6</id><customername>Sam Rivera</customername><requeststate>50</requeststate>"
                      "<req_queue>2</req_queue><waitingtime>360</waitingtime></request>"
                      "<request><id>7</id><customername>Jo Okafor</customername><session_paused>1"
                      "</session_paused><req_queue>3</req_queue><waitingtime>180</waitingtime></request>")));
        auto services = fakeServices();
        NoxaRequestsController::Services requestServices;
        requestServices.webServiceURL = kTechURL;
        requestServices.notificationCenter = center;
        // Called with a weak delegate and the signed-in session. It starts the fetch at once with
        // the session's user name, login key, channel and subscription key, before the controller
        // receives the feed.
        requestServices.feeds = [](std::weak_ptr<GetRequestsDelegate> delegate, const ::console::UserData& session) {
            auto feed = GetRequests::create(std::move(delegate), {}, kTechURL);
            feed->getRequests(true, session.Username, session.LoginKey, session.Channel, session.SubscriptionKey);
            return std::make_shared<PolledFeed>(std::move(feed));
        };
        // The link's factory is what the app controller calls to build its requests controller, so
        // the whole link is exercised.
        services.requestsControllers = RequestsControllerLink::factory(alerts, requestServices);
        // Both arguments are ignored; every caller gets the one recorder.
        services.launchedApplications = [this](auto, auto) { return launches; };
        controller = NoxaConsoleAppController::create(std::move(services));
    }

    // Yields null whenever the app controller holds no link, which the test relies on to see
    // sign-out complete.
    std::shared_ptr<NoxaRequestsController> requests() const {
        const auto link = std::dynamic_pointer_cast<RequestsControllerLink>(controller->requestsController());
        return link ? link->requests() : nullptr;
    }

    // Shared with the request services, so every delivered notification is recorded and can be
    // clicked.
    std::shared_ptr<test::RecordingNotificationCenter> center = std::make_shared<test::RecordingNotificationCenter>();
    std::shared_ptr<RecordingLaunches> launches = std::make_shared<RecordingLaunches>();
};

TEST_F(RequestsLinkTest, SignedInConsoleListsAnnouncesAndLaunchesAcceptedRequests) {
    signIn();
    ASSERT_TRUE(requests());
    // Waits for the window's latest counter update to report all three requests of the poll.
    ASSERT_TRUE(runUntil([&] { return !mainWindow->counters.empty() && mainWindow->counters.back().requestsCounter == 3; }));
    ASSERT_EQ(center->delivered.size(), 1u);
    EXPECT_EQ(center->delivered[0].userInfo.at("identifier"), "7") << "the newest request";
    EXPECT_EQ(center->delivered[0].informativeText, "JO OKAFOR");
    EXPECT_EQ(center->delivered[0].contentImage, "cinza-tech_new.png");
    EXPECT_EQ(center->delivered[0].badgeImage, "cinza-pause.png");

    // A click opens the request list at the request.
    center->click(center->shown.at(0));
    EXPECT_EQ(mainWindow->madeKey, 1);

    // Enqueued before acceptRequest, so the answer is already waiting when the accept call goes
    // out. The launch fields checked below are read from it.
    service.enqueue("0x00000042",
                    fixtures::answer("<?xml version=\"1.0\"?><response><retcode>0x00000001</retcode><requestKey>"
                                     "devpeer-request-key</requestKey><serverid>DEVPEER-1</serverid><suid>UID-1</suid>"
                                     "<customername>Jo Okafor</customername><customeremail>jo@example.com"
                                     "</customeremail><computername>RECEPTION-1</computername><computerdomain>DEVPEER"
                                     "</computerdomain></response>"));
    requests()->acceptRequest("7");
    ASSERT_TRUE(runUntil([&] { return !launches->launched.empty(); }));
    const auto& launch = *launches->launched[0];
    EXPECT_TRUE(launch.IsApplet);
    EXPECT_EQ(launch._id, "7");
    EXPECT_EQ(launch.requestkey, "devpeer-request-key");
    EXPECT_EQ(launch.serverid, "DEVPEER-1");
    EXPECT_EQ(launch.serverUID, "UID-1");
    EXPECT_EQ(launch.computername, "RECEPTION-1");
    // The accept call carries the signed-in session's login key.
    EXPECT_EQ(service.calls("0x00000042").at(0).params.at("loginkey"), "LK-7f3e-secret");

    // Signing out stops the feed.
    const auto kept = requests();
    controller->doLogoutShouldQuit(false);
    ASSERT_TRUE(runUntil([&] { return !requests(); }));
    EXPECT_FALSE(kept->isFetching());
}

}  // namespace
}  // namespace test::console
