#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "console/requests/VornRequestData.h"
#include "platform/UserNotificationCenter.h"

namespace console {

class VornNotificationsController;

class VornNotificationsControllerDelegate {
public:
    virtual ~VornNotificationsControllerDelegate() = default;
    // The technician clicked the notification of this request.
    virtual void notificationsControllerDidActivateNotificationForRequestWithId(VornNotificationsController& controller,
                                                                               const std::string& requestId) = 0;
};

// The picture of a request's notification: a named image of the
// application, and the badge drawn over its bottom-right corner.
struct RequestNotificationImage {
    std::string name;
    std::string badge;  // empty for none
};

// One desktop notification for the newest of the new requests, with the
// user's attention asked for; a click opens the request. Only identifiers
// above the last one notified are announced, so a request is never
// announced twice. Each notification goes away by itself 60 s after it was
// delivered.
//
// Threads: main thread only; the removal runs on the main queue.
class VornNotificationsController : public platform::UserNotificationCenterDelegate,
                                    public std::enable_shared_from_this<VornNotificationsController> {
public:
    static constexpr const char* kIdentifierKey = "identifier";
    static constexpr const char* kTitle = "Steerwell";
    static constexpr auto kRemovalDelay = std::chrono::seconds(60);

    // `center`: by default the installed one.
    static std::shared_ptr<VornNotificationsController> create(
        std::weak_ptr<VornNotificationsControllerDelegate> delegate,
        std::shared_ptr<platform::UserNotificationCenter> center = nullptr);
    VornNotificationsController(std::weak_ptr<VornNotificationsControllerDelegate> delegate,
                                std::shared_ptr<platform::UserNotificationCenter> center);

    // Announces the newest request of the list (by creation instant) when
    // its identifier is a number above the last one announced.
    void scheduleNotificationForMostRecentRequest(const RequestList& requests);
    void removeDeliveredNotifications();

    // The first of the customer's name, e-mail, computer name and domain and
    // customer number that has text, in upper case; else "unknown".
    static std::string notificationTextForRequest(const VornRequestData& request);
    static RequestNotificationImage notificationImageForRequest(const VornRequestData& request);

    int64_t lastNotifiedRequestId() const { return lastNotifiedRequestId_; }

    bool shouldPresentNotification(const platform::UserNotification& notification) override;
    void didDeliverNotification(const platform::UserNotification& notification) override;
    void didActivateNotification(const platform::UserNotification& notification) override;

private:
    std::weak_ptr<VornNotificationsControllerDelegate> delegate_;
    std::shared_ptr<platform::UserNotificationCenter> center_;
    int64_t lastNotifiedRequestId_ = 0;
    uint64_t deliveries_ = 0;
};

}  // namespace console
