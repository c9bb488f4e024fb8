#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/Timer.h"

namespace platform {
class HttpTransfer;
struct HttpResult;
}  // namespace platform

namespace noxa {

// Posts the device-management product's session reports (HubfoldMessages)
// to the product's server and remembers across launches whether that
// server's certificate has ever been trusted.
//
// The certificate is always verified: each attempt is one HTTPS post whose
// TLS handshake is the trust check. A server whose certificate is not
// trusted never receives the message, whatever the remembered state or
// `tlsBypass` say; the refusal is logged.
//
// Thread safety: the settings are guarded by the object's mutex and may be
// used from any thread; the attempts, retries, status notices and
// completions run on the main queue. Create it with `initWithURL` and drop
// it on the main thread.
class NoxaHubfoldHeartBeat : public std::enable_shared_from_this<NoxaHubfoldHeartBeat> {
public:
    // The remembered trust state, stored by the owner between launches.
    enum TlsStatus : int64_t {
        kNotChecked = 0,
        // Trusted at the last check.
        kTrusted = 1,
        // Trusted once, and not trusted now.
        kNoLongerTrusted = 2,
        // Never trusted since the first check.
        kNeverTrusted = 3,
    };

    // Each attempt gives up when nothing arrives for this long.
    static constexpr std::chrono::seconds kCallTimeout{60};
    // A failed attempt is repeated after retries x this, twice at most.
    static constexpr std::chrono::milliseconds kRetryStep{750};

    using StatusHandler = std::function<void(int64_t status)>;
    // (answer, nullopt) or (nullopt, error text).
    using CompletionHandler =
        std::function<void(const std::optional<std::string>& answer, const std::optional<std::string>& error)>;

    // A status of 4 or more is taken as trusted.
    static std::shared_ptr<NoxaHubfoldHeartBeat> initWithURL(std::optional<std::string> url, int64_t tlsStatus);
    ~NoxaHubfoldHeartBeat();
    NoxaHubfoldHeartBeat(const NoxaHubfoldHeartBeat&) = delete;
    NoxaHubfoldHeartBeat& operator=(const NoxaHubfoldHeartBeat&) = delete;

    // Posts `message`, replacing a pending one (whose completion is then
    // never called).
    void doHeartBeatWithString(std::string message, CompletionHandler completionHandler);

    std::string url() const;
    void setUrl(std::string url);
    int64_t tlsStatus() const;
    void setTlsStatus(int64_t status);
    // Asked to post to an untrusted server without verification. Kept for
    // the owner's wiring; verification stays on all the same.
    bool tlsBypass() const;
    void setTlsBypass(bool bypass);
    // Called on the main queue with each new status.
    void setOnStatusChanged(StatusHandler handler);

private:
    NoxaHubfoldHeartBeat(std::optional<std::string> url, int64_t tlsStatus);

    // One attempt: the post, whose handshake is the trust check. Main queue.
    void doHeartBeatCall();
    void handleResult(const platform::HttpResult& result, const std::string& body);
    // Records the outcome of a trust check.
    void updateTlsStatus(bool trusted);
    void processError(const std::string& error, bool isInitialCall);
    void callCompletionHandler(const std::optional<std::string>& answer, const std::optional<std::string>& error);

    mutable std::mutex mutex_;
    std::string url_;
    int64_t tlsStatus_;
    bool tlsBypass_ = false;
    StatusHandler onStatusChanged_;

    // Owned by the main queue.
    CompletionHandler completionHandler_;
    std::optional<std::string> heartbeatData_;
    int64_t retries_ = 0;
    // Until a handshake has passed, failures count as failed trust checks.
    bool checkPassed_ = false;
    std::shared_ptr<platform::HttpTransfer> transfer_;
    platform::Timer retryTimer_;
};

}  // namespace noxa
