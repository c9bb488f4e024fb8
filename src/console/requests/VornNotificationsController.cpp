/*
 * Announces new requests through the platform notification centre and handles that centre's
 * callbacks. From a request list, only the newest request is announced, and only when its number
 * is above the last announced one. Its text and pictures are derived from the request's fields and
 * queue. Delivered request notifications are removed after a delay, and activating one removes it
 * and passes the request id to the delegate. A notification counts as a request notification by
 * the id key in its userInfo.
 */
#include "console/requests/VornNotificationsController.h"

#include <algorithm>
#include <cctype>

#include "console/common/NoxaLanguage.h"
#include "noxautils/log/Log.h"
#include "platform/MainQueue.h"

namespace console {

namespace {

// The name suffix of a queue's pictures; empty for a request in no queue.
std::string imageNameSuffixForQueue(uint64_t queue) {
    switch (queue) {
    case VornRequestDataDetails::Global: return "global_new";
    case VornRequestDataDetails::Department: return "department_new";
    case VornRequestDataDetails::Technician: return "tech_new";
    default: return {};
    }
}

bool isRequestNotification(const platform::UserNotification& notification) {
    return notification.userInfo.contains(VornNotificationsController::kIdentifierKey);
}

// ASCII and the Latin-1 letters (what a Windows-1252 back end can send) in
// upper case; other characters as they are.
std::string upperCased(std::string text) {
    // Continuation bytes of multi-byte UTF-8 are never below 0x80, so only the bytes handled here
    // change. For example, "é" (C3 A9) becomes "É" (C3 89).
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            text[at] = static_cast<char>(std::toupper(byte));
        } else if (byte == 0xC3 && at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            // U+00E0..U+00FE but U+00F7 (the division sign).
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) text[at + 1] = static_cast<char>(next - 0x20);
            // Skips the second byte so that it is not read again as a lead byte.
            ++at;
        }
    }
    return text;
}

}  // namespace

std::shared_ptr<VornNotificationsController> VornNotificationsController::create(
    std::weak_ptr<VornNotificationsControllerDelegate> delegate, std::shared_ptr<platform::UserNotificationCenter> center) {
    // Construction goes through make_shared because weak_from_this, used when delivering, is empty
    // for an object not owned by a shared_ptr.
    return std::make_shared<VornNotificationsController>(std::move(delegate), std::move(center));
}

VornNotificationsController::VornNotificationsController(std::weak_ptr<VornNotificationsControllerDelegate> delegate,
                                                         std::shared_ptr<platform::UserNotificationCenter> center)
    : delegate_(std::move(delegate)), center_(center ? std::move(center) : platform::UserNotificationCenter::shared()) {}

void VornNotificationsController::scheduleNotificationForMostRecentRequest(const RequestList& requests) {
    RequestList sorted;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(sorted), [](const auto& r) { return r != nullptr; });
    if (sorted.empty()) return;
    // Requests without a creation date sort as the oldest. Because the sort is stable, among equal
    // dates the one later in the input ends up last and is the one chosen.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a->creationDate.value_or(VornRequestData::Clock::time_point::min()) <
               b->creationDate.value_or(VornRequestData::Clock::time_point::min());
    });
    const auto& newest = sorted.back();
    const int64_t number = requestIntegerValue(newest->identifier.value_or(""));
    // Only a number above the last announced one is notified, so each request is announced at most
    // once, and an older request arriving after a newer one is never announced.
    if (number <= lastNotifiedRequestId_) return;
    lastNotifiedRequestId_ = number;

    platform::UserNotification notification;
    // The delivery counter makes each notification identifier unique, even if the same request id
    // is announced again.
    notification.identifier = "request-" + *newest->identifier + "-" + std::to_string(++deliveries_);
    notification.title = kTitle;
    notification.subtitle = NoxaLocalizedString("new_request");
    notification.informativeText = notificationTextForRequest(*newest);
    const auto image = notificationImageForRequest(*newest);
    notification.contentImage = image.name;
    notification.badgeImage = image.badge;
    notification.defaultSound = true;
    notification.userInfo[kIdentifierKey] = *newest->identifier;
    if (!center_) {
        // The number was already recorded above, so a request skipped here is not announced later.
        noxa::log::info("No notification centre: request {} not announced", *newest->identifier);
        return;
    }
    // The delegate is set before delivery so that the centre's callbacks for this notification
    // reach this controller.
    center_->setDelegate(weak_from_this());
    center_->deliverNotification(notification);
    center_->requestUserAttention();
}

void VornNotificationsController::removeDeliveredNotifications() {
    if (center_) center_->removeAllDeliveredNotifications();
    noxa::log::info("Removed All Notifications successfully");
}

std::string VornNotificationsController::notificationTextForRequest(const VornRequestData& request) {
    for (const RequestText* text : {&request.customerName, &request.customerEmail, &request.computerName,
                                    &request.computerDomain, &request.customerNumber}) {
        // The first non-empty text wins, in the order name, email, computer name, domain and
        // number.
        if (!*text || (*text)->empty()) continue;
        return upperCased(**text);
    }
    return NoxaLocalizedString("unknown");
}

RequestNotificationImage VornNotificationsController::notificationImageForRequest(const VornRequestData& request) {
    const std::string suffix =
        imageNameSuffixForQueue(request.details ? request.details->requestQueue : VornRequestDataDetails::None);
    // A request without details, or in no known queue, gets the offline icon with no badge.
    if (suffix.empty()) return {"IconChatUserOffline.bmp", {}};
    const std::string colour = request.important ? "urgent" : "cinza";
    RequestNotificationImage image{colour + "-" + suffix + ".png", {}};
    // Pause outranks transfer. For example, an important, paused request in a department queue
    // gets "urgent-department_new.png" with the badge "urgent-pause.png".
    if (request.sessionPaused) {
        image.badge = colour + "-pause.png";
    } else if (request.requestState == VornRequestData::kTransferredState) {
        image.badge = colour + "-transf.png";
    }
    return image;
}

bool VornNotificationsController::shouldPresentNotification(const platform::UserNotification& notification) {
    // Notifications without the request id key are not presented.
    return isRequestNotification(notification);
}

void VornNotificationsController::didDeliverNotification(const platform::UserNotification& notification) {
    if (!isRequestNotification(notification)) return;
    // The centre is held weakly, so the delayed removal does nothing once the centre is gone and
    // does not keep it alive.
    std::weak_ptr<platform::UserNotificationCenter> center = center_;
    // Only this one delivery is removed, by its own identifier, after kRemovalDelay.
    platform::MainQueue::shared().after(kRemovalDelay, [center, identifier = notification.identifier] {
        if (const auto strong = center.lock()) strong->removeDeliveredNotification(identifier);
    });
}

void VornNotificationsController::didActivateNotification(const platform::UserNotification& notification) {
    const auto found = notification.userInfo.find(kIdentifierKey);
    if (found == notification.userInfo.end()) return;
    // Copies first: removing may end the centre's own notification record.
    const std::string requestId = found->second;
    const std::string identifier = notification.identifier;
    if (center_) center_->removeDeliveredNotification(identifier);
    // The delegate is called only while it still exists, and it receives the request id from
    // userInfo, not the notification's identifier.
    if (const auto delegate = delegate_.lock()) {
        delegate->notificationsControllerDidActivateNotificationForRequestWithId(*this, requestId);
    }
}

}  // namespace console
