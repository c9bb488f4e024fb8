#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/UserNotificationCenter.h"

namespace test {

// A notification centre that keeps what it is asked: the delivered
// notifications still shown, every delivery, removals and attention
// requests. Delivery tells the delegate at once, as the desktop would.
class RecordingNotificationCenter final : public platform::UserNotificationCenter {
public:
    void setDelegate(std::weak_ptr<platform::UserNotificationCenterDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void deliverNotification(const platform::UserNotification& notification) override {
        delivered.push_back(notification);
        shown.push_back(notification);
        if (const auto delegate = delegate_.lock()) delegate->didDeliverNotification(notification);
    }
    void removeDeliveredNotification(const std::string& identifier) override {
        removed.push_back(identifier);
        std::erase_if(shown, [&](const auto& known) { return known.identifier == identifier; });
    }
    void removeAllDeliveredNotifications() override {
        ++removeAllCount;
        shown.clear();
    }
    void requestUserAttention() override { ++attentionRequests; }

    // The user clicks a shown notification.
    void click(const platform::UserNotification& notification) {
        if (const auto delegate = delegate_.lock()) delegate->didActivateNotification(notification);
    }
    std::shared_ptr<platform::UserNotificationCenterDelegate> delegate() const { return delegate_.lock(); }

    std::vector<platform::UserNotification> delivered;
    std::vector<platform::UserNotification> shown;
    std::vector<std::string> removed;
    int removeAllCount = 0;
    int attentionRequests = 0;

private:
    std::weak_ptr<platform::UserNotificationCenterDelegate> delegate_;
};

}  // namespace test
