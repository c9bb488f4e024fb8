/*
 * Derives each request row's title, description and image names, and turns a requests update into
 * the new row list with the indices of removed, updated and added rows. Rows match by record
 * pointer or by identifier.
 */
#include "console/requests/VornRequestListRules.h"

#include <algorithm>
#include <cstdio>

#include "console/common/NoxaLanguage.h"
#include "console/widgets/StringUtilities.h"

namespace console {

namespace {

bool filled(const RequestText& text) { return text && !text->empty(); }

// The same request: the very record, or one with its identifier.
bool sameRequest(const std::shared_ptr<VornRequestData>& a, const std::shared_ptr<VornRequestData>& b) {
    // Records without an identifier match only themselves.
    if (a == b) return true;
    return a && b && a->identifier && a->identifier == b->identifier;
}

bool listed(const RequestList& list, const std::shared_ptr<VornRequestData>& request) {
    return std::any_of(list.begin(), list.end(), [&](const auto& other) { return sameRequest(other, request); });
}

}  // namespace

std::vector<std::string> VornRequestListRules::displayableFields(const VornRequestData& request) {
    std::vector<std::string> fields;
    // The combined domain\name comes first when both have text, so name and domain may appear
    // again below; e.g. domain CORP, name PC1, customer Ann give CORP\PC1, Ann, PC1, CORP.
    if (filled(request.computerDomain) && filled(request.computerName)) {
        fields.push_back(*request.computerDomain + "\\" + *request.computerName);
    }
    for (const RequestText* text : {&request.customerName, &request.customerEmail, &request.computerName,
                                    &request.computerDomain, &request.customerNumber}) {
        if (filled(*text)) fields.push_back(**text);
    }
    return fields;
}

std::string VornRequestListRules::waitingClock(std::chrono::seconds span) {
    const long long total = std::max<long long>(0, span.count());
    char text[48];
    // Minutes are not wrapped into hours and negative spans show 00:00, e.g. 3725 s gives 62:05.
    std::snprintf(text, sizeof text, "%02lld:%02lld", total / 60, total % 60);
    return text;
}

std::string VornRequestListRules::titleForRequest(const VornRequestData& request, Clock::time_point now) {
    const auto fields = displayableFields(request);
    std::chrono::seconds span{0};
    if (request.creationDate) span = std::chrono::duration_cast<std::chrono::seconds>(now - *request.creationDate);
    return (fields.empty() ? std::string() : fields.front()) + " - [ " + waitingClock(span) + " ]";
}

std::string VornRequestListRules::descriptionForRequest(const VornRequestData& request) {
    const auto fields = displayableFields(request);
    // The second displayable field, e.g. Ann above; fewer than two fields give the localized
    // unknown.
    return fields.size() >= 2 ? fields[1] : NoxaLocalizedString("unknown");
}

std::string VornRequestListRules::imageNameForRequest(const VornRequestData& request) {
    const auto suffix =
        imageNameSuffixForQueue(request.details ? request.details->requestQueue : VornRequestDataDetails::None);
    // Without a suffix for the queue, the paused state is not shown.
    if (!suffix) return "person_new";
    return request.sessionPaused ? "lock_new" : *suffix;
}

std::string VornRequestListRules::urgentImageName(bool important) {
    return important ? "urgent_request" : "urgent_request_grey";
}

std::string VornRequestListRules::transferImageName(const VornRequestData& request) {
    return request.requestState == VornRequestData::kTransferredState ? "transfer_request_blue" : "transfer_request";
}

VornRequestListChange VornRequestListRules::applyUpdate(const RequestList& requests, const VornRequestsUpdate& update) {
    VornRequestListChange change;
    for (size_t row = 0; row < requests.size(); ++row) {
        // Removed and updated rows are indices into the old list.
        if (listed(update.removed, requests[row])) change.removedRows.push_back(row);
        if (listed(update.updated, requests[row])) change.updatedRows.push_back(row);
    }
    for (const auto& request : requests) {
        if (!listed(update.removed, request)) change.requests.push_back(request);
    }
    // Each added record is inserted at the front in turn, so added a, b come out as b, a ahead of
    // the kept rows.
    for (const auto& request : update.added) change.requests.insert(change.requests.begin(), request);
    for (size_t row = 0; row < change.requests.size(); ++row) {
        // Added rows are indices into the new list.
        if (listed(update.added, change.requests[row])) change.addedRows.push_back(row);
    }
    return change;
}

std::optional<size_t> VornRequestListRules::rowForNotification(const RequestList& requests,
                                                               const std::string& requestId) {
    for (size_t row = 0; row < requests.size(); ++row) {
        // Records without an identifier never match; the first match wins.
        if (requests[row] && requests[row]->identifier == requestId) return row;
    }
    return std::nullopt;
}

}  // namespace console
