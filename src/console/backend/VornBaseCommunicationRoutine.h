#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "console/backend/ConsoleAccountCalls.h"
#include "console/signin/UserData.h"

namespace console {

// The parsed answer of one routine. Subclasses read their own fields after
// the base has read the return code.
class VornBaseCommunicationResponse {
public:
    explicit VornBaseCommunicationResponse(std::string_view response);
    virtual ~VornBaseCommunicationResponse() = default;

    // "retcode" is the success code.
    bool isSucceed() const { return isSucceed_; }
    void setIsSucceed(bool succeed) { isSucceed_ = succeed; }
    // The back end's explanation ("errormsg"); empty when it gives none.
    const std::string& errorMessage() const { return errorMessage_; }

private:
    bool isSucceed_ = false;
    std::string errorMessage_;
};

// One back-end call about a support request or the technicians: where it
// goes, what it sends and how its answer is read. The runner
// (`VornRequestCommunicationRoutinesController`) carries it out; the routine
// keeps the parsed answer for its owner. A routine is started once.
//
// Threads: main thread only.
class VornBaseCommunicationRoutine {
public:
    using Params = std::map<std::string, std::string>;

    static constexpr const char* kVersion = ConsoleAccountCalls::kVersion;
    static constexpr const char* kConsoleType = "mac";

    explicit VornBaseCommunicationRoutine(std::weak_ptr<UserData> userData) : userData_(std::move(userData)) {}
    virtual ~VornBaseCommunicationRoutine() = default;
    VornBaseCommunicationRoutine(const VornBaseCommunicationRoutine&) = delete;
    VornBaseCommunicationRoutine& operator=(const VornBaseCommunicationRoutine&) = delete;

    // The global, then the session's, then the routine's own parameters; a
    // later value replaces an earlier one of the same name.
    Params requestParameters() const;
    // The technician web-service page; empty when no endpoint is set.
    virtual std::string requestURL() const;
    virtual Params requestSpecificParameters() const { return {}; }
    // "username" and "loginkey"; none once the session data is gone.
    Params userDataParameters() const;
    // "version", "console_type", "lang" (the current language code) and
    // "console_version" (this program's version).
    static Params globalParameters();

    // Parses the answer text (UTF-8) into `response`.
    virtual void handleResponseString(const std::string& response);

    const VornBaseCommunicationResponse* response() const { return response_.get(); }
    void setResponse(std::unique_ptr<VornBaseCommunicationResponse> response) { response_ = std::move(response); }
    std::shared_ptr<UserData> userData() const { return userData_.lock(); }
    void setUserData(std::weak_ptr<UserData> userData) { userData_ = std::move(userData); }

    // The routine's class name, for logs.
    virtual std::string_view name() const = 0;

protected:
    // The answer object of this routine's kind.
    virtual std::unique_ptr<VornBaseCommunicationResponse> makeResponse(std::string_view response) const = 0;

private:
    std::weak_ptr<UserData> userData_;
    std::unique_ptr<VornBaseCommunicationResponse> response_;
};

}  // namespace console
