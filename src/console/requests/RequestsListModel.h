#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/requests/VornRequestData.h"

namespace console {

// The request list's columns, by the identifiers the sort keeps.
inline constexpr const char* kDeviceColumn = "DeviceColumn";
inline constexpr const char* kTimeColumn = "TimeColumn";
inline constexpr const char* kUrgentColumn = "UrgentColumn";
inline constexpr const char* kActionColumn = "ActionColumn";
inline constexpr const char* kRequestColumnIds[] = {kDeviceColumn, kTimeColumn, kUrgentColumn, kActionColumn};

// What the details panel shows of one request: every text already in the
// current language, absent texts empty.
struct RequestPanel {
    std::string customer;
    std::string name;
    std::string email;
    std::string computerDomain;
    std::string computerName;
    bool urgent = false;
    // Shown only when it has a character other than white space.
    std::optional<std::string> description;
    // "root" followed by the group, when there is a group.
    std::optional<std::string> group;
    // None when the request waits in no queue, or in one whose technician
    // or department has no name.
    std::optional<std::string> queue;
    // The transfer comment and who moved the request, when it was moved
    // and is not paused.
    std::optional<std::string> transferComment;
    std::optional<std::string> transferredBy;
    std::string acceptTitle;
    std::string rejectTitle;
};

// One entry of a request's action menu.
struct RequestMenuItem {
    enum Tag : int { Accept = 0, Transfer = 1, Reject = 2 };
    std::string title;
    int tag = Accept;
};

// The decisions of the request list without a window: the waiting-time
// text, the sort and its header indicators, the details panel's texts, the
// action menu and the internal path that selects a request.
//
// Threads: main thread only.
class RequestsListModel {
public:
    using Clock = VornRequestData::Clock;

    // Hours, minutes and seconds separated by colons, leading zero units
    // dropped and inner units two digits: 65 s "1:05", 3,610 s "1:00:10".
    // A negative span counts as its absolute value.
    static std::string durationText(std::chrono::seconds span);
    // The waiting time of a request at `now`; "" without a creation instant.
    static std::string waitingText(const VornRequestData& request, Clock::time_point now);

    // A click on a column's header: the same column steps -1, 1, 0, -1...;
    // another column starts at -1.
    void didClickColumn(std::string_view column);
    // Sorts in place by the current column and direction; no sort, or a
    // column that does not sort, keeps the order.
    void sort(RequestList& requests) const;
    // "sort_descending_20", "sort_ascending_20" or none.
    std::optional<std::string> sortIndicator(std::string_view column) const;
    const std::optional<std::string>& sortColumn() const { return sortColumn_; }
    int sortOption() const { return sortOption_; }

    // `myTechId` is the signed-in technician's id as the settings keep it.
    static RequestPanel panelForRequest(const VornRequestData& request, const std::optional<std::string>& myTechId);
    // The queue's label, a blank name counting as empty; "" for no queue.
    static std::string queueTextForRequest(const VornRequestData& request);
    static std::string transferedByTextForRequest(const VornRequestData& request,
                                                  const std::optional<std::string>& myTechId);
    // The action menu in the order shown; the window upper-cases the
    // titles for the current locale.
    static std::vector<RequestMenuItem> menuForRequest(const VornRequestData& request);

    // The internal path "noxa://RequestList?request_id=<id>": none when the
    // list does not own the path; otherwise the wanted id (the last
    // "request_id" wins), none when the path names none.
    static std::optional<std::optional<std::string>> requestIdFromPath(std::string_view path);

    // The row of the first request with `identifier`.
    static std::optional<size_t> rowOfRequest(const RequestList& requests, const std::optional<std::string>& identifier);

private:
    std::optional<std::string> sortColumn_;
    int sortOption_ = 0;
};

}  // namespace console
