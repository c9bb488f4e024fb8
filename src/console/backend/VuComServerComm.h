#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "noxautils/Bytes.h"
#include "platform/net/HttpClient.h"

namespace console {

class VuComServerComm;

// What a back-end call reads of the session data: the technician's user
// name and login key, which every call carries.
class VuComServerCommUserDataProtocol {
public:
    virtual ~VuComServerCommUserDataProtocol() = default;
    virtual std::string username() const = 0;
    virtual void setUsername(std::string username) = 0;
    virtual std::string loginKey() const = 0;
    virtual void setLoginKey(std::string loginKey) = 0;
};

// Why a call failed. An HTTP status other than 200 comes with the empty
// domain and the status as its code; a transport failure with
// `kTransportErrorDomain` and a `platform::HttpError` code (-1001 a
// time-out, ...), which callers may test for.
struct ComServerError {
    static constexpr const char* kTransportErrorDomain = "NSURLErrorDomain";

    std::string domain;
    int64_t code = 0;
    std::string description;
};

// The answers of one call, on the main thread. Only the failure is required.
class VuComServerCommDelegate {
public:
    virtual ~VuComServerCommDelegate() = default;
    virtual void VuComServerCommRequestFailed(VuComServerComm& call, const ComServerError& error) = 0;
    // Status 200 on a form post: the body read as Windows-1252.
    virtual void VuComServerCommResponseReceived(VuComServerComm& /*call*/, const std::string& /*response*/) {}
    // Status 200 on a download: the body's bytes.
    virtual void VuComServerCommFileReceived(VuComServerComm& /*call*/, const noxa::Bytes& /*file*/) {}
    // The size of each part of a download's body as it arrives.
    virtual void VuComServerCommReceivedBytesCount(VuComServerComm& /*call*/, size_t /*count*/) {}
};

// One call to the technician web service: form parameters and headers,
// posted over HTTPS (certificates checked against `tls.ca_file`, or the
// system's store), with the answer handed to the delegate. A call object is
// used for one call; the caller may drop it once started, since the
// transfer holds it until its delegate has been told. The delegate is held
// weakly: a call whose delegate is gone ends silently.
//
// The body: each name and value percent-encoded for RFC 3986 (letters and
// digits of any script and "-._~" stay), pairs joined with "&", sent in
// ISO-8859-1; a character that ISO-8859-1 cannot hold goes as its
// percent-encoded UTF-8 bytes, so no parameter is ever lost.
//
// Answers and failure texts are logged and described only in redacted form
// (`kSecretElements`), since sign-in answers carry keys.
//
// Thread safety: main thread only, except `callFullURLSynchronous`, which
// must be called off the main thread.
class VuComServerComm : public std::enable_shared_from_this<VuComServerComm> {
public:
    using Params = std::map<std::string, std::string>;

    static constexpr auto kDefaultTimeout = std::chrono::seconds(60);
    // The largest body taken of a form answer and of a download; a longer
    // one fails the call with `platform::HttpError::BadServerResponse`.
    static constexpr size_t kMaxResponseBytes = 16 * 1024 * 1024;
    static constexpr size_t kMaxDownloadBytes = 1024 * 1024 * 1024;
    // Answer elements whose text a log never shows.
    static const std::span<const std::string_view> kSecretElements;

    // Use `create`: the call must be owned by a `std::shared_ptr`.
    static std::shared_ptr<VuComServerComm> create(std::weak_ptr<VuComServerCommDelegate> delegate,
                                                   std::shared_ptr<VuComServerCommUserDataProtocol> userData = nullptr);
    VuComServerComm(std::weak_ptr<VuComServerCommDelegate> delegate,
                    std::shared_ptr<VuComServerCommUserDataProtocol> userData);
    ~VuComServerComm();
    VuComServerComm(const VuComServerComm&) = delete;
    VuComServerComm& operator=(const VuComServerComm&) = delete;

    // Empties the parameters, then adds "username" and "loginkey" from the
    // session data, each when it is not empty.
    void clearParams();
    void clearHeaders() { headersDict_.clear(); }
    // A later value of a name replaces the earlier one.
    void addParam(const std::string& name, const std::string& value);
    void addParamsDict(const Params& params);
    void addHeader(const std::string& name, const std::string& value);
    void addHeadersDict(const Params& headers);
    void setTimeoutInterval(platform::Duration timeout) { timeoutInterval_ = timeout; }
    platform::Duration timeoutInterval() const { return timeoutInterval_; }

    // The caller's tag, to tell the answers of several calls apart.
    void setUserInfo(std::any userInfo) { userInfo_ = std::move(userInfo); }
    const std::any& userInfo() const { return userInfo_; }

    const Params& params() const { return httpParamsDict_; }
    bool isFile() const { return isFile_; }

    // The asynchronous form post, with "console_type" = "mac" (replacing a
    // caller's value) and the product headers (replacing a caller's header
    // of the same name).
    void callComServerURL(const std::string& url);
    // The same form post (without setting "console_type"), waited for: the
    // body whatever the status, or nothing on a transport failure. Refuses,
    // with nothing and an error line, to run on the main thread, where
    // the answer is delivered.
    std::optional<noxa::Bytes> callFullURLSynchronous(const std::string& url);
    // A GET without body or product headers whose body reaches
    // `VuComServerCommFileReceived`, with progress.
    void downloadFileFromURL(const std::string& url);
    // Stops the call; its delegate hears nothing more.
    void cancel();

    // The current language code that calls send as "lang" ("en" until the
    // console's language table sets it). Any thread.
    static void setLanguageCode(std::string code);
    static std::string languageCode();

    // "Response: <body>" for logs, the body redacted.
    std::string description() const;

    // The form body and headers a post carries (exposed for the simulated
    // service and the tests).
    static noxa::Bytes formBody(const Params& params);
    platform::HttpHeaders requestHeaders() const;

private:
    platform::HttpRequest formRequest(const std::string& url) const;
    void start(platform::HttpRequest request);
    void onResponse(const platform::HttpResponseHead& head);
    void onData(std::span<const uint8_t> data);
    bool onRedirect(const std::string& location);
    void onComplete(const platform::HttpResult& result);
    void fail(ComServerError error);

    std::weak_ptr<VuComServerCommDelegate> delegate_;
    std::shared_ptr<VuComServerCommUserDataProtocol> userData_;
    Params httpParamsDict_;
    Params headersDict_;
    platform::Duration timeoutInterval_ = kDefaultTimeout;
    std::any userInfo_;
    bool isFile_ = false;
    noxa::Bytes responseData_;
    long status_ = 0;
    // The URL as sent, and where a followed redirect went.
    std::string requestURL_;
    std::string currentURL_;
    bool redirectRefused_ = false;
    bool tooLong_ = false;
    std::shared_ptr<platform::HttpTransfer> transfer_;
};

}  // namespace console
