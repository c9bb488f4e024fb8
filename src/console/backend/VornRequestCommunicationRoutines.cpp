/*
 * Reads the back end's answers for the technicians list, request details, accepting, transfer
 * destinations and transfers, and builds the parameters each of those routines adds. XML answers
 * go through helpers that cap list sizes and name lengths and read numbers leniently; other fields
 * are looked up as variables in the raw text. Every response parses in its constructor, so the
 * object a routine's makeResponse returns is already complete. The list parsers stop at a failing
 * return code, leaving their lists empty or unset.
 */
#include "noxautils/strings/TextUtils.h"
#include "console/backend/VornRequestCommunicationRoutines.h"

#include <cctype>
#include <charconv>

#include "console/backend/ComServerAnswer.h"
#include "console/backend/VuComServerComm.h"
#include "console/common/NoxaLanguage.h"
#include "noxautils/log/Log.h"

namespace console {

namespace {

// At most `kMaxAnswerNameLength` bytes, without splitting a character.
std::string cappedName(std::string text) {
    if (text.size() <= kMaxAnswerNameLength) return text;
    // The byte at the limit is the first one dropped; stepping back over UTF-8 continuation bytes
    // moves the cut to the start of that character, so a two-byte "é" at bytes 1023 and 1024 is
    // cut at 1023.
    size_t end = kMaxAnswerNameLength;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The text of the first child named `name`; "" when there is none.
std::string childText(const platform::XmlElement& element, std::string_view name) {
    const auto children = element.elementsForName(name);
    // Only the first child of that name counts.
    return children.empty() ? std::string() : cappedName(children.front().stringValue());
}

// The leading unsigned integer of a text; 0 when it has none.
uint64_t unsignedValue(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) text.remove_prefix(1);
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped first: "
    // +42x" gives 42, while "-3", "abc" and values past uint64_t's range give 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}


// The elements at a path, at most `kMaxAnswerItems` of them.
std::vector<platform::XmlElement> cappedElementsAtPath(const platform::XmlElement& root, std::string_view path) {
    auto elements = elementsAtPath(root, path);
    if (elements.size() > kMaxAnswerItems) {
        noxa::log::warning("Answer list \"{}\" holds {} items; the {} beyond {} are dropped", path, elements.size(),
                           elements.size() - kMaxAnswerItems, kMaxAnswerItems);
        // The first kMaxAnswerItems in document order are kept.
        elements.erase(elements.begin() + kMaxAnswerItems, elements.end());
    }
    return elements;
}

}  // namespace

std::string VornTechCommunicationSession::description() const {
    return "name: " + name + ", identifier: " + identifier + ", online: " + (online ? "YES" : "NO") +
           ", totalSessions: " + std::to_string(totalSessions);
}

VornGetTechCommunicationSessionsResponse::VornGetTechCommunicationSessionsResponse(std::string_view response)
    : VornBaseCommunicationResponse(response) {
    // A failing return code, or text that does not parse as XML, leaves a total of 0 and an empty
    // list.
    if (!isSucceed()) return;
    const auto root = platform::XmlElement::parse(response);
    if (!root) return;
    totalSessions = unsignedValue(childText(*root, "ntotalsessions"));
    const auto techs = cappedElementsAtPath(*root, "techs.tech");
    techSessions.reserve(techs.size());
    for (const auto& tech : techs) {
        // One pass over the children: this list may hold thousands.
        VornTechCommunicationSession session;
        // Only the first child of each known name is used, as childText does; later duplicates and
        // unknown names are skipped.
        bool seen[4] = {};
        for (const auto& child : tech.children()) {
            const std::string name = child.name();
            const int field = name == "name" ? 0 : name == "id" ? 1 : name == "online" ? 2 : name == "total" ? 3 : -1;
            if (field < 0 || seen[field]) continue;
            seen[field] = true;
            std::string text = cappedName(child.stringValue());
            if (field == 0) session.name = std::move(text);
            if (field == 1) session.identifier = std::move(text);
            // Any other text, "true" included, reads as offline.
            if (field == 2) session.online = text == "True";
            if (field == 3) session.totalSessions = unsignedValue(text);
        }
        techSessions.push_back(std::move(session));
    }
}

VornBaseCommunicationRoutine::Params VornGetTechCommunicationSessionsRoutine::requestSpecificParameters() const {
    // Online technicians are always requested; offline ones are switched off with "-1", not "0".
    return {{"action", kAction}, {"show_all_online", "1"}, {"show_all_offline", loadOfflineSessions ? "1" : "-1"}};
}

VornGetRequestDetailsCommunicationResponse::VornGetRequestDetailsCommunicationResponse(std::string_view response)
    : VornBaseCommunicationResponse(response) {
    // Read whatever the return code; only the first "details" element is kept.
    auto details = responseElementsAtPath(response, "details");
    if (!details.empty()) requestData = std::move(details.front());
}

VornAcceptRequestCommunicationResponse::VornAcceptRequestCommunicationResponse(std::string_view response)
    : VornBaseCommunicationResponse(response),
      requestKey(responseWithVariableValue(response, "requestKey")),
      serverId(responseWithVariableValue(response, "serverid")),
      serverUID(responseWithVariableValue(response, "suid")),
      customerName(responseWithVariableValue(response, "customername")),
      customerEmail(responseWithVariableValue(response, "customeremail")),
      computerName(responseWithVariableValue(response, "computername")),
      computerDomain(responseWithVariableValue(response, "computerdomain")) {}

ConnectToPcRequest VornAcceptRequestCommunicationResponse::connectRequest(const std::string& requestId) const {
    ConnectToPcRequest request;
    request._id = requestId;
    request.serverid = serverId;
    request.serverUID = serverUID;
    request.requestkey = requestKey;
    request.customername = customerName;
    request.customeremail = customerEmail;
    request.computername = computerName;
    request.computerdomain = computerDomain;
    request.IsApplet = true;
    return request;
}

VornGetDepartmentTechsCommunicationResponse::VornGetDepartmentTechsCommunicationResponse(std::string_view response,
                                                                                         const std::string& techName)
    : VornBaseCommunicationResponse(response) {
    // On failure transferSessionData stays unset, which the caller can tell apart from an empty
    // list.
    if (!isSucceed()) return;
    using Item = TransferDestinationItem;
    std::vector<Item> list;
    const auto root = platform::XmlElement::parse(response);
    // The global queue is offered, as the first entry, only when the answer's "global" text reads
    // as true.
    if (root && noxa::boolValue(childText(*root, "global"))) {
        list.push_back({Item::Kind::Destination, NoxaLocalizedString("all_departments_and_technicians"),
                        std::nullopt, Item::kGlobalQueue, {}});
    }
    std::string justMe = NoxaLocalizedString("just_me");
    // A tech name "T" makes the entry the localized "just me" text followed by " (T)".
    if (!techName.empty()) justMe += " (" + techName + ")";
    list.push_back({Item::Kind::Destination, std::move(justMe), std::nullopt, Item::kJustMe, {}});

    Item departments{Item::Kind::Departments, NoxaLocalizedString("departments"), std::nullopt, 0, {}};
    Item techs{Item::Kind::Techs, NoxaLocalizedString("technicians"), std::nullopt, 0, {}};
    // Without parseable XML both groups are still added, empty, so the list always ends with
    // departments, then technicians.
    if (root) {
        for (const auto& element : cappedElementsAtPath(*root, "departments.department")) {
            // A missing name or id gives "", so ID is always set.
            departments.items.push_back({Item::Kind::Department, childText(element, "name"), childText(element, "id"), 0, {}});
        }
        for (const auto& element : cappedElementsAtPath(*root, "techs.tech")) {
            techs.items.push_back({Item::Kind::Tech, childText(element, "name"), childText(element, "id"), 0, {}});
        }
    }
    list.push_back(std::move(departments));
    list.push_back(std::move(techs));
    transferSessionData = std::move(list);
}

std::unique_ptr<VornBaseCommunicationResponse> VornGetDepartmentTechsCommunicationRoutine::makeResponse(
    std::string_view response) const {
    const auto data = userData();
    auto answer =
        std::make_unique<VornGetDepartmentTechsCommunicationResponse>(response, data ? data->TechName : std::string());
    // The request id is copied onto the answer here because the answer's constructor takes none.
    answer->requestId = requestId;
    return answer;
}

VornTransferRequestCommunicationResponse::VornTransferRequestCommunicationResponse(std::string_view response)
    : VornBaseCommunicationResponse(response), isCompleted(true) {
    // isCompleted is true on every answer; errorInfo is built only for the exact text
    // kChoiceRetcode, not for a success or any other failure.
    if (isSucceed() || responseWithVariableValue(response, "retcode") != kChoiceRetcode) return;
    VornTransferRequestCommunicationResponseErrorInfo info;
    info.message = responseWithVariableValue(response, "errormsg");
    // An empty link stays unset rather than becoming an empty string.
    if (auto yes = responseWithVariableValue(response, "erroryesurl"); !yes.empty()) info.confirmURLString = yes;
    // Only error type "2" makes a confirm-or-decline choice with a decline link; otherwise just
    // the confirm link is kept.
    if (responseWithVariableValue(response, "errortype") == "2") {
        info.choiceError = true;
        if (auto no = responseWithVariableValue(response, "errornourl"); !no.empty()) info.declineURLString = no;
    }
    errorInfo = std::move(info);
}

bool isBrowsableURL(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && url.substr(colon).starts_with("://");
}

VornTransferRequestCommunicationRoutine::VornTransferRequestCommunicationRoutine(
    const VornTransferRequestCommunicationRoutineBuilder& builder)
    : VornBaseCommunicationRoutine(builder.userData),
      requestId(builder.requestId),
      recepient(builder.recepientType),
      recepientId(builder.recepientId),
      comment(builder.comment),
      isUrgent(builder.isUrgent) {}

VornBaseCommunicationRoutine::Params VornTransferRequestCommunicationRoutine::requestSpecificParameters() const {
    using Builder = VornTransferRequestCommunicationRoutineBuilder;
    // This "lang" overrides the global parameter with the same value.
    Params params{{"action", kAction}, {"lang", VuComServerComm::languageCode()}, {"idrequest", requestId}};
    switch (recepient) {
    // A technician without an id is sent as "0".
    case Builder::Technician: params["idtechto"] = recepientId.value_or("0"); break;
    case Builder::Department:
        // A department without an id sends no department key.
        if (recepientId) params["iddepartment"] = *recepientId;
        break;
    case Builder::GlobalQueue:
        // The global queue is addressed with both ids set to "0".
        params["iddepartment"] = "0";
        params["idtechto"] = "0";
        break;
    // Other recipient values add no destination key.
    default: break;
    }
    // An empty comment is left out, like a missing one.
    if (comment && !comment->empty()) params["tcomment"] = *comment;
    if (isUrgent) params["urgent"] = "1";
    return params;
}

}  // namespace console
