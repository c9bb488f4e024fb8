#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/requests/VornActiveRequestsController.h"
#include "console/requests/VornRequestData.h"

namespace console {

// What the classic request list changes in its table for one update: the
// rows to remove and reload (positions before the change) and the rows to
// insert (positions after it).
struct VornRequestListChange {
    RequestList requests;
    std::vector<size_t> removedRows;
    std::vector<size_t> updatedRows;
    std::vector<size_t> addedRows;
};

// The decisions of the classic request list without a window: the row
// texts and pictures, the waiting time, and how an update changes the
// rows.
//
// Threads: main thread only.
class VornRequestListRules {
public:
    using Clock = VornRequestData::Clock;

    // The request's texts worth showing, in this order, each only when not
    // empty: "domain\name" (when both are set), customer name, e-mail,
    // computer name, computer domain, customer number.
    static std::vector<std::string> displayableFields(const VornRequestData& request);
    // "mm:ss" of whole minutes (never wrapped at an hour) and seconds; a
    // negative span shows as zero.
    static std::string waitingClock(std::chrono::seconds span);
    // "<first field> - [ mm:ss ]" at `now`; the span is zero without a
    // creation instant.
    static std::string titleForRequest(const VornRequestData& request, Clock::time_point now);
    // The second displayable field, or the "unknown" text.
    static std::string descriptionForRequest(const VornRequestData& request);
    // The queue's picture ("global_new", "department_new", "tech_new"),
    // "lock_new" over a queue picture when the session is paused, else
    // "person_new".
    static std::string imageNameForRequest(const VornRequestData& request);
    static std::string urgentImageName(bool important);
    static std::string transferImageName(const VornRequestData& request);

    // Applies an update to the rows in display order: removed requests go,
    // each added request goes to the top in turn (so the last added of one
    // update comes first), updated ones stay in place.
    static VornRequestListChange applyUpdate(const RequestList& requests, const VornRequestsUpdate& update);
    // The row a clicked notification selects: the request's row, none when
    // it is no longer listed.
    static std::optional<size_t> rowForNotification(const RequestList& requests, const std::string& requestId);
};

}  // namespace console
