/*
 * Turns the requests feed's XML into shared request records with optional details, and converts
 * those records to and from JSON archives. Both classes read their texts through the tables
 * kRecordTexts and kTransferTexts, which pair each member with its XML child name and archive key,
 * so the element reader, the archiver and the unarchiver stay in step when a field is added to a
 * table. Records keep a missing text apart from an empty one through parsing, comparison and
 * archiving. updateWithRequestData merges a newer parse into an existing record, and
 * requestIntegerValue is the one integer reader for numeric tags.
 */
#include "console/requests/VornRequestData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "console/backend/ComServerAnswer.h"
#include "console/common/NoxaLanguage.h"
#include "noxautils/log/Log.h"
#include "noxautils/strings/TextUtils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/XmlElement.h"

namespace console {

namespace {

// The text of the first child named `name`, or none.
RequestText requestChildText(const platform::XmlElement& element, std::string_view name) {
    // Only the first child of that name counts; later children with the same name are ignored.
    auto children = element.elementsForName(name);
    if (children.empty()) return std::nullopt;
    return children.front().stringValue();
}

bool requestFlag(const platform::XmlElement& element, std::string_view name) {
    // A flag is set only when its text reads as the integer 1, e.g. "1" or " +1x"; "2", "true" or
    // a missing child give false.
    const auto text = requestChildText(element, name);
    return text && requestIntegerValue(*text) == 1;
}

std::string_view skipBlanks(std::string_view text) {
    // Only space, tab, newline and carriage return are skipped here, unlike hasNonBlank, which
    // also treats vertical tab and form feed as blank.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r')) {
        text.remove_prefix(1);
    }
    return text;
}

// The leading decimal number of a text (a fraction allowed), or none.
std::optional<double> requestDecimalValue(std::string_view text) {
    text = skipBlanks(text);
    // std::from_chars accepts a leading minus but not a plus, so a plus is dropped by hand; fixed
    // format takes digits with an optional fraction and no exponent, and text after the number is
    // ignored, e.g. "12.5s" gives 12.5.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // A parse error, an out-of-range value or a non-finite result gives none, so the caller falls
    // back to the current instant.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A missing text adds 0 to the XOR in both hash methods.
size_t textHash(const RequestText& text) { return text ? std::hash<std::string>{}(*text) : 0; }

bool hasNonBlank(const RequestText& text) {
    return text && std::any_of(text->begin(), text->end(), [](char c) {
               return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f';
           });
}

bool hasText(const RequestText& text) { return text && !text->empty(); }

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // The search resumes after the inserted text, so a replacement that itself contains `what` is
    // not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

// Archive helpers: texts only as texts, so a stored value of another kind
// reads as absent.
void archiveText(nlohmann::json& object, const char* key, const RequestText& text) {
    // A missing text writes no key at all and unarchiveText reads a missing key back as missing,
    // so an absent text survives the round trip while an empty one comes back empty.
    if (text) object[key] = *text;
}

RequestText unarchiveText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

template <typename Value>
Value unarchiveValue(const nlohmann::json& object, const char* key, bool (nlohmann::json::*kind)() const noexcept) {
    const auto found = object.find(key);
    // A missing key or a value of the wrong JSON kind yields Value{}, i.e. false or 0; for example
    // a queue stored as -1 is not an unsigned number and reads back as 0.
    if (found == object.end() || !((*found).*kind)()) return Value{};
    return found->get<Value>();
}

// A text of a record or its details: the child of a request element (and
// the tag of an answer) it is read from, and its archive key.
template <typename Record>
struct TextField {
    // The RequestText member that the loops below read or write through .* and ->*.
    RequestText Record::*member;
    std::string_view element;
    const char* key;
};

// The texts of the details besides the history link.
constexpr TextField<VornRequestDataDetails> kTransferTexts[] = {
    {&VornRequestDataDetails::fromName, "transfer_tech_from_name", "VornRequestDataDetailsKeyFromName"},
    {&VornRequestDataDetails::toName, "transfer_tech_to_name", "VornRequestDataDetailsKeyToName"},
    {&VornRequestDataDetails::toId, "transfer_tech_to_id", "VornRequestDataDetailsKeyToId"},
    {&VornRequestDataDetails::toDepartment, "transfer_department_to_name", "VornRequestDataDetailsKeyToDepartment"},
};

// Every text member of the record; the element reader, archive and unarchive all loop over this
// table, so a text left out of it is neither parsed nor archived.
constexpr TextField<VornRequestData> kRecordTexts[] = {
    {&VornRequestData::identifier, "id", "VornRequestDataKeyIdentifier"},
    {&VornRequestData::customerName, "customername", "VornRequestDataKeyCustomerName"},
    {&VornRequestData::customerEmail, "customeremail", "VornRequestDataKeyCustomerEmail"},
    {&VornRequestData::customerNumber, "customernumber", "VornRequestDataKeyCustomerNumber"},
    {&VornRequestData::computerName, "computername", "VornRequestDataKeyComputerName"},
    {&VornRequestData::computerGroup, "computergroup", "VornRequestDataKeyComputerGroup"},
    {&VornRequestData::computerDomain, "computerdomain", "VornRequestDataKeyComputerDomain"},
    {&VornRequestData::requestDescription, "requestdescription", "VornRequestDataKeyRequestDescription"},
    {&VornRequestData::transferComment, "transfer_comment", "VornRequestDataKeyTransferComment"},
    {&VornRequestData::directTechnicianId, "direct_idtech", "VornRequestDataKeyDirectTechnicianId"},
    {&VornRequestData::technician, "tech", "VornRequestDataKeyTechnician"},
};

}  // namespace

// std::from_chars on an unsigned type takes no sign, so the sign is read by hand and the digits
// are parsed as a magnitude; e.g. " -12abc" gives -12, while "abc" or "+-5" give 0.
int64_t requestIntegerValue(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // No digit was consumed, so the text holds no number.
    if (result.ptr == text.data()) return 0;
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // Too large for int64_t: e.g. "99999999999999999999" gives INT64_MAX and its negative gives
    // INT64_MIN, and "-9223372036854775808" also lands on INT64_MIN through this branch.
    if (result.ec == std::errc::result_out_of_range || magnitude > kMax) {
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    // The magnitude is at most INT64_MAX here, so negating it cannot overflow.
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// MARK: details

uint64_t VornRequestDataDetails::queueFromQueueString(std::string_view text) {
    const int64_t value = requestIntegerValue(text);
    // e.g. "2" gives Department, while "0", "7", "-1" or "x" give None.
    return value >= 1 && value <= 3 ? static_cast<uint64_t>(value) : None;
}

std::shared_ptr<VornRequestDataDetails> VornRequestDataDetails::initWithRequestElement(
    const platform::XmlElement& element) {
    auto details = std::make_shared<VornRequestDataDetails>();
    const auto queue = requestChildText(element, "req_queue");
    // A missing tag gives None without parsing.
    details->requestQueue = queue ? queueFromQueueString(*queue) : None;
    details->historyLink = requestChildText(element, "historylink");
    // A missing child leaves the matching transfer text missing.
    for (const auto& text : kTransferTexts) (*details).*text.member = requestChildText(element, text.element);
    return details;
}

std::shared_ptr<VornRequestDataDetails> VornRequestDataDetails::initWithXMLString(std::string_view text) {
    auto details = std::make_shared<VornRequestDataDetails>();
    // Each tag is looked up in the whole answer text rather than among one element's children.
    details->requestQueue = queueFromQueueString(responseWithVariableValue(text, "req_queue"));
    std::string link = noxa::xmlSimpleUnescape(responseWithVariableValue(text, "historylink"));
    // The replacement runs after unescaping, so the text is matched in its decoded form.
    replaceAll(link, "3099099", "5000000");
    details->historyLink = std::move(link);
    for (const auto& field : kTransferTexts) (*details).*field.member = responseWithVariableValue(text, field.element);
    return details;
}

bool VornRequestDataDetails::isEqualToRequestDetails(const VornRequestDataDetails& other) const {
    // Comparing an object with itself short-cuts; otherwise every field takes part, so details
    // that differ only in queue are unequal.
    return this == &other || (requestQueue == other.requestQueue && historyLink == other.historyLink &&
                              fromName == other.fromName && toName == other.toName && toId == other.toId &&
                              toDepartment == other.toDepartment);
}

// Only the three transfer texts feed the hash; all of them are compared for equality, so equal
// details hash alike, while details differing only in queue, link or department collide.
size_t VornRequestDataDetails::hash() const { return textHash(fromName) ^ textHash(toName) ^ textHash(toId); }

bool VornRequestDataDetails::isPopulatedWithContent() const {
    // The queue is left out, so details that carry only a queue count as empty and
    // updateWithRequestDataDetails ignores them.
    return hasText(historyLink) || hasText(fromName) || hasText(toName) || hasText(toDepartment) || hasText(toId);
}

nlohmann::json VornRequestDataDetails::archive() const {
    nlohmann::json object = nlohmann::json::object();
    // The queue is always written as an unsigned number, the kind unarchive requires; the texts
    // are written only when present.
    object["VornRequestDataDetailsKeyRequestQueue"] = requestQueue;
    archiveText(object, "VornRequestDataDetailsKeyHistoryLink", historyLink);
    for (const auto& text : kTransferTexts) archiveText(object, text.key, this->*text.member);
    return object;
}

std::shared_ptr<VornRequestDataDetails> VornRequestDataDetails::unarchive(const nlohmann::json& object) {
    // A non-object, e.g. null or an array under the details key, gives no details rather than
    // empty ones.
    if (!object.is_object()) return nullptr;
    auto details = std::make_shared<VornRequestDataDetails>();
    details->requestQueue = unarchiveValue<uint64_t>(object, "VornRequestDataDetailsKeyRequestQueue",
                                                     &nlohmann::json::is_number_unsigned);
    details->historyLink = unarchiveText(object, "VornRequestDataDetailsKeyHistoryLink");
    for (const auto& text : kTransferTexts) (*details).*text.member = unarchiveText(object, text.key);
    return details;
}

// MARK: record

VornRequestData::VornRequestData() = default;

// Logs the identifier on destruction, or "(none)" for a record without one.
VornRequestData::~VornRequestData() { noxa::log::info("request dealloc: {}", identifier.value_or("(none)")); }

std::shared_ptr<VornRequestData> VornRequestData::initWithIdentifier(std::string identifier) {
    auto record = std::make_shared<VornRequestData>();
    record->identifier = std::move(identifier);
    return record;
}

std::shared_ptr<VornRequestData> VornRequestData::initWithRequestElement(const platform::XmlElement& element) {
    auto record = std::make_shared<VornRequestData>();
    for (const auto& text : kRecordTexts) (*record).*text.member = requestChildText(element, text.element);
    const auto state = requestChildText(element, "requeststate");
    // Only the transferred state survives parsing: "50" gives kTransferredState, and any other or
    // missing state gives 0.
    record->requestState = state && requestIntegerValue(*state) == static_cast<int64_t>(kTransferredState)
                               ? kTransferredState
                               : 0;
    record->sessionPaused = requestFlag(element, "session_paused");
    record->important = requestFlag(element, "important");
    record->detailsHidden = requestFlag(element, "hidedetails");
    // A parsed record always has a details object, even when every one of its children is missing.
    record->details = VornRequestDataDetails::initWithRequestElement(element);

    // The creation instant is derived rather than read: now minus the waiting time, e.g. a
    // waitingtime of "90.5" places it 90.5 s before now, and a missing or unparsable one leaves it
    // at now.
    const auto now = platform::Clock::shared()->wallNow();
    const auto waiting = requestChildText(element, "waitingtime");
    const auto seconds = waiting ? requestDecimalValue(*waiting) : std::nullopt;
    record->creationDate = now;
    if (seconds) {
        // Clamping to ten years either way keeps the double-to-duration conversion and the
        // subtraction within the clock's range; a negative waiting time puts the instant in the
        // future.
        const double bounded = std::clamp(*seconds, -kMaxWaitingSeconds, kMaxWaitingSeconds);
        record->creationDate = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
    }
    // Customers' names and words: kept out of the normal log.
    noxa::log::debug("Request customername: {}", record->customerName.value_or(""));
    noxa::log::debug("Request computername: {}", record->computerName.value_or(""));
    noxa::log::debug("Request request description: {}", record->requestDescription.value_or(""));
    return record;
}

// Records compare field by field; because creationDate is now minus the waiting time, two parses
// of one request taken at different instants can differ in it even when every text matches.
bool VornRequestData::isEqualToRequestData(const VornRequestData& other, bool includeDetails) const {
    if (this == &other) return true;
    if (sessionPaused != other.sessionPaused || important != other.important ||
        detailsHidden != other.detailsHidden || requestState != other.requestState) {
        return false;
    }
    if (identifier != other.identifier || customerName != other.customerName) return false;
    if (creationDate != other.creationDate) return false;
    if (customerEmail != other.customerEmail || computerName != other.computerName ||
        computerGroup != other.computerGroup || computerDomain != other.computerDomain ||
        customerNumber != other.customerNumber || requestDescription != other.requestDescription ||
        transferComment != other.transferComment || directTechnicianId != other.directTechnicianId ||
        technician != other.technician) {
        return false;
    }
    // With includeDetails false the details are not looked at.
    if (!includeDetails) return true;
    // The same pointer, including both null, is equal; one null and one set is unequal; otherwise
    // the contents decide.
    if (details == other.details) return true;
    return details && other.details && details->isEqualToRequestDetails(*other.details);
}

size_t VornRequestData::hash() const {
    // Hashes only the identifier, customer name and creation instant, all of which
    // isEqualToRequestData compares, so equal records hash alike.
    const size_t date = creationDate ? std::hash<Clock::rep>{}(creationDate->time_since_epoch().count()) : 0;
    return textHash(identifier) ^ textHash(customerName) ^ date;
}

void VornRequestData::updateWithRequestData(const VornRequestData& newer) {
    // Updating from itself does nothing; every other field is copied, so a text missing in the
    // newer record replaces a present one.
    if (this == &newer) return;
    sessionPaused = newer.sessionPaused;
    important = newer.important;
    detailsHidden = newer.detailsHidden;
    requestState = newer.requestState;
    identifier = newer.identifier;
    customerName = newer.customerName;
    customerEmail = newer.customerEmail;
    computerName = newer.computerName;
    computerDomain = newer.computerDomain;
    customerNumber = newer.customerNumber;
    requestDescription = newer.requestDescription;
    // A group that is missing or only whitespace keeps the old group, e.g. a newer "  " leaves
    // "Sales" in place.
    if (hasNonBlank(newer.computerGroup)) computerGroup = newer.computerGroup;
    transferComment = newer.transferComment;
    directTechnicianId = newer.directTechnicianId;
    technician = newer.technician;
    creationDate = newer.creationDate;
    // Details go through their own merge, so the old details stay when the newer ones have no
    // content.
    updateWithRequestDataDetails(newer.details);
}

void VornRequestData::updateWithRequestDataDetails(const std::shared_ptr<VornRequestDataDetails>& newer) {
    // Null details or details without content never replace existing ones, so a record keeps its
    // transfer information across parses that omit it.
    if (!newer || !newer->isPopulatedWithContent()) return;
    if (details && details->isEqualToRequestDetails(*newer)) return;
    // The record then shares the newer details object rather than holding its own copy.
    details = newer;
}

std::string VornRequestData::queueText() const {
    // A record without details counts as queue None and gets an empty label, so details is
    // non-null wherever the cases below dereference it.
    const uint64_t queue = details ? details->requestQueue : VornRequestDataDetails::None;
    switch (queue) {
    case VornRequestDataDetails::Technician: {
        const auto myTechId = platform::UserDefaults::standard().string("my_tech_id");
        // The private label wins when the stored my_tech_id equals the request's
        // directTechnicianId; a missing id on either side never matches.
        if (myTechId && directTechnicianId == myTechId) return NoxaLocalizedString("private_queue");
        std::string name;
        // The technician's name comes from toName when it has text, else from technician, else
        // stays empty, and replaces every "#TECH#" in the label.
        if (hasText(details->toName)) {
            name = *details->toName;
        } else if (technician) {
            name = *technician;
        }
        std::string text = NoxaLocalizedString("tech_queue");
        replaceAll(text, "#TECH#", name);
        return text;
    }
    case VornRequestDataDetails::Department: {
        std::string text = NoxaLocalizedString("department_queue");
        // A missing department replaces the placeholder with an empty text.
        replaceAll(text, "#DEPARTMENT#", details->toDepartment.value_or(""));
        return text;
    }
    case VornRequestDataDetails::Global:
        return NoxaLocalizedString("global_queue");
    default:
        return {};
    }
}

nlohmann::json VornRequestData::archive() const {
    nlohmann::json object = nlohmann::json::object();
    object["VornRequestDataKeySessionPaused"] = sessionPaused;
    object["VornRequestDataKeyImportant"] = important;
    object["VornRequestDataKeyDetailsHidden"] = detailsHidden;
    object["VornRequestDataKeyRequestState"] = requestState;
    // The instant as nanoseconds since 1970 (exact) in an object of its
    // own, so that a plain number is never taken for a date.
    if (creationDate) {
        object["VornRequestDataKeyCreationDate"] = {
            {"nanoseconds",
             std::chrono::duration_cast<std::chrono::nanoseconds>(creationDate->time_since_epoch()).count()}};
    }
    if (details) object["VornRequestDataKeyDetails"] = details->archive();
    for (const auto& text : kRecordTexts) archiveText(object, text.key, this->*text.member);
    return object;
}

std::shared_ptr<VornRequestData> VornRequestData::unarchive(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto record = std::make_shared<VornRequestData>();
    // Booleans and the state read back only when stored with the same JSON kind; anything else
    // leaves the default false or 0.
    record->sessionPaused = unarchiveValue<bool>(object, "VornRequestDataKeySessionPaused", &nlohmann::json::is_boolean);
    record->important = unarchiveValue<bool>(object, "VornRequestDataKeyImportant", &nlohmann::json::is_boolean);
    record->detailsHidden = unarchiveValue<bool>(object, "VornRequestDataKeyDetailsHidden", &nlohmann::json::is_boolean);
    record->requestState =
        unarchiveValue<uint64_t>(object, "VornRequestDataKeyRequestState", &nlohmann::json::is_number_unsigned);
    const auto date = object.find("VornRequestDataKeyCreationDate");
    // A date that is not an object holding an integer nanoseconds value is ignored, leaving
    // creationDate unset, which hash and equality treat as no date.
    if (date != object.end() && date->is_object()) {
        const auto nanoseconds = date->find("nanoseconds");
        if (nanoseconds != date->end() && nanoseconds->is_number_integer()) {
            // duration_cast truncates toward zero when the clock's duration is coarser than
            // nanoseconds.
            record->creationDate = Clock::time_point(
                std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds->get<int64_t>())));
        }
    }
    const auto details = object.find("VornRequestDataKeyDetails");
    // A details key holding a non-object gives null details, and an absent key also leaves them
    // null, unlike a record parsed from XML.
    if (details != object.end()) record->details = VornRequestDataDetails::unarchive(*details);
    for (const auto& text : kRecordTexts) (*record).*text.member = unarchiveText(object, text.key);
    return record;
}

// MARK: parser

RequestList VornRequestDataParser::dataFromRawResponse(std::string_view response) {
    RequestList list;
    // Each step that finds nothing returns the empty list without logging.
    if (response.empty()) return list;
    const auto root = platform::XmlElement::parse(response);
    if (!root) return list;
    // Only the first requests element is read; requests under any later one are ignored.
    const auto requests = root->elementsForName("requests");
    if (requests.empty()) return list;
    const auto elements = requests.front().elementsForName("request");
    if (elements.size() > kMaxRequests) {
        noxa::log::warning("The request list holds {} requests; the {} beyond {} are dropped", elements.size(),
                           elements.size() - kMaxRequests, kMaxRequests);
    }
    // The cap keeps the first kMaxRequests in document order; e.g. 10500 elements give the first
    // 10000 and a warning about 500 dropped.
    const size_t count = std::min(elements.size(), kMaxRequests);
    list.reserve(count);
    for (size_t index = 0; index < count; ++index) list.push_back(VornRequestData::initWithRequestElement(elements[index]));
    return list;
}

}  // namespace console
