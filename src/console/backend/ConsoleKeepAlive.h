#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/backend/VuComServerComm.h"
#include "platform/Timer.h"

namespace console {

// What one keep-alive answer says.
struct KeepAliveAnswer {
    enum class Kind {
        Empty,
        NoRetcode,
        // "retcode" is success but no "keepalivetimer" came with it.
        SuccessWithoutTimer,
        Success,
        FailingCode,
    };
    Kind kind = Kind::Empty;
    std::string retcode;
    // Milliseconds to the next call, at least `kMinimumIntervalMs`.
    int32_t timetogo = -1;
    std::string ntickets;
    // The id of a log-upload request, "" when there is none.
    std::string logRequestId;
    bool logout = false;
    bool silentLogout = false;
    std::string errormsg;
};

// Reads an answer of the keep-alive action: tags matched without regard to
// case, the first occurrence of each.
KeepAliveAnswer readKeepAliveAnswer(std::string_view response);

// What the keep-alive tells its owner (the application controller), on the
// main thread.
class ConsoleKeepAliveDelegate {
public:
    virtual ~ConsoleKeepAliveDelegate() = default;
    // The ticket-inbox counter of the last successful answer.
    virtual void setInboxCounter(const std::string& counter) = 0;
    // The id of a log-upload request, or "" when there is none.
    virtual void sendLogs(const std::string& requestId) = 0;
    // Sign out now: without asking when `silent`, else after asking.
    virtual void logoutSilent(bool silent) = 0;
    // The back end is reachable again.
    virtual void cancelLogoutTimer() = 0;
    // A message from the back end for the user.
    virtual void handleError(const std::string& message) = 0;
    // The session data whose user name and login key each call carries.
    virtual std::shared_ptr<VuComServerCommUserDataProtocol> userData() = 0;
};

// Keeps the technician's sign-in alive: calls the keep-alive action at the
// interval each answer asks for (at least 10 s). A call that fails, and an
// answer that asks for no next call without ordering a sign-out (empty, no
// return code, success without an interval, a failing code without
// "logout"), is retried; the fifth failure in a row ends the keep-alive and
// signs out after asking. Retries wait the last interval, and at least
// `kFirstRetryDelay` before any answer has set one.
//
// Threads: main thread only; the timer runs on the main queue and follows
// the installed clock.
class ConsoleKeepAlive : public VuComServerCommDelegate, public std::enable_shared_from_this<ConsoleKeepAlive> {
public:
    static constexpr int32_t kMinimumIntervalMs = 10000;
    static constexpr auto kFirstRetryDelay = std::chrono::seconds(2);
    // Failures in a row after which the next one signs out.
    static constexpr int32_t kMaxRetries = 3;
    static constexpr const char* kAction = "0x00000001";

    // Makes the first call on the next turn of the main queue. `url` is the
    // technician web-service page; by default the endpoints manager's.
    static std::shared_ptr<ConsoleKeepAlive> create(std::weak_ptr<ConsoleKeepAliveDelegate> delegate,
                                                    std::string url = {});
    ConsoleKeepAlive(std::weak_ptr<ConsoleKeepAliveDelegate> delegate, std::string url);
    ~ConsoleKeepAlive() override;

    // One call now (the timer's action); nothing while disabled.
    void doKeepAlive();
    // A call now, in place of the pending one, while enabled and not ended
    // by the back end.
    void callKeepAlive();
    // No further calls.
    void disableKeepAlive();

    bool enabled() const { return enabled_; }
    bool end() const { return end_; }
    int32_t timetogo() const { return timetogo_; }
    int32_t retry() const { return Retry_; }
    bool timerPending() const { return keepAliveTimer_.isValid(); }

    void VuComServerCommResponseReceived(VuComServerComm& call, const std::string& response) override;
    void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) override;

private:
    void schedule(platform::Duration delay);
    void failedCall();

    std::weak_ptr<ConsoleKeepAliveDelegate> delegate_;
    std::string url_;
    int32_t timetogo_ = -1;
    int32_t Retry_ = 0;
    std::shared_ptr<VuComServerComm> httpClient_;
    bool enabled_ = true;
    bool end_ = false;
    platform::Timer keepAliveTimer_;
};

// The technician web-service page of the current back end, or "" (logged)
// when the endpoints manager has none.
std::string consoleWebServiceURL();

}  // namespace console
