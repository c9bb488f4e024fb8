#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "noxautils/files/Value.h"
#include "platform/AsyncTask.h"
#include "platform/Clock.h"
#include "platform/net/HttpClient.h"
#include "viewer/vault/YelmObject.h"

namespace viewer {

// What a vault page answered: its HTTP status (any status counts as an
// answer), the URL that answered, and the body read as a dictionary, absent
// when the body was empty or not XML.
struct YelmRequestResult {
    long status = 0;
    std::string url;
    std::optional<noxa::ValueDictionary> responseObject;
};

// The domain of transport failures (no network, time-out, TLS, a released
// session); the code is the HTTP client's `HttpError`.
inline constexpr std::string_view kYelmHTTPErrorDomain = "HttpClient";

// Headers every request of a vault session carries, each a small object
// whose one member travels under the header's name.
struct YelmTimeHeader {
    // The local date and time of the header's making, "yyyyMMddHHmmss".
    std::string currentDate;
    YelmTimeHeader();
    static const YelmMapping<YelmTimeHeader>& propertiesMapping();
};
struct YelmVersionHeader {
    std::string version = "0.0.0";
    static const YelmMapping<YelmVersionHeader>& propertiesMapping();
};
struct YelmArchitectureHeader {
    std::string architecture = "ios iOS 0.0.0 B0.0.0";
    static const YelmMapping<YelmArchitectureHeader>& propertiesMapping();
};

// Makes the requests of a session: URL-encoded form bodies in UTF-8, fixed
// headers, one time-out.
struct YelmHTTPRequestSerializer {
    platform::HttpHeaders headers;
    platform::Duration timeoutInterval = std::chrono::seconds(60);

    // Adds each text entry as a header of every request.
    void setHeaders(const noxa::ValueDictionary& fields);

    // The form: fields in ascending order of their names, "name=value"
    // joined by "&", a number written as its decimal text. Names and values
    // are per-cent encoded in UTF-8, leaving only ASCII letters, digits and
    // "-._~/?" as they are (so base64's "+" and "=" travel as %2B and %3D).
    // Entries of other kinds are left out.
    static std::string formBody(const noxa::ValueDictionary& fields);
};

// Reads an answer's body as XML into a dictionary, whatever its status and
// content type; nothing when the body is empty or not XML.
struct YelmXMLResponseSerializer {
    std::optional<noxa::ValueDictionary> responseObjectForResponse(long status, std::string_view body) const;
};

class YelmHTTPRequestTask;

// Where the vault model sends its page requests.
class YelmNetworkSession {
public:
    virtual ~YelmNetworkSession() = default;
    virtual YelmHTTPRequestTask request(const std::string& url) = 0;
};

// The HTTP side of one vault session: sends requests through the process's
// `platform::HttpClient` with the serializers' settings, and keeps track of
// those still running so that releasing the session cancels them.
//
// Threads: requests may be posted from any thread; transfers start, answer
// and are cancelled on the main queue, which alone touches the table of
// running requests.
class YelmHTTPSessionManager : public std::enable_shared_from_this<YelmHTTPSessionManager> {
public:
    // Answers longer than this end the request with a failure.
    static constexpr size_t kMaxAnswerBytes = 4 * 1024 * 1024;

    YelmHTTPSessionManager(YelmHTTPRequestSerializer requestSerializer, YelmXMLResponseSerializer responseSerializer);

    platform::AsyncTask<YelmRequestResult> post(std::string url, const noxa::ValueDictionary& fields,
                                                platform::CancellationToken token);
    // Cancels every running request (each fails with the cancelled error)
    // and refuses new ones.
    void invalidateAndCancel();

    const YelmHTTPRequestSerializer& requestSerializer() const { return requestSerializer_; }

private:
    struct Running;
    void start(uint64_t id, platform::HttpRequest request, platform::AsyncSource<YelmRequestResult> source,
               platform::CancellationToken token);
    void finish(uint64_t id, const platform::HttpResult& result);

    const YelmHTTPRequestSerializer requestSerializer_;
    const YelmXMLResponseSerializer responseSerializer_;
    std::atomic<bool> invalidated_{false};
    std::atomic<uint64_t> nextID_{1};
    // Main queue only.
    std::map<uint64_t, std::shared_ptr<Running>> running_;
};

// A vault session, one per opening of the vault window. Releasing it
// cancels what still runs.
class YelmHTTPSession final : public YelmNetworkSession {
public:
    // The time-out becomes 30 seconds.
    YelmHTTPSession(YelmHTTPRequestSerializer requestSerializer, YelmXMLResponseSerializer responseSerializer);
    ~YelmHTTPSession() override;
    YelmHTTPSession(const YelmHTTPSession&) = delete;
    YelmHTTPSession& operator=(const YelmHTTPSession&) = delete;

    YelmHTTPRequestTask request(const std::string& url) override;

    const std::shared_ptr<YelmHTTPSessionManager>& sessionManager() const { return sessionManager_; }

private:
    std::shared_ptr<YelmHTTPSessionManager> sessionManager_;
};

// One request being built: its page URL and form fields, then `post`.
//
//   session.request(url).withParameters(fields).post(token)
class YelmHTTPRequestTask {
public:
    static YelmHTTPRequestTask requestTask(std::shared_ptr<YelmHTTPSessionManager> sessionManager, std::string url);

    YelmHTTPRequestTask& withParameters(noxa::ValueDictionary parameters);

    // Sends the request at once as a POST. The result ends with the answer;
    // with the transport's failure; or cancelled when the token was
    // cancelled by the time an answer arrived (cancelling does not stop the
    // transfer, and a failure stays a failure).
    platform::AsyncTask<YelmRequestResult> post(platform::CancellationToken token = {}) const;

    const std::string& requestPath() const { return requestPath_; }
    const noxa::ValueDictionary& parameters() const { return parameters_; }

private:
    YelmHTTPRequestTask(std::shared_ptr<YelmHTTPSessionManager> sessionManager, std::string url)
        : sessionManager_(std::move(sessionManager)), requestPath_(std::move(url)) {}

    std::shared_ptr<YelmHTTPSessionManager> sessionManager_;
    std::string requestPath_;
    noxa::ValueDictionary parameters_;
};

}  // namespace viewer
