/*
 * Keeps one record per request between feed answers. Each new list is deduplicated, then matched
 * against the kept list by identifier. Matched records are updated in place, and the kept list is
 * rebuilt as unchanged, then updated, then added records. The delegate then receives one
 * VornRequestsUpdate, but only when something changed. Fetched details are applied to a kept
 * record and reported as an update.
 */
#include "console/requests/VornActiveRequestsController.h"

#include <algorithm>
#include <unordered_set>

#include "noxautils/log/Log.h"

namespace console {

RequestList VornActiveRequestsController::uniqueRequests(const RequestList& requests) {
    RequestList unique;
    unique.reserve(requests.size());
    std::unordered_set<std::string> seen;
    for (const auto& request : requests) {
        // Null entries are dropped, so every later step can dereference each record.
        if (!request) continue;
        if (request->identifier && !seen.insert(*request->identifier).second) {
            noxa::log::warning("Request {} is listed more than once; the later copy is dropped", *request->identifier);
            continue;
        }
        unique.push_back(request);
    }
    return unique;
}

void VornActiveRequestsController::processRequests(const RequestList& requests) {
    RequestList unchanged, updated, added;
    RequestList leftOver = activeRequests_;
    for (const auto& entry : uniqueRequests(requests)) {
        std::shared_ptr<VornRequestData> match;
        if (entry->identifier) {
            // A request without an identifier never matches, so it is reported as added on every
            // list.
            const auto found = std::find_if(activeRequests_.begin(), activeRequests_.end(), [&](const auto& record) {
                return record->identifier == entry->identifier;
            });
            if (found != activeRequests_.end()) match = *found;
        }
        if (!match) {
            added.push_back(entry);
            continue;
        }
        // Whatever is still in leftOver after the loop is the set of kept records the new list no
        // longer holds; these become the removed ones.
        std::erase(leftOver, match);
        if (match->isEqualToRequestData(*entry)) {
            unchanged.push_back(match);
        } else {
            match->updateWithRequestData(*entry);
            updated.push_back(match);
        }
    }
    VornRequestsUpdate update = VornRequestsUpdate::initWithAdded(std::move(added), std::move(leftOver), {});
    update.updated = updated;
    // When nothing changed, the kept list and its order stay exactly as they were and the delegate
    // is not called.
    if (update.empty()) return;
    RequestList active = std::move(unchanged);
    active.insert(active.end(), updated.begin(), updated.end());
    // update.added is read here because added was moved into the update.
    active.insert(active.end(), update.added.begin(), update.added.end());
    activeRequests_ = std::move(active);
    tell(update);
}

void VornActiveRequestsController::processDetails(const std::shared_ptr<VornRequestDataDetails>& details,
                                                  const std::string& requestId) {
    if (!details || !details->isPopulatedWithContent()) return;
    const auto found = std::find_if(activeRequests_.begin(), activeRequests_.end(),
                                    [&](const auto& record) { return record->identifier == requestId; });
    if (found == activeRequests_.end()) return;
    const auto record = *found;
    record->updateWithRequestDataDetails(details);
    // The record travels in the updated slot (the third argument) with nothing added or removed.
    tell(VornRequestsUpdate::initWithAdded({}, {}, {record}));
}

void VornActiveRequestsController::tell(const VornRequestsUpdate& update) {
    // When the delegate has been destroyed, the update is dropped without any notice.
    if (const auto delegate = delegate_.lock()) delegate->activeRequestsControllerDidReceiveUpdate(*this, update);
}

}  // namespace console
