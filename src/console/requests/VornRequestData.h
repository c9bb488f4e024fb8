#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class XmlElement;
}

namespace console {

// A text of the back end that may be missing: an empty text and a missing
// one differ in every comparison of requests.
using RequestText = std::optional<std::string>;

// Where a request waits, and who moved it there.
//
// Threads: main thread only.
class VornRequestDataDetails {
public:
    enum Queue : uint64_t { None = 0, Global = 1, Department = 2, Technician = 3 };

    VornRequestDataDetails() = default;
    // The children of a "request" element.
    static std::shared_ptr<VornRequestDataDetails> initWithRequestElement(const platform::XmlElement& element);
    // The tags of a whole answer text, each "" when missing; the history
    // link's entities decoded and its period "3099099" shown as "5000000".
    static std::shared_ptr<VornRequestDataDetails> initWithXMLString(std::string_view text);
    // 1, 2 and 3 are kept; anything else is 0.
    static uint64_t queueFromQueueString(std::string_view text);

    bool isEqualToRequestDetails(const VornRequestDataDetails& other) const;
    bool operator==(const VornRequestDataDetails& other) const { return isEqualToRequestDetails(other); }
    size_t hash() const;
    // Any of the history link, the names and the technician id has text.
    bool isPopulatedWithContent() const;

    nlohmann::json archive() const;
    static std::shared_ptr<VornRequestDataDetails> unarchive(const nlohmann::json& object);

    uint64_t requestQueue = None;
    RequestText historyLink;
    RequestText fromName;
    RequestText toName;
    RequestText toId;
    RequestText toDepartment;
};

// One support request of the queue. The difference engine keeps one record
// per request for as long as it stays in the queue and updates it in place.
//
// Threads: main thread only.
class VornRequestData {
public:
    using Clock = std::chrono::system_clock;

    // A record with no fields; `initWithIdentifier` gives one that carries
    // only its identifier (a look-up key).
    VornRequestData();
    ~VornRequestData();
    VornRequestData(const VornRequestData&) = delete;
    VornRequestData& operator=(const VornRequestData&) = delete;

    static std::shared_ptr<VornRequestData> initWithIdentifier(std::string identifier);
    // A record from a "request" element (or a request-details answer's
    // "details"); created now, by the installed clock, less the waiting
    // time.
    static std::shared_ptr<VornRequestData> initWithRequestElement(const platform::XmlElement& element);

    bool isEqualToRequestData(const VornRequestData& other, bool includeDetails = true) const;
    bool operator==(const VornRequestData& other) const { return isEqualToRequestData(other); }
    size_t hash() const;

    // Takes a newer record's values of the same request; a blank group
    // keeps the old one, and details without content keep the old ones.
    void updateWithRequestData(const VornRequestData& newer);
    void updateWithRequestDataDetails(const std::shared_ptr<VornRequestDataDetails>& newer);

    // The label of the request's queue, in the current language.
    std::string queueText() const;

    nlohmann::json archive() const;
    // None when `object` is not an object. Values of the wrong kind are
    // left absent.
    static std::shared_ptr<VornRequestData> unarchive(const nlohmann::json& object);

    // The state of a request transferred to this technician.
    static constexpr uint64_t kTransferredState = 50;
    // Waiting times beyond this (ten years) are taken as this.
    static constexpr double kMaxWaitingSeconds = 10.0 * 365 * 24 * 3600;

    RequestText identifier;
    RequestText customerName;
    uint64_t requestState = 0;
    RequestText customerEmail;
    RequestText computerName;
    RequestText computerDomain;
    RequestText customerNumber;
    RequestText requestDescription;
    RequestText computerGroup;
    RequestText transferComment;
    bool sessionPaused = false;
    RequestText directTechnicianId;
    RequestText technician;
    bool important = false;
    bool detailsHidden = false;
    std::shared_ptr<VornRequestDataDetails> details;
    std::optional<Clock::time_point> creationDate;
};

using RequestList = std::vector<std::shared_ptr<VornRequestData>>;

// The requests feed's answer as records.
class VornRequestDataParser {
public:
    // Every "request" under the root's "requests", in document order; an
    // empty, malformed or request-less answer gives none. At most
    // `kMaxRequests` are read.
    static RequestList dataFromRawResponse(std::string_view response);

    static constexpr size_t kMaxRequests = 10000;
};

// The leading decimal integer of a text after blanks and a sign, as the
// back end's numbers are read: 0 when there is none, the nearest end of the
// range when it is too large.
int64_t requestIntegerValue(std::string_view text);

}  // namespace console
