#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend/ConnectToPcRequest.h"
#include "console/backend/VornBaseCommunicationRoutine.h"
#include "platform/XmlElement.h"

namespace console {

// The routines of single support requests and of the technicians list,
// with their answers. Answers arrive as UTF-8 (the call decodes the
// back end's Windows-1252), so names with "€" or "’" parse like any other.
//
// Every list read from an answer holds at most `kMaxAnswerItems` items
// (the rest are dropped, with one log line) and every name at most
// `kMaxAnswerNameLength` bytes, cut on a character boundary.
inline constexpr size_t kMaxAnswerItems = 10000;
inline constexpr size_t kMaxAnswerNameLength = 1024;

// ---- technicians and their sessions ("0x00000011")

struct VornTechCommunicationSession {
    std::string name;
    std::string identifier;
    // Only the exact text "True" counts as online.
    bool online = false;
    uint64_t totalSessions = 0;
    std::string description() const;
};

class VornGetTechCommunicationSessionsResponse : public VornBaseCommunicationResponse {
public:
    explicit VornGetTechCommunicationSessionsResponse(std::string_view response);
    // 0 and no technicians on a failing answer.
    uint64_t totalSessions = 0;
    std::vector<VornTechCommunicationSession> techSessions;
};

class VornGetTechCommunicationSessionsRoutine : public VornBaseCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x00000011";
    explicit VornGetTechCommunicationSessionsRoutine(std::weak_ptr<UserData> userData,
                                                     bool shouldLoadOfflineSessions = false)
        : VornBaseCommunicationRoutine(std::move(userData)), loadOfflineSessions(shouldLoadOfflineSessions) {}
    Params requestSpecificParameters() const override;
    std::string_view name() const override { return "VornGetTechCommunicationSessionsRoutine"; }
    const VornGetTechCommunicationSessionsResponse* typedResponse() const {
        return static_cast<const VornGetTechCommunicationSessionsResponse*>(response());
    }
    const bool loadOfflineSessions;

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override {
        return std::make_unique<VornGetTechCommunicationSessionsResponse>(response);
    }
};

// ---- the routines of one request, by its id

// A routine that sends "action" and "id" = the request id.
class VornRequestIdCommunicationRoutine : public VornBaseCommunicationRoutine {
public:
    VornRequestIdCommunicationRoutine(std::weak_ptr<UserData> userData, std::string requestId)
        : VornBaseCommunicationRoutine(std::move(userData)), requestId(std::move(requestId)) {}
    Params requestSpecificParameters() const override { return {{"action", action()}, {"id", requestId}}; }
    virtual const char* action() const = 0;
    const std::string requestId;
};

// The "details" element of a request-details answer: the request's record,
// read by the requests list.
class VornGetRequestDetailsCommunicationResponse : public VornBaseCommunicationResponse {
public:
    explicit VornGetRequestDetailsCommunicationResponse(std::string_view response);
    // None when the answer has no "details" element or is not XML.
    std::optional<platform::XmlElement> requestData;
};

class VornGetRequestDetailsCommunicationRoutine : public VornRequestIdCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x00000012";
    using VornRequestIdCommunicationRoutine::VornRequestIdCommunicationRoutine;
    const char* action() const override { return kAction; }
    std::string_view name() const override { return "VornGetRequestDetailsCommunicationRoutine"; }
    const VornGetRequestDetailsCommunicationResponse* typedResponse() const {
        return static_cast<const VornGetRequestDetailsCommunicationResponse*>(response());
    }

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override {
        return std::make_unique<VornGetRequestDetailsCommunicationResponse>(response);
    }
};

// The accept answer's texts, each empty when its element is missing (also
// on a failing answer); element names match in any case.
class VornAcceptRequestCommunicationResponse : public VornBaseCommunicationResponse {
public:
    explicit VornAcceptRequestCommunicationResponse(std::string_view response);
    // The viewer launch for the accepted request: an applet session.
    ConnectToPcRequest connectRequest(const std::string& requestId) const;

    std::string requestKey;
    std::string serverId;
    std::string serverUID;
    std::string customerName;
    std::string customerEmail;
    std::string computerName;
    std::string computerDomain;
};

class VornAcceptRequestCommunicationRoutine : public VornRequestIdCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x00000042";
    using VornRequestIdCommunicationRoutine::VornRequestIdCommunicationRoutine;
    const char* action() const override { return kAction; }
    std::string_view name() const override { return "VornAcceptRequestCommunicationRoutine"; }
    const VornAcceptRequestCommunicationResponse* typedResponse() const {
        return static_cast<const VornAcceptRequestCommunicationResponse*>(response());
    }

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override {
        return std::make_unique<VornAcceptRequestCommunicationResponse>(response);
    }
};

