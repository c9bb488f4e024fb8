#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend/VuComServerComm.h"
#include "console/signin/UserData.h"
#include "console/signin/VuCustomError.h"

namespace console {

// The return codes a sign-in view tells apart.
inline constexpr std::string_view kLoginSucceeded = "0x00000001";
// Refused, with an error descriptor (a sign-in active elsewhere among
// them: its yes-link holds "forcelogin").
inline constexpr std::string_view kLoginRefused = "0x8FFFFFFE";
// Local codes: no answer (a transport failure or an HTTP status other than
// 200, or an answer without "retcode"), and an answer without content.
inline constexpr std::string_view kLoginNoAnswer = "0xFFFFFFFF";
inline constexpr std::string_view kLoginEmptyAnswer = "0xFFFFFFFE";

// The result of a login request.
struct LoginValidation {
    std::string code{kLoginNoAnswer};
    // Named before the request is sent, filled by the answer.
    std::shared_ptr<UserData> theUserData = std::make_shared<UserData>();
    // Only after a refusal.
    std::optional<VuCustomError> errorData;
    // A web form the back end wants shown after a successful sign-in.
    std::optional<std::string> customWebForm;
    // Why the last call got no answer to read (a transport failure or an
    // HTTP status other than 200; the code is then `kLoginNoAnswer`).
    std::optional<ComServerError> callFailure;
};

// Reads one login answer into `result`, as every answer of a `Login` is
// read: the code, the change-password page and the device token whatever
// the code, the session data and permissions on success, the error
// descriptor on a refusal. Other fields are left as they are.
void readLoginAnswer(std::string_view response, LoginValidation& result);

// One sign-in call to the technician web service: sends the user name, the
// login token (from single sign-on or the pre-login step), the device
// token the back end issued earlier for this user on this computer, and a
// description of this computer; reads the answer into the login result.
//
// One `Login` per attempt: every call on it adds to the same result. The
// back-end client holds it weakly, so a `Login` dropped before its answer
// hears nothing and runs no completion.
//
// The login token and device token travel only over the client's verified
// TLS; no log line holds them, nor the answer's secrets.
//
// Threads: main thread only; the completion runs there.
class Login : public VuComServerCommDelegate, public std::enable_shared_from_this<Login> {
public:
    using Callback = std::function<void(const LoginValidation&)>;

    // The request's "action".
    static constexpr const char* kLoginAction = "0x00010000";
    // The device token's header is this prefix and the user's key.
    static constexpr const char* kDeviceTokenHeaderPrefix = "LOGIN-TOKEN-";

    // A `Login` posting to the technician web service of the current region.
    static std::shared_ptr<Login> create();
    // A `Login` posting to `url`.
    static std::shared_ptr<Login> create(std::string url);
    explicit Login(std::string url);

    // Sends the request and returns at once; `completion` runs once, on
    // the main thread, after the answer or the failure.
    void validateUser(const std::string& userName, const std::string& loginToken,
                      const std::optional<std::string>& deviceToken, bool forceLogin, Callback completion);
    void validateUser(const std::string& userName, const std::string& loginToken,
                      const std::optional<std::string>& deviceToken, Callback completion) {
        validateUser(userName, loginToken, deviceToken, false, std::move(completion));
    }

    // The device token header's name for a user.
    static std::string deviceTokenHeaderName(std::string_view userName);

    const Callback& loginCallback() const { return loginCallback_; }
    const LoginValidation& result() const { return result_; }

    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;

private:
    void finish();

    std::string url_;
    std::shared_ptr<VuComServerComm> comServer_;
    LoginValidation result_;
    Callback loginCallback_;
};

}  // namespace console
