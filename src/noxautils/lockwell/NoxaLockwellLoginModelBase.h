#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/lockwell/NoxaLockwellLoginResult.h"
#include "platform/Clock.h"
#include "platform/Timer.h"

namespace noxa {

// Hears how a sign-in to the password-manager service ends. Every call comes
// on the main thread; each attempt ends in exactly one of them, except that a
// single sign-on whose web window was closed may still succeed later.
class NoxaLockwellAuthDelegate {
public:
    virtual ~NoxaLockwellAuthDelegate() = default;
    virtual void ssoLoginCanceled() = 0;
    virtual void didLockwellLoginSucceeded() = 0;
    // `method` names the second factor ("google", "duo", "sms", ...), when
    // the service named one.
    virtual void didLockwellLoginRequireTwoFA(const std::optional<std::string>& method) = 0;
    virtual void didLockwellFailed(bool first, bool second) = 0;
    virtual void didLockwell2FAAuthFailed() = 0;
    // A listener without an answer of its own for a failed sign-in hears it
    // as a cancelled one.
    virtual void ssoLoginFailed() { ssoLoginCanceled(); }
    virtual void refreshTokenFailed() {}
};

// Where the service lives and what the viewer shows it.
struct LockwellServiceSettings {
    // The host of a data centre, "{region}" standing for its code.
    std::string hostTemplate;
    // The viewer's application token, sent as "app_token".
    std::string appToken;
    // From the configuration ("endpoints.lockwell_host", "lockwell.app_token").
    static LockwellServiceSettings fromConfiguration();
};

// Signs the technician in to the password-manager service: by password and
// passphrase (optionally followed by a second factor), by single sign-on (the
// service's page in a web window, whose outcome is polled for), or by
// renewing a stored access token. It builds every request and reads every
// answer; sending, the web window and storage are hooks of a subclass.
//
// One model serves one attempt. Requests in flight and the armed poll timer
// hold it (the subclass keeps itself alive while requests are out), so an
// owner may drop it as soon as it has heard the outcome.
//
// Only the known data centres form a host that receives credentials; a
// region outside them fails the attempt. Polling ends with the first answer
// that is not pending, a failed request, or after `kPollingLimit` of the
// clock since the sign-on began.
//
// Threads: main thread only; the poll timer runs on the main queue.
class NoxaLockwellLoginModelBase : public std::enable_shared_from_this<NoxaLockwellLoginModelBase> {
public:
    using Fields = std::map<std::string, std::string>;

    static constexpr float kPollingTimeInterval = 5000.0f;
    static constexpr auto kPollingLimit = std::chrono::minutes(10);
    static constexpr const char* kIdentifier = "1.0.1";
    static constexpr const char* kScope = "everything";
    static constexpr const char* kInitiatePath = "v2/sso/initiate";
    static constexpr const char* kGetTokenPath = "v2/sso/get_token";
    static constexpr const char* kLoginPath = "v2/auth/consolidated_user_token";
    static constexpr const char* kMfaPath = "v2/auth/consolidated_mfa";
    static constexpr const char* kRefreshPath = "v2/auth/refresh";
    static constexpr int64_t kCodeMfaRefused = 2005;
    static constexpr int64_t kCodeLoginRefused = 2000;

    // The data centres the service has, and its staging sign-on.
    static bool isKnownRegion(const std::string& region);

    NoxaLockwellLoginModelBase(std::string region, LockwellServiceSettings service);
    virtual ~NoxaLockwellLoginModelBase();
    NoxaLockwellLoginModelBase(const NoxaLockwellLoginModelBase&) = delete;
    NoxaLockwellLoginModelBase& operator=(const NoxaLockwellLoginModelBase&) = delete;

    void doSSOLogin();
    void handleLockwellLoginRequest(const std::string& username, const std::string& password,
                                    const std::string& passphrase, const std::string& region);
    // `push` (the user asked for a push notification) does not change the
    // request.
    void handleDoSendTwoFactorCode(const std::string& code, bool push);
    void refeshAccessToken();

    // Entry points of the subclass's transport: a 2xx answer's body, or a
    // failure's HTTP status or transport code with whatever body arrived.
    void processResponse(const std::string& text);
    void processRequestFaildWithCode(int64_t code, const std::string& text);

    std::weak_ptr<NoxaLockwellAuthDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<NoxaLockwellAuthDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<NoxaLockwellLoginResult>& loginCreds() const { return loginCreds_; }
    const std::string& region() const { return region_; }
    bool isLoginInProcess() const { return isLoginInProcess_; }
    float pollingTimeInterval() const { return pollingTimeInterval_; }
    const std::optional<std::string>& ssoInitiateToken() const { return ssoInitiateToken_; }
    const std::optional<std::string>& mfaKey() const { return mfaKey_; }
    bool isPollArmed() const { return getTokenTimer_.isValid(); }

    // "https://<host>/api/", or nothing for a region that is not a known
    // data centre.
    std::optional<std::string> baseUrl() const;
    static std::optional<std::string> baseUrlFor(const std::string& region, const LockwellServiceSettings& service);
    std::optional<std::string> webLoginUrl(const std::string& token) const;

protected:
    // Hooks; the base's own do nothing and load nothing.
    virtual void openWebLoginViewForUrl(const std::optional<std::string>& /*url*/) {}
    virtual void closeLoginWebView() {}
    virtual void sendPostRequestToServer(const std::string& /*apiBase*/, const std::string& /*path*/,
                                         const Fields& /*parameters*/, const std::optional<Fields>& /*headers*/) {}
    // The stored credentials, handed to `done` on the main thread.
    virtual void loadCreds(std::function<void(NoxaLockwellLoginResult)> done) { done({}); }
    virtual void saveCreds(const NoxaLockwellLoginResult& /*result*/) {}
    virtual void deleteCreds() {}

    void processFailToLogin();

private:
    void sendRequest(const std::string& path, const Fields& parameters, const std::optional<Fields>& headers);
    void openWebLoginView();
    bool getToken();
    void waitForToken();
    void cancelPoll();
    void logServiceMessage(const std::string& text) const;
    std::shared_ptr<NoxaLockwellAuthDelegate> listener() const { return delegate_.lock(); }

    LockwellServiceSettings service_;
    bool isLoginInProcess_ = false;
    float pollingTimeInterval_ = kPollingTimeInterval;
    std::weak_ptr<NoxaLockwellAuthDelegate> delegate_;
    std::optional<NoxaLockwellLoginResult> loginCreds_;
    std::string region_;
    std::optional<std::string> ssoInitiateToken_;
    std::optional<std::string> mfaKey_;
    platform::Timer getTokenTimer_;
    // When the single sign-on began; polling ends `kPollingLimit` later.
    std::optional<platform::SteadyTime> ssoStarted_;
};

}  // namespace noxa
