#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// One desktop notification. The centre knows a delivered notification by
// `identifier`, which the sender makes unique among its notifications.
struct UserNotification {
    std::string identifier;
    std::string title;
    std::string subtitle;
    std::string informativeText;
    // Names of pictures of the application's image folder: the content
    // image, and a badge drawn over its bottom-right corner. Empty for none.
    std::string contentImage;
    std::string badgeImage;
    bool defaultSound = true;
    // The sender's own values, handed back with the notification.
    std::map<std::string, std::string> userInfo;
};

// What the centre asks and tells about the notifications it shows, on the
// main thread. All optional.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // Whether to show the notification while this application is in front.
    virtual bool shouldPresentNotification(const UserNotification& /*notification*/) { return false; }
    virtual void didDeliverNotification(const UserNotification& /*notification*/) {}
    // The user clicked the notification.
    virtual void didActivateNotification(const UserNotification& /*notification*/) {}
};

// The desktop's notification centre, as the application uses it: deliver,
// remove one or every delivered notification, and ask for the user's
// attention. One process-wide instance, installed by the program (tests
// install a recording one); none installed drops every call.
//
// Threads: main thread only.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    virtual void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) = 0;
    virtual void deliverNotification(const UserNotification& notification) = 0;
    virtual void removeDeliveredNotification(const std::string& identifier) = 0;
    virtual void removeAllDeliveredNotifications() = 0;
    // Asks the desktop to draw the user's attention to the application
    // until it is activated.
    virtual void requestUserAttention() = 0;

    static std::shared_ptr<UserNotificationCenter> shared();
    static void install(std::shared_ptr<UserNotificationCenter> center);
};

}  // namespace platform
