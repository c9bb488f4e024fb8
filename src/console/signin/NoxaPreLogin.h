#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend/VuComServerComm.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "console/signin/VuCustomError.h"

namespace console {

// What one pre-login learned. The codes are those of a login
// (`kLoginSucceeded`, `kLoginRefused`, and the local `kLoginNoAnswer` for
// a failed call or an answer without "retcode", `kLoginEmptyAnswer` for a
// success that is not a readable document).
struct NoxaPreLoginResults {
    // Not filled by the pre-login.
    bool success = false;
    // The password was accepted and a two-factor code must be sent.
    bool is2FARequired = false;
    // Where the technician can ask for two-factor sign-in to be cancelled.
    std::optional<std::string> twoFARevokeURL;
    std::vector<NoxaLoginAccountOption> loginAccountOptions;
    std::optional<VuCustomError> errorData;
    std::string code = "0xFFFFFFFF";
    // Why the call got no answer to read (a transport failure or an HTTP
    // status other than 200; the code is then "0xFFFFFFFF").
    std::optional<ComServerError> callFailure;
};

// Reads one pre-login answer; every option is stamped with `username`.
// Never throws; at most `kMaxLoginAccountOptions` options are taken and
// each text is cut to `kMaxSsoFieldLength` characters.
NoxaPreLoginResults readPreLoginAnswer(std::string_view response, const std::string& username);

// The first step of a password sign-in: posts the e-mail address, the
// password and, in a later request, the two-factor code to the sign-in
// service, and hands back whether a code is still needed and which
// accounts the technician may enter. One object per request; its owner
// holds it while the call runs (a held pre-login means "in progress").
//
// The password and code travel only over the client's verified TLS; no log
// line holds them, the form body, or the answer's login tokens.
//
// Threads: main thread only; the callback runs there.
class NoxaPreLogin : public VuComServerCommDelegate, public std::enable_shared_from_this<NoxaPreLogin> {
public:
    using Callback = std::function<void(const NoxaPreLoginResults&)>;

    // A pre-login posting to the sign-in service of the current endpoints.
    static std::shared_ptr<NoxaPreLogin> create();
    // A pre-login posting to `url`.
    static std::shared_ptr<NoxaPreLogin> create(std::string url);
    explicit NoxaPreLogin(std::string url);

    // Sends the request and returns at once; `callback` runs once, on the
    // main thread, with the outcome. A pre-login dropped before its answer
    // runs no callback.
    void preLoginUser(const std::string& username, const std::string& password,
                      const std::optional<std::string>& deviceToken, const std::optional<std::string>& twoFACode,
                      Callback callback);

    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;
    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;

private:
    void finish(const NoxaPreLoginResults& results);

    std::string url_;
    std::shared_ptr<VuComServerComm> httpClient_;
    Callback callback_;
    std::string username_;
};

}  // namespace console
