/*
 * Keeps the online and offline technician lists and asks its delegate for a fresh list on a
 * repeating main-queue timer. The delegate fetches the list and hands it back through
 * `processCommunicationSessions`. That method splits the answer by `online` and diffs each half
 * against the held list with `getUpdatedTechSessions`. It then reports the two updates together
 * when either is non-empty.
 */
#include "console/backend/VornTechSessionsController.h"

#include <algorithm>

#include "platform/MainQueue.h"

namespace console {

std::shared_ptr<VornTechSessionsController> VornTechSessionsController::create(
    std::weak_ptr<VornTechSessionsControllerDelegate> delegate) {
    // `scheduleTimer` uses `weak_from_this()`, so it needs the `shared_ptr` owner that exists only
    // after `make_shared`. It must therefore run here rather than in the constructor.
    auto controller = std::make_shared<VornTechSessionsController>(std::move(delegate));
    controller->scheduleTimer();
    controller->requestUpdate();
    return controller;
}

VornTechSessionsController::~VornTechSessionsController() { unscheduleTimer(); }

void VornTechSessionsController::requestUpdate() {
    if (auto delegate = delegate_.lock()) delegate->sessionsControllerDidRequestUpdate(*this);
}

void VornTechSessionsController::scheduleTimer() {
    // Scheduling twice keeps the first timer.
    if (timer_.isValid()) return;
    timer_ = platform::MainQueue::shared().every(kPollInterval, [weakSelf = weak_from_this()] {
        // The timer holds the controller weakly, so a destroyed controller's tick does nothing.
        if (auto self = weakSelf.lock()) self->requestUpdate();
    });
}

void VornTechSessionsController::unscheduleTimer() {
    timer_.cancel();
    // The timer is reset to its empty state so `timerScheduled` reads false and `scheduleTimer`
    // may run again.
    timer_ = {};
}

void VornTechSessionsController::processCommunicationSessions(
    const std::vector<VornTechCommunicationSession>& sessions) {
    std::vector<VornTechCommunicationSession> online;
    std::vector<VornTechCommunicationSession> offline;
    // Each session goes to exactly one half according to its `online` flag, keeping the answer's
    // order.
    for (const auto& session : sessions) (session.online ? online : offline).push_back(session);
    const auto offlineUpdate = getUpdatedTechSessions(offlineTechSessions_, offline);
    const auto onlineUpdate = getUpdatedTechSessions(onlineTechSessions_, online);
    // An answer identical to both held lists produces no report.
    if (onlineUpdate.isEmpty() && offlineUpdate.isEmpty()) return;
    if (auto delegate = delegate_.lock()) delegate->sessionsControllerDidReceive(*this, onlineUpdate, offlineUpdate);
}

// Worked example: held [A(2), B(1)] and entries [A 3, C 1]. A is found with a different count, so
// it is updated in place to 3. C is not found, so it is added with count 1. B is never matched, so
// it is removed. The held list becomes [A, C].
VornTechSessionsUpdate VornTechSessionsController::getUpdatedTechSessions(
    std::vector<VornTechSessionRef>& techSessions, const std::vector<VornTechCommunicationSession>& entries) {
    std::vector<VornTechSessionRef> remaining = techSessions;
    std::vector<VornTechSessionRef> unchanged;
    VornTechSessionsUpdate update;
    for (const auto& entry : entries) {
        // The whole held list is searched, sessions already matched
        // included, so a repeated entry matches the same session again.
        const auto found = std::find_if(techSessions.begin(), techSessions.end(), [&](const auto& session) {
            // A session matches only when both the ID and the name are equal, so a renamed
            // technician counts as one removal plus one addition.
            return session->tech.ID == entry.identifier && session->tech.name == entry.name;
        });
        if (found == techSessions.end()) {
            update.addedSessions.push_back(
                std::make_shared<VornTechSession>(VornTechSessionTech{entry.name, entry.identifier}, entry.totalSessions));
            continue;
        }
        // The `shared_ptr` values are compared, so this removes that very object from the
        // candidates for removal.
        std::erase(remaining, *found);
        if ((*found)->sessionsCount == entry.totalSessions) {
            unchanged.push_back(*found);
        } else {
            (*found)->sessionsCount = entry.totalSessions;
            update.updatedSessions.push_back(*found);
        }
    }
    update.removedSessions = std::move(remaining);
    // When nothing changed, the held list keeps its current order.
    if (update.isEmpty()) return update;
    std::vector<VornTechSessionRef> next = std::move(unchanged);
    next.insert(next.end(), update.updatedSessions.begin(), update.updatedSessions.end());
    next.insert(next.end(), update.addedSessions.begin(), update.addedSessions.end());
    techSessions = std::move(next);
    return update;
}

}  // namespace console
