#include <gtest/gtest.h>

#include "console/common/NoxaLanguage.h"
#include "console/requests/VornNotificationsController.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/RecordingNotificationCenter.h"

namespace {

using namespace console;
using namespace std::chrono_literals;

struct ActivationRecorder : VornNotificationsControllerDelegate {
    void notificationsControllerDidActivateNotificationForRequestWithId(VornNotificationsController&,
                                                                       const std::string& requestId) override {
        activated.push_back(requestId);
    }
    std::vector<std::string> activated;
};

std::shared_ptr<VornRequestData> newRequest(const std::string& id, int minute) {
    auto record = VornRequestData::initWithIdentifier(id);
    record->creationDate = VornRequestData::Clock::time_point(std::chrono::minutes(minute));
    record->details = std::make_shared<VornRequestDataDetails>();
    return record;
}

class RequestNotificationsTest : public testing::Test {
protected:
    RequestNotificationsTest() {
        platform::Clock::setShared(clock);
        platform::MainQueue::install(main);
        NoxaLanguage::setLanguage("en");
    }
    ~RequestNotificationsTest() override {
        main->drain();
        platform::MainQueue::install(nullptr);
        platform::Clock::setShared(nullptr);
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<platform::HeadlessMainQueue> main = std::make_shared<platform::HeadlessMainQueue>(clock);
    std::shared_ptr<test::RecordingNotificationCenter> center = std::make_shared<test::RecordingNotificationCenter>();
    std::shared_ptr<ActivationRecorder> delegate = std::make_shared<ActivationRecorder>();
    std::shared_ptr<VornNotificationsController> controller = VornNotificationsController::create(delegate, center);
};

TEST_F(RequestNotificationsTest, OnlyTheNewestAndOnlyAboveTheLastAnnounced) {
    controller->scheduleNotificationForMostRecentRequest({});
    EXPECT_TRUE(center->delivered.empty());

    // 7, 8 and 9 arrive together: one notification, for the newest.
    controller->scheduleNotificationForMostRecentRequest({newRequest("9", 1), newRequest("8", 3), newRequest("7", 2)});
    ASSERT_EQ(center->delivered.size(), 1u);
    EXPECT_EQ(center->delivered[0].userInfo.at("identifier"), "8");
    EXPECT_EQ(center->delivered[0].title, "Steerwell");
    EXPECT_EQ(center->delivered[0].subtitle, "New support request");
    EXPECT_EQ(center->attentionRequests, 1);
    EXPECT_EQ(controller->lastNotifiedRequestId(), 8);

    controller->scheduleNotificationForMostRecentRequest({newRequest("101", 10)});
    // 99 is newer than 101 but numbered lower: nothing, although it is new.
    controller->scheduleNotificationForMostRecentRequest({newRequest("101", 10), newRequest("99", 15)});
    controller->scheduleNotificationForMostRecentRequest({newRequest("web-7", 20)});
    controller->scheduleNotificationForMostRecentRequest({newRequest("", 20)});
    ASSERT_EQ(center->delivered.size(), 2u);
    EXPECT_EQ(center->delivered[1].userInfo.at("identifier"), "101");
    EXPECT_EQ(controller->lastNotifiedRequestId(), 101);
}

TEST_F(RequestNotificationsTest, TextIsTheFirstNameGivenInUpperCase) {
    struct Case {
        std::optional<std::string> name, email, computer, domain, number;
        std::string text;
    };
    const Case cases[] = {
        {"Zoë Brown", "z@example.com", "PC", {}, {}, "ZOË BROWN"},
        {"", "dana@example.com", "PC", {}, {}, "DANA@EXAMPLE.COM"},
        {{}, {}, {}, "lan", {}, "LAN"},
        {{}, "", "", "", "n-1", "N-1"},
        {"", "", "", "", "", "Unknown"},
        {{}, {}, {}, {}, {}, "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        VornRequestData record;
        record.customerName = c.name;
        record.customerEmail = c.email;
        record.computerName = c.computer;
        record.computerDomain = c.domain;
        record.customerNumber = c.number;
        EXPECT_EQ(VornNotificationsController::notificationTextForRequest(record), c.text);
    }
}

TEST_F(RequestNotificationsTest, ImageByQueueWithPauseBeforeTransferBadge) {
    struct Case {
        uint64_t queue;
        bool urgent, paused;
        uint64_t state;
        std::string image, badge;
    };
    const Case cases[] = {
        {1, false, false, 0, "cinza-global_new.png", ""},
        {2, true, true, 0, "urgent-department_new.png", "urgent-pause.png"},
        {3, false, false, 50, "cinza-tech_new.png", "cinza-transf.png"},
        {3, true, true, 50, "urgent-tech_new.png", "urgent-pause.png"},
        {0, true, true, 50, "IconChatUserOffline.bmp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image + " " + c.badge);
        VornRequestData record;
        record.details = std::make_shared<VornRequestDataDetails>();
        record.details->requestQueue = c.queue;
        record.important = c.urgent;
        record.sessionPaused = c.paused;
        record.requestState = c.state;
        const auto image = VornNotificationsController::notificationImageForRequest(record);
        EXPECT_EQ(image.name, c.image);
        EXPECT_EQ(image.badge, c.badge);
    }
}

TEST_F(RequestNotificationsTest, RemovedSixtySecondsAfterDeliveryOrAtOnceWhenClicked) {
    controller->scheduleNotificationForMostRecentRequest({newRequest("1", 1)});
    clock->advance(30s);
    main->drain();
    controller->scheduleNotificationForMostRecentRequest({newRequest("2", 2)});
    ASSERT_EQ(center->shown.size(), 2u);
    EXPECT_EQ(center->delegate(), controller);

    clock->advance(30s);
    main->drain();
    ASSERT_EQ(center->shown.size(), 1u) << "the first went 60 s after its delivery";
    EXPECT_EQ(center->shown[0].userInfo.at("identifier"), "2");

    center->click(center->shown[0]);
    EXPECT_TRUE(center->shown.empty());
    EXPECT_EQ(delegate->activated, std::vector<std::string>{"2"});

    // Other notifications of the application are neither presented nor
    // taken as requests.
    platform::UserNotification foreign;
    EXPECT_FALSE(controller->shouldPresentNotification(foreign));
    EXPECT_TRUE(controller->shouldPresentNotification(center->delivered[0]));
    center->click(foreign);
    EXPECT_EQ(delegate->activated.size(), 1u);
}

}  // namespace