class VornDeclineRequestCommunicationRoutine : public VornRequestIdCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x00000043";
    using VornRequestIdCommunicationRoutine::VornRequestIdCommunicationRoutine;
    const char* action() const override { return kAction; }
    std::string_view name() const override { return "VornDeclineRequestCommunicationRoutine"; }

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override {
        return std::make_unique<VornBaseCommunicationResponse>(response);
    }
};

// ---- transfer destinations ("0x000000A0")

// One node of the transfer-destination tree: a destination of its own
// (the global queue, "just me"), a group (departments, technicians) or a
// member of a group.
struct TransferDestinationItem {
    enum class Kind { Destination, Departments, Department, Techs, Tech };
    // Queue types of the two destinations of their own.
    static constexpr int kGlobalQueue = 1;
    static constexpr int kJustMe = 3;

    Kind kind = Kind::Destination;
    std::string name;
    std::optional<std::string> ID;
    int queueType = 0;
    // The members of a group.
    std::vector<TransferDestinationItem> items;
};

class VornGetDepartmentTechsCommunicationResponse : public VornBaseCommunicationResponse {
public:
    // `techName` names the "just me" entry when not empty.
    VornGetDepartmentTechsCommunicationResponse(std::string_view response, const std::string& techName);
    std::string requestId;
    // None on a failing answer.
    std::optional<std::vector<TransferDestinationItem>> transferSessionData;
};

class VornGetDepartmentTechsCommunicationRoutine : public VornBaseCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x000000A0";
    VornGetDepartmentTechsCommunicationRoutine(std::weak_ptr<UserData> userData, std::string requestId)
        : VornBaseCommunicationRoutine(std::move(userData)), requestId(std::move(requestId)) {}
    // The request id is kept for the owner and copied onto the answer, not
    // sent.
    Params requestSpecificParameters() const override { return {{"action", kAction}}; }
    std::string_view name() const override { return "VornGetDepartmentTechsCommunicationRoutine"; }
    const VornGetDepartmentTechsCommunicationResponse* typedResponse() const {
        return static_cast<const VornGetDepartmentTechsCommunicationResponse*>(response());
    }
    const std::string requestId;

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override;
};

// ---- transfer ("0x000000A1")

struct VornTransferRequestCommunicationResponseErrorInfo {
    std::string message;
    // The technician is to confirm or decline.
    bool choiceError = false;
    // Opened only when http or https (`isBrowsableURL`).
    std::optional<std::string> confirmURLString;
    std::optional<std::string> declineURLString;
};

class VornTransferRequestCommunicationResponse : public VornBaseCommunicationResponse {
public:
    static constexpr std::string_view kChoiceRetcode = "0x8FFFFFFD";
    explicit VornTransferRequestCommunicationResponse(std::string_view response);
    bool isCompleted = false;
    std::optional<VornTransferRequestCommunicationResponseErrorInfo> errorInfo;
};

// Whether a link from an answer may be opened in the browser: http or https.
bool isBrowsableURL(std::string_view url);

struct VornTransferRequestCommunicationRoutineBuilder {
    enum RecepientType : unsigned { GlobalQueue = 0, Department = 1, Technician = 2 };
    std::weak_ptr<UserData> userData;
    std::string requestId;
    unsigned recepientType = GlobalQueue;
    std::optional<std::string> recepientId;
    std::optional<std::string> comment;
    bool isUrgent = false;
};

class VornTransferRequestCommunicationRoutine : public VornBaseCommunicationRoutine {
public:
    static constexpr const char* kAction = "0x000000A1";
    explicit VornTransferRequestCommunicationRoutine(const VornTransferRequestCommunicationRoutineBuilder& builder);
    Params requestSpecificParameters() const override;
    std::string_view name() const override { return "VornTransferRequestCommunicationRoutine"; }
    const VornTransferRequestCommunicationResponse* typedResponse() const {
        return static_cast<const VornTransferRequestCommunicationResponse*>(response());
    }

    const std::string requestId;
    const unsigned recepient;
    const std::optional<std::string> recepientId;
    const std::optional<std::string> comment;
    const bool isUrgent;

protected:
    std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const override {
        return std::make_unique<VornTransferRequestCommunicationResponse>(response);
    }
};

}  // namespace console
