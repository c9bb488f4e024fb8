#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

class ServerSessionData;

// The monitoring service's answer to one check: the HTTP status (zero or
// negative when no answer came) and the body.
struct MonitoringCheckAnswer {
    int64_t status = 0;
    std::string body;
};

// Whether the monitoring service took a check: an answer 2xx whose body
// holds no SOAP Fault element. A service that refuses a check says so in
// a fault, often with a 200.
bool monitoringCheckAccepted(int64_t status, std::string_view body);

// What became of a check: the service took it, it failed (no answer, or
// the service refused it), or it was never sent because the session names
// no monitoring address that can be posted to.
enum class MonitoringCheckOutcome { Created, Failed, NotPosted };
// The text of the check's result sheet.
std::string monitoringCheckResultText(MonitoringCheckOutcome outcome);

// Where a check's SOAP body is posted: the back-end client's XML post
// stands behind it in the program, a recording fake in tests.
class MonitoringCheckTransport {
public:
    virtual ~MonitoringCheckTransport() = default;
    // Posts `body` to the full `url`; `done` runs once, on the main thread,
    // with the answer or the failure.
    virtual void post(const std::string& url, const std::string& body,
                      std::function<void(const MonitoringCheckAnswer& answer)> done) = 0;
};

class QUILServiceChecks;

// Who hears of a check's result.
class QUILServiceChecksDelegate {
public:
    virtual ~QUILServiceChecksDelegate() = default;
    virtual void onServiceCheckResponse(QUILServiceChecks& request, bool success) = 0;
};

// One monitoring check to create: a process or a service of the remote
// computer, by name, submitted to the monitoring product's web service as
// a SOAP 1.1 request.
//
// Threads: main thread only.
class QUILServiceChecks : public std::enable_shared_from_this<QUILServiceChecks> {
public:
    static constexpr int32_t kServiceCheck = 0;
    static constexpr int32_t kProcessCheck = 1;
    // The service's descriptors of the two kinds of check.
    static constexpr int32_t kProcessDescriptor = 1024;
    static constexpr int32_t kServiceDescriptor = 1013;

    // `fullURL` false: `url` is the product server's session address, and
    // the check goes to its check address beside it.
    static std::shared_ptr<QUILServiceChecks> initWithDelegate(std::weak_ptr<QUILServiceChecksDelegate> delegate,
                                                               const std::string& url, bool fullURL,
                                                               int32_t checkType, std::string sessionID,
                                                               std::string serviceName);
    QUILServiceChecks(std::weak_ptr<QUILServiceChecksDelegate> delegate, std::string url, int32_t checkType,
                      std::string sessionID, std::string serviceName);

    // The address a check is posted to.
    static std::string checkURL(std::string url, bool fullURL);
    // Whether the address can be posted to: http or https.
    static bool isPostableURL(std::string_view url);

    // The request body; the session id and the name are XML-escaped, the
    // element's namespace is the configuration's
    // "monitoring.check_namespace".
    std::string buildSOAPBody() const;
    // Posts the body; false, with nothing posted, when the address is
    // empty or not http(s).
    bool callTovanSoapAPI(MonitoringCheckTransport& transport);

    int32_t checkType() const { return checkType_; }
    const std::string& tovanWSUrl() const { return tovanWSUrl_; }
    const std::string& tovanSessionID() const { return tovanSessionID_; }
    const std::string& serviceName() const { return serviceName_; }

private:
    void answered(const MonitoringCheckAnswer& answer);

    std::weak_ptr<QUILServiceChecksDelegate> delegate_;
    const std::string tovanWSUrl_;
    const int32_t checkType_;
    const std::string tovanSessionID_;
    const std::string serviceName_;
};

// The session's monitoring checks: a check made from the System tab is
// posted to the monitoring web service named at launch (`TVScURL`, else the
// check address beside `ExternalBoxIP`) with the launch's
// `ExternalSessionID`, kept until its answer, and its result handed to the
// result handler (the session window's sheet). A check that cannot be
// posted is not kept, and the handler hears of it at once.
//
// Threads: main thread only.
class MonitoringChecks final : public QUILServiceChecksDelegate,
                               public std::enable_shared_from_this<MonitoringChecks> {
public:
    using ResultHandler = std::function<void(MonitoringCheckOutcome outcome)>;

    MonitoringChecks(std::shared_ptr<const ServerSessionData> session,
                     std::shared_ptr<MonitoringCheckTransport> transport);

    void setResultHandler(ResultHandler handler) { resultHandler_ = std::move(handler); }

    // A check of the named process or service; an empty name is logged and
    // makes none.
    void handleTovanProcChecks(const std::string& name);
    void handleTovanSrvChecks(const std::string& name);
    void createTovanCheck(const std::string& name, int32_t checkType);

    // The checks waiting for their answers.
    const std::vector<std::shared_ptr<QUILServiceChecks>>& quilChecksRequests() const { return quilChecksRequests_; }

    void onServiceCheckResponse(QUILServiceChecks& request, bool success) override;

private:
    const std::shared_ptr<const ServerSessionData> session_;
    const std::shared_ptr<MonitoringCheckTransport> transport_;
    ResultHandler resultHandler_;
    std::vector<std::shared_ptr<QUILServiceChecks>> quilChecksRequests_;
};

}  // namespace viewer
