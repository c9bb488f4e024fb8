#pragma once

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "noxautils/Bytes.h"
#include "noxautils/strings/TextEncoding.h"
#include "platform/Clock.h"
#include "platform/Timer.h"
#include "platform/net/HttpClient.h"

namespace viewer {

class VuComServerComm;

// Answers of one `VuComServerComm`, on the main thread.
class VuComServerCommDelegate {
public:
    virtual ~VuComServerCommDelegate() = default;
    // A 2xx answer: its body as text and the port of the attempt that got
    // it, where the owner can start its next requests.
    virtual void VuComServerCommResponseReceived(VuComServerComm& client, const std::string& responseText,
                                                 uint32_t preferredPort) = 0;
    // An HTTP status, or a negative `platform::HttpError` after the retries.
    virtual void VuComServerCommRequestFailed(VuComServerComm& client, int64_t responseCode) = 0;
    // The size of each part of an answer's body as it arrives.
    virtual void VuComServerDataReceived(VuComServerComm& /*client*/, double /*bytesReceived*/) {}
};

// The viewer's client for one request to the back end's comserver pages (a
// form post with the product headers and the interface language) or to
// another web interface (a plain request, or an XML post of a SOAP body).
// It owns the request's retries: two more attempts after 0.75 s and 1.5 s,
// then, for form posts, the same three on the other back-end port (443 and
// 3377). An owner creates it with `std::make_shared`, fills it, starts it and
// keeps it until the delegate is answered; the delegate is held weakly.
//
// Form keys and values are sent in the request's text encoding (Windows-1252
// unless set otherwise), without the characters it cannot hold, and
// per-cent escaped, "&", "=" and "+" included, so that a value is always
// one field. Redirects are followed only to https on the same host; a
// refused one is reported as a failure with its status.
//
// Thread safety: main thread only, except that `postDataAsync`,
// `PostDataAsyncWithJsonData`, `SendHeartBeatAsync` and `setCancelled` may
// be called from any thread (they move to the main thread).
class VuComServerComm : public std::enable_shared_from_this<VuComServerComm> {
public:
    static constexpr uint32_t kStandardPort = 443;
    static constexpr uint32_t kAlternativePort = 3377;
    // The largest answer body taken; a longer one fails the attempt.
    static constexpr size_t kMaxResponseBytes = 16 * 1024 * 1024;

    enum class SubmitMethod { Get = 0, Post = 1 };
    // A back-end request carries the product headers and "lang"; a plain
    // request carries only what the owner adds.
    enum class RequestType { BackEnd = 0, Plain = 1 };

    // `comServer` is the base URL (one trailing "/" is dropped), `page` the
    // page below it, `port` the port of the first attempt (0 or 443 leave
    // the URL's own port).
    explicit VuComServerComm(std::weak_ptr<VuComServerCommDelegate> delegate, std::string comServer = {},
                             std::string page = {}, uint32_t port = 0);
    ~VuComServerComm();
    VuComServerComm(const VuComServerComm&) = delete;
    VuComServerComm& operator=(const VuComServerComm&) = delete;

    // An absent key or value is sent as "(null)".
    void addParam(const std::optional<std::string>& key, const std::optional<std::string>& value);
    // Replaces an earlier header of the same name, and a product header.
    void addHeader(const std::string& name, const std::string& value);
    void clearParams();

    // The form post, with a 5 s time-out for the lookup page and 150 s for
    // every other page.
    void postDataAsync();
    // The form post with the events JSON part, which the owner has escaped.
    void PostDataAsyncWithJsonData(const std::string& jsonData);
    // One form-post attempt.
    void URLCallWithServer(const std::string& server, const std::string& page, int32_t timeoutSeconds);

    void setHeartBeatData(const std::string& url, const std::string& body);
    void SendHeartBeatAsync();
    // The XML post of `body` to the full URL; nothing when either is blank.
    void SendHeartBeatAsync(const std::string& url, const std::string& body);
    // One XML-post attempt.
    void HeartBeatCall(const std::string& url, int32_t timeoutSeconds, const std::string& body);
    void SendUserLoggedIn(const std::string& url, const std::string& body);

    // The body of the last answer in the request's text encoding; readable
    // after failures too.
    std::string responseText() const;

    // A cancelled client stops its transfer and retries and reports nothing.
    void setCancelled(bool cancelled);
    bool cancelled() const { return cancelled_; }

    void setSubmitMethodType(SubmitMethod method) { submitMethodType_ = method; }
    void setRequestType(RequestType type) { requestType_ = type; }
    // When set, answers 302 and 401 are reported as failures; otherwise they
    // are dropped without a report.
    void setProcessUnauthorized(bool process) { processUnauthorized_ = process; }
    // Encoding of the form and of the answer: Windows-1252, or UTF-8 for
    // services that speak JSON.
    void setTextEncoding(noxa::TextEncoding encoding) { textEncoding_ = encoding; }

    uint32_t comserverPort() const { return comserverPort_; }
    int32_t retries() const { return retries_; }
    bool retryWithAlternativePort() const { return retryWithAlternativePort_; }
    int64_t httpResponseCode() const { return httpResponseCode_; }
    // When the current attempt started.
    platform::WallTime postTime() const { return postTime_; }

    // The interface language sent as "lang" by every back-end request ("en"
    // until the language table sets it).
    static void setLanguage(std::string code);

    // Free values for the owner, to tell its requests apart.
    bool boolTag = false;
    bool boolTag1 = false;
    std::any tagObject;
    std::string tagStr;
    std::string tagStr2;
    std::string tagStr3;

private:
    enum class RetryType { FormPost = 0, XmlPost = 1 };

    void send(platform::HttpRequest request);
    // At once on the main thread, else posted there.
    void runOnMain(std::function<void(VuComServerComm&)> work);
    void applyOwnerHeaders(platform::HttpHeaders& headers) const;
    void onResponse(const platform::HttpResponseHead& head);
    void onData(std::span<const uint8_t> data);
    bool onRedirect(const std::string& location);
    void onComplete(const platform::HttpResult& result);
    // A new request of the owner: the attempts count from the start again.
    void startRequest();
    // One attempt of the form post.
    void postAttempt();
    void failedAttempt(int64_t code);
    void retryNow();
    void reportFailure(int64_t code);

    std::weak_ptr<VuComServerCommDelegate> delegate_;
    std::string comServer_;
    std::string page_;
    uint32_t comserverPort_;
    std::atomic<bool> cancelled_{false};
    bool retryWithAlternativePort_ = false;
    int32_t retries_ = 0;
    RetryType retryType_ = RetryType::FormPost;
    SubmitMethod submitMethodType_ = SubmitMethod::Post;
    RequestType requestType_ = RequestType::BackEnd;
    bool processUnauthorized_ = false;
    noxa::TextEncoding textEncoding_ = noxa::TextEncoding::WindowsCP1252;
    std::string postParams_;
    std::map<std::string, std::string> postHeaders_;
    std::string jsonData_;
    std::string serverInstanceURL_;
    std::string heartbeatBody_;
    int64_t httpResponseCode_ = 0;
    platform::WallTime postTime_{};
    noxa::Bytes responseData_;
    // The URL of the request in flight, replaced when a redirect is followed.
    std::string currentURL_;
    bool redirectRefused_ = false;
    std::shared_ptr<platform::HttpTransfer> transfer_;
    platform::Timer retryTimer_;
};

}  // namespace viewer
