#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Timer.h"

namespace platform {

// Why a transfer failed without an HTTP answer. The numbers are those of the
// desktop platform's URL loading system, which the back-end clients report
// to their owners and which some owners test for (-1001 a time-out, -1009
// no network).
enum class HttpError : int64_t {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    TooManyRedirects = -1007,
    BadServerResponse = -1011,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to case.
std::optional<std::string> headerValue(const HttpHeaders& headers, const std::string& name);
// Replaces the value of a header of that name, or adds the header.
void setHeader(HttpHeaders& headers, const std::string& name, const std::string& value);

struct HttpRequest {
    // "GET" or "POST"; a POST sends `body` ("application/x-www-form-urlencoded"
    // unless the headers name another type).
    std::string method = "GET";
    // Only http and https are fetched.
    std::string url;
    // Sent in this order.
    HttpHeaders headers;
    std::vector<uint8_t> body;
    // The transfer fails with `HttpError::TimedOut` when nothing arrives for
    // this long (connecting, then between parts of the answer). Measured on
    // the main queue's clock.
    Duration timeout = std::chrono::seconds(60);
    // PEM file of the trusted certificate authorities; empty uses the
    // system's store. Certificates and host names are always checked.
    std::string caFile;
};

struct HttpResponseHead {
    long status = 0;
    HttpHeaders headers;
};

struct HttpResult {
    // 0 when an answer arrived (whatever its status), else an `HttpError`.
    int64_t error = 0;
    std::string errorText;
    long status = 0;
    // The URL of the last request sent (after followed redirects).
    std::string url;
};

// What a transfer reports, always on the main queue, in this order:
// `onResponse` once per answer, `onData` for each part of its body, then
// `onComplete` once. No handler runs after `onComplete` or `cancel`.
struct HttpTransferHandlers {
    std::function<void(const HttpResponseHead&)> onResponse;
    std::function<void(std::span<const uint8_t>)> onData;
    // Asked for an answer 3xx that names a new location (absolute). True
    // sends the same request (method, body, headers) there; false ends the
    // transfer with the 3xx answer itself. Without this handler redirects
    // are not followed.
    std::function<bool(const std::string& location)> onRedirect;
    std::function<void(const HttpResult&)> onComplete;
};

class HttpTransfer;

// HTTP and HTTPS over libcurl: the stand-in for the desktop platform's URL
// loading system. One network thread per client runs every transfer; the
// handlers, time-outs and redirect decisions run on the main queue. Proxies
// come from the usual environment variables.
//
// Thread safety: `start` and `HttpTransfer::cancel` are called on the main
// thread; the network thread's state is guarded by the client's mutex.
class HttpClient {
public:
    struct Options {
        // Entries "HOST:PORT:CONNECT-HOST:CONNECT-PORT": connections meant
        // for HOST:PORT go to the other address, while the request and the
        // certificate check still use HOST (tests route a back end's names
        // to a loopback server this way).
        std::vector<std::string> connectTo;
    };

    explicit HttpClient(Options options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a transfer. The transfer runs to its end even when the handle
    // is dropped; `cancel` stops it.
    std::shared_ptr<HttpTransfer> start(HttpRequest request, HttpTransferHandlers handlers);

    // The process's client: the installed one, or one made on first use.
    static HttpClient& shared();
    // Replaces the process's client (tests); none drops it.
    static void install(std::shared_ptr<HttpClient> client);

    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};

// One running request; see `HttpClient::start`.
class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
public:
    HttpTransfer(std::weak_ptr<HttpClient::Engine> engine, HttpRequest request, HttpTransferHandlers handlers);

    // Stops the transfer; no handler runs afterwards. Main thread only.
    void cancel();
    bool finished() const { return finished_; }

private:
    friend class HttpClient;
    friend struct HttpClient::Engine;

    // Sends the request as a new network attempt.
    void launch();
    // Reports from the network thread, delivered on the main queue; each
    // names the network attempt it belongs to, so that reports of an
    // attempt replaced by a redirect or ended by the time-out are ignored.
    void deliverHead(uint64_t attempt, const HttpResponseHead& head);
    void deliverData(uint64_t attempt, const std::vector<uint8_t>& data);
    void deliverRedirect(uint64_t attempt, const HttpResponseHead& head, const std::vector<uint8_t>& body,
                         const std::string& location);
    void deliverEnd(uint64_t attempt, HttpResult result);
    void armTimeout();
    void finish(const HttpResult& result);

    std::weak_ptr<HttpClient::Engine> engine_;
    HttpRequest request_;
    HttpTransferHandlers handlers_;
    uint64_t attempt_ = 0;
    int redirects_ = 0;
    bool finished_ = false;
    Timer timeout_;
};

// Scheme and host of an absolute URL, both lower-case; none when the text is
// not an absolute URL with a host.
struct UrlOrigin {
    std::string scheme;
    std::string host;
};
std::optional<UrlOrigin> urlOrigin(const std::string& url);

// Whether a redirect from `from` to `to` keeps a request that carries
// credentials safe: both absolute, the target over https and on the same
// host.
bool redirectStaysOnHostOverTls(const std::string& from, const std::string& to);

}  // namespace platform
