#pragma once

#include <memory>
#include <string>

#include "console/requests/VornRequestData.h"

namespace console {

// What one new request list changed against the kept one.
struct VornRequestsUpdate {
    static VornRequestsUpdate initWithAdded(RequestList added, RequestList removed, RequestList updated) {
        return {std::move(added), std::move(removed), std::move(updated)};
    }
    // New records whose identifiers were not in the queue.
    RequestList added;
    // Kept records that the new list no longer holds.
    RequestList removed;
    // Kept records whose content changed, now holding the new values.
    RequestList updated;

    bool empty() const { return added.empty() && removed.empty() && updated.empty(); }
};

class VornActiveRequestsController;

class VornActiveRequestsControllerDelegate {
public:
    virtual ~VornActiveRequestsControllerDelegate() = default;
    virtual void activeRequestsControllerDidReceiveUpdate(VornActiveRequestsController& controller,
                                                          const VornRequestsUpdate& update) = 0;
};

// Keeps the active request list between feed answers: each new list is
// compared with it by identifier, known records are updated in place (so a
// request keeps one record while it stays in the queue), and the delegate
// hears what was added, removed and updated, once per list that changed
// anything.
//
// An identifier that a list repeats counts once: the later copies are
// dropped (with a log line), so the active list never holds a request
// twice.
//
// Threads: main thread only; the delegate is called before the call
// returns.
class VornActiveRequestsController {
public:
    explicit VornActiveRequestsController(std::weak_ptr<VornActiveRequestsControllerDelegate> delegate = {})
        : delegate_(std::move(delegate)) {}

    void setDelegate(std::weak_ptr<VornActiveRequestsControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    void processRequests(const RequestList& requests);
    // Fetched details for one request: applied when they have content, and
    // the record is then reported as updated.
    void processDetails(const std::shared_ptr<VornRequestDataDetails>& details, const std::string& requestId);

    const RequestList& activeRequests() const { return activeRequests_; }
    void setActiveRequests(RequestList requests) { activeRequests_ = std::move(requests); }

    // The list without repeated identifiers: the first record of each
    // identifier kept, records without one all kept.
    static RequestList uniqueRequests(const RequestList& requests);

private:
    void tell(const VornRequestsUpdate& update);

    std::weak_ptr<VornActiveRequestsControllerDelegate> delegate_;
    RequestList activeRequests_;
};

}  // namespace console
