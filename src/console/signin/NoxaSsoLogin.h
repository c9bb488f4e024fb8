#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend/VuComServerComm.h"
#include "console/signin/NoxaLoginAccountOption.h"
#include "platform/Timer.h"

namespace console {

class NoxaSsoLoginBase;

// What a sign-on attempt tells its owner, on the main thread.
class NoxaSsoLoginDelegate {
public:
    virtual ~NoxaSsoLoginDelegate() = default;
    // The technician finished on the web; the accounts in answer order.
    virtual void ssoLoginHandleLoginAccountOptions(NoxaSsoLoginBase& sso,
                                                   const std::vector<NoxaLoginAccountOption>& options) = 0;
    // The attempt ended without accounts; the error text when there is one.
    virtual void ssoLoginCanceledWithError(NoxaSsoLoginBase& sso, const std::optional<std::string>& error) = 0;
};

// Single sign-on in the technician's browser: asks the sign-in service for
// a one-time token and an address, has the address opened, checks the
// token's status until the technician has finished on the web, and hands
// the offered accounts to the delegate. Transport and browser are left to
// a concrete flavour.
//
// States: idle (no token); asking for the address; waiting (token held,
// a check timer armed or a status request out). Every failure ends the
// attempt: a held token is then given back to the service, whose answer to
// that is only logged.
//
// Threads: main thread only; timers run on the installed main queue.
class NoxaSsoLoginBase : public std::enable_shared_from_this<NoxaSsoLoginBase> {
public:
    using Fields = std::map<std::string, std::string>;

    static constexpr const char* kGetUrlTag = "getSsoLoginUrl";
    static constexpr const char* kStatusTag = "getSsoLoginTokenStatus";
    // Internal only: the service knows no tag.
    static constexpr const char* kCancelTag = "cancelLoginToken";
    static constexpr const char* kSuccess = "0x00000001";
    static constexpr std::chrono::seconds kFirstCheckDelay{5};
    static constexpr std::chrono::seconds kDefaultCheckInterval{5};
    // A longer interval the service asks for is cut to this.
    static constexpr std::chrono::seconds kMaxCheckInterval{24 * 60 * 60};

    explicit NoxaSsoLoginBase(std::weak_ptr<NoxaSsoLoginDelegate> delegate);
    virtual ~NoxaSsoLoginBase();
    NoxaSsoLoginBase(const NoxaSsoLoginBase&) = delete;
    NoxaSsoLoginBase& operator=(const NoxaSsoLoginBase&) = delete;

    // Starts an attempt, ending any earlier one first.
    void doSsoLogin();
    virtual bool isInProgress() const { return ssoToken_.has_value(); }
    // Ends the attempt; a held token is given back to the service.
    virtual void cancelLogin();

    // Where the concrete flavour delivers its answers and failures. A
    // failure's `error` is the text the technician is shown (the generic
    // sign-in error when empty).
    void responseReceived(const std::string& text, const std::string& tag);
    void responseError(const std::string& error, const std::string& tag);

    // The wait before the next check, for a "waiting" answer's interval.
    static std::chrono::seconds checkInterval(const std::optional<long long>& seconds);

    const std::optional<std::string>& ssoToken() const { return ssoToken_; }
    bool isWaitTimerArmed() const { return waitTimer_.isValid(); }

protected:
    virtual std::string currentLangage() const { return "en"; }
    virtual bool isJessa() const { return false; }
    virtual std::string consoleType() const { return "ios"; }
    virtual std::string consoleVersion() const { return {}; }
    virtual void sendRequestWithTag(const std::string& /*tag*/, const std::string& /*url*/, const Fields& /*fields*/,
                                    const Fields& /*headers*/) {}
    virtual void openUrlOnWeb(const std::string& /*url*/) {}
    virtual void closeWeb() {}

private:
    void handleUrl(const SsoAnswer& answer);
    void handleStatus(const SsoAnswer& answer);
    void startWaiting(std::chrono::seconds delay);
    void checkStatus();
    void endWithError(const std::optional<std::string>& error);
    std::string genericError() const;

    std::weak_ptr<NoxaSsoLoginDelegate> delegate_;
    std::optional<std::string> ssoToken_;
    platform::Timer waitTimer_;
};

// The console's flavour: requests through the back-end client, the
// address opened in the desktop's browser (web addresses only).
class NoxaSsoLogin final : public NoxaSsoLoginBase, public VuComServerCommDelegate {
public:
    static constexpr auto kRequestTimeout = std::chrono::seconds(120);

    static std::shared_ptr<NoxaSsoLogin> create(std::weak_ptr<NoxaSsoLoginDelegate> delegate);
    using NoxaSsoLoginBase::NoxaSsoLoginBase;

    bool isInProgress() const override { return NoxaSsoLoginBase::isInProgress() || commServer_ != nullptr; }
    void cancelLogin() override;

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

protected:
    std::string currentLangage() const override;
    std::string consoleVersion() const override;
    void sendRequestWithTag(const std::string& tag, const std::string& url, const Fields& fields,
                            const Fields& headers) override;
    void openUrlOnWeb(const std::string& url) override;

private:
    std::shared_ptr<VuComServerComm> commServer_;
};

}  // namespace console
