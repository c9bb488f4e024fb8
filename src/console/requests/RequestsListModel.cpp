#include "console/requests/RequestsListModel.h"

#include <algorithm>
#include <cstdlib>

#include "console/common/NoxaLanguage.h"
#include "console/signin/SignInBrowser.h"
#include "noxautils/log/Log.h"
#include "platform/UserDefaults.h"

namespace console {

namespace {

// A text with a character other than white space.
bool hasContentText(const RequestText& text) {
    return text && text->find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

std::string contentOrEmpty(const RequestText& text) { return hasContentText(text) ? *text : std::string(); }

std::string twoDigits(long long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query component with its "%XX" escapes decoded ("+" stays, as URL
// components read it).
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

std::string RequestsListModel::durationText(std::chrono::seconds span) {
    const long long total = std::llabs(static_cast<long long>(span.count()));
    const long long hours = total / 3600;
    const long long minutes = (total / 60) % 60;
    const long long seconds = total % 60;
    if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
    return std::to_string(minutes) + ":" + twoDigits(seconds);
}

std::string RequestsListModel::waitingText(const VornRequestData& request, Clock::time_point now) {
    if (!request.creationDate) return {};
    return durationText(std::chrono::duration_cast<std::chrono::seconds>(now - *request.creationDate));
}

void RequestsListModel::didClickColumn(std::string_view column) {
    if (sortColumn_ && *sortColumn_ == column) {
        sortOption_ = sortOption_ == -1 ? 1 : sortOption_ == 1 ? 0 : -1;
    } else {
        sortColumn_ = std::string(column);
        sortOption_ = -1;
    }
}

void RequestsListModel::sort(RequestList& requests) const {
    if (sortOption_ == 0 || !sortColumn_) return;
    const bool first = sortOption_ == -1;
    const std::string& column = *sortColumn_;
    if (column == kUrgentColumn) {
        std::stable_sort(requests.begin(), requests.end(), [first](const auto& a, const auto& b) {
            return first ? (a->important && !b->important) : (!a->important && b->important);
        });
    } else if (column == kTimeColumn) {
        std::stable_sort(requests.begin(), requests.end(), [first](const auto& a, const auto& b) {
            const auto left = a->creationDate.value_or(Clock::time_point{});
            const auto right = b->creationDate.value_or(Clock::time_point{});
            return first ? left < right : right < left;
        });
    } else if (column == kDeviceColumn) {
        std::stable_sort(requests.begin(), requests.end(), [first](const auto& a, const auto& b) {
            const auto key = [](const VornRequestData& r) {
                return std::pair(r.customerName.value_or(""), r.computerName.value_or(""));
            };
            return first ? key(*a) < key(*b) : key(*b) < key(*a);
        });
    }
}

std::optional<std::string> RequestsListModel::sortIndicator(std::string_view column) const {
    if (!sortColumn_ || *sortColumn_ != column) return std::nullopt;
    if (sortOption_ == -1) return "sort_descending_20";
    if (sortOption_ == 1) return "sort_ascending_20";
    return std::nullopt;
}

namespace {

bool inOwnPrivateQueue(const VornRequestData& request) {
    const auto myTechId = platform::UserDefaults::standard().string("my_tech_id");
    return myTechId && request.directTechnicianId == myTechId;
}

// The technician or department that a queue line names (empty when the
// record carries no such name); none for a queue that names nobody.
std::optional<std::string> nameInQueueLine(const VornRequestData& request) {
    const uint64_t queue = request.details ? request.details->requestQueue : VornRequestDataDetails::None;
    if (queue == VornRequestDataDetails::Department) return contentOrEmpty(request.details->toDepartment);
    if (queue != VornRequestDataDetails::Technician || inOwnPrivateQueue(request)) return std::nullopt;
    std::string name = contentOrEmpty(request.details->toName);
    return name.empty() ? contentOrEmpty(request.technician) : name;
}

}  // namespace

std::string RequestsListModel::queueTextForRequest(const VornRequestData& request) {
    const uint64_t queue = request.details ? request.details->requestQueue : VornRequestDataDetails::None;
    switch (queue) {
    case VornRequestDataDetails::Technician:
        if (inOwnPrivateQueue(request)) return NoxaLocalizedString("private_queue");
        return substitute(NoxaLocalizedString("tech_queue"), "#TECH#", nameInQueueLine(request).value_or(""));
    case VornRequestDataDetails::Department:
        return substitute(NoxaLocalizedString("department_queue"), "#DEPARTMENT#", nameInQueueLine(request).value_or(""));
    case VornRequestDataDetails::Global:
        return NoxaLocalizedString("global_queue");
    case VornRequestDataDetails::None:
        noxa::log::error("Unreachable");
        return {};
    default:
        return {};
    }
}

std::string RequestsListModel::transferedByTextForRequest(const VornRequestData& request,
                                                          const std::optional<std::string>& myTechId) {
    if (!request.details) return {};
    const auto& details = *request.details;
    const std::string from = contentOrEmpty(details.fromName);
    switch (details.requestQueue) {
    case VornRequestDataDetails::Global:
        return substitute(NoxaLocalizedString("transfered_request_to_global"), "#TECH#", from);
    case VornRequestDataDetails::Department:
        return substitute(substitute(NoxaLocalizedString("transfered_request_to_department"), "#TECH#", from),
                          "#DEPARTMENT#", contentOrEmpty(details.toDepartment));
    case VornRequestDataDetails::Technician: {
        const std::string to = contentOrEmpty(details.toName);
        if (!from.empty() && from == to) {
            if (myTechId && details.toId == myTechId) return NoxaLocalizedString("private_queue");
            return substitute(NoxaLocalizedString("tech_queue"), "#TECH#", from);
        }
        return substitute(substitute(NoxaLocalizedString("transfered_request_to_tech"), "#TECH#", from),
                          "#TECHDEST#", to);
    }
    case VornRequestDataDetails::None:
        noxa::log::error("Unreachable");
        return {};
    default:
        return {};
    }
}

RequestPanel RequestsListModel::panelForRequest(const VornRequestData& request,
                                                const std::optional<std::string>& myTechId) {
    RequestPanel panel;
    panel.customer = request.customerNumber.value_or("");
    panel.name = request.customerName.value_or("");
    panel.email = request.customerEmail.value_or("");
    panel.computerDomain = request.computerDomain.value_or("");
    panel.computerName = request.computerName.value_or("");
    panel.urgent = request.important;
    if (hasContentText(request.requestDescription)) panel.description = *request.requestDescription;
    if (request.computerGroup && !request.computerGroup->empty()) {
        panel.group = NoxaLocalizedString("root") + *request.computerGroup;
    }
    const uint64_t queue = request.details ? request.details->requestQueue : VornRequestDataDetails::None;
    if (queue != VornRequestDataDetails::None && request.detailsHidden) {
        panel.queue = NoxaLocalizedString("unknown");
    } else if (queue != VornRequestDataDetails::None) {
        // "Queue of" with nobody after it says nothing: such a line is left out.
        const std::string text = queueTextForRequest(request);
        const auto named = nameInQueueLine(request);
        if (!text.empty() && !(named && named->empty())) panel.queue = text;
    }
    if (request.details && request.details->fromName && !request.details->fromName->empty() &&
        !request.sessionPaused) {
        if (request.detailsHidden) {
            panel.transferComment = NoxaLocalizedString("unknown");
            panel.transferredBy = NoxaLocalizedString("unknown");
        } else {
            panel.transferComment = request.transferComment.value_or("");
            panel.transferredBy = transferedByTextForRequest(request, myTechId);
        }
    }
    panel.acceptTitle = NoxaLocalizedString(request.sessionPaused ? "accept_request_paused" : "accept_request");
    panel.rejectTitle = NoxaLocalizedString(request.sessionPaused ? "reject_request_paused" : "reject_request");
    return panel;
}

std::vector<RequestMenuItem> RequestsListModel::menuForRequest(const VornRequestData& request) {
    const bool paused = request.sessionPaused;
    return {{NoxaLocalizedString(paused ? "resume" : "accept"), RequestMenuItem::Accept},
            {NoxaLocalizedString(paused ? "close" : "reject"), RequestMenuItem::Reject},
            {NoxaLocalizedString("transfer"), RequestMenuItem::Transfer}};
}

std::optional<std::optional<std::string>> RequestsListModel::requestIdFromPath(std::string_view path) {
    const size_t scheme = path.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    std::string_view rest = path.substr(scheme + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    if (rest.substr(0, hostEnd) != "RequestList") return std::nullopt;
    std::optional<std::string> wanted;
    const size_t query = rest.find('?');
    if (query == std::string_view::npos) return wanted;
    std::string_view items = rest.substr(query + 1);
    items = items.substr(0, items.find('#'));
    while (!items.empty()) {
        const size_t end = items.find('&');
        const std::string_view item = items.substr(0, end);
        const size_t equals = item.find('=');
        if (percentDecoded(item.substr(0, equals)) == "request_id" && equals != std::string_view::npos) {
            wanted = percentDecoded(item.substr(equals + 1));
        }
        if (end == std::string_view::npos) break;
        items.remove_prefix(end + 1);
    }
    return wanted;
}

std::optional<size_t> RequestsListModel::rowOfRequest(const RequestList& requests,
                                                      const std::optional<std::string>& identifier) {
    if (!identifier) return std::nullopt;
    for (size_t row = 0; row < requests.size(); ++row) {
        if (requests[row] && requests[row]->identifier == identifier) return row;
    }
    return std::nullopt;
}

}  // namespace console
