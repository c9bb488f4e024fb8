/*
 * Builds a multipart/form-data request body in memory and posts it over the platform HTTP client,
 * reporting the outcome to a weakly held delegate. Callers add form fields, streams or files,
 * which are appended to postParams_ as bytes with the boundary as separator.
 * PrepareStreamForDispatch then writes the closing delimiter, and callURL sends a snapshot of the
 * body and headers. The mutable fields are guarded by mutex_, while the boundary, server and
 * delegate are const after construction. The transfer handlers share the answer, status and size
 * flag through shared_ptrs because the client holds copies of them.
 */
#include "noxautils/logupload/VuMultipartHTTP.h"

#include <fmt/format.h>

#include "noxautils/config/Configuration.h"
#include "noxautils/dates/DateFormatter.h"
#include "noxautils/files/FileIO.h"
#include "noxautils/log/Log.h"
#include "platform/Clock.h"
#include "platform/net/HttpClient.h"

namespace noxa {

namespace {
constexpr std::string_view kCRLF = "\r\n";
}

std::shared_ptr<VuMultipartHTTP> VuMultipartHTTP::initWithDelegate(std::weak_ptr<VuMultipartHTTPProtocol> delegate,
                                                                   std::string comServer) {
    static const DateFormatter kBoundaryTime("MMddyyyyHHmmss", DateFormatter::Zone::Local);
    // The boundary is 27 dashes and the local time as MMddyyyyHHmmss, so requests made within the
    // same second get the same boundary.
    std::string boundary = "---------------------------" + kBoundaryTime.format(platform::Clock::shared()->wallNow());
    return std::make_shared<VuMultipartHTTP>(std::move(delegate), std::move(comServer), std::move(boundary));
}

VuMultipartHTTP::VuMultipartHTTP(std::weak_ptr<VuMultipartHTTPProtocol> delegate, std::string comServer,
                                 std::string boundary)
    : delegate_(std::move(delegate)), comServer_(std::move(comServer)), Boundary_(std::move(boundary)) {}

// Callers hold mutex_; append takes no lock itself.
void VuMultipartHTTP::append(std::string_view text) { postParams_.insert(postParams_.end(), text.begin(), text.end()); }

void VuMultipartHTTP::AddFormField(std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    // The first field needs no leading CRLF; each later field's CRLF ends the value of the part
    // before it.
    if (!FInitial_) append(kCRLF);
    append(fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n", Boundary_, name));
    append(value);
    FInitial_ = false;
    // Setting the Content-Type on every field is harmless, because the value only depends on
    // Boundary_.
    headers_["Content-Type"] = "multipart/form-data; boundary=" + Boundary_;
}

void VuMultipartHTTP::AddStream(std::string_view name, std::string_view fileName, std::string_view contentType,
                                ByteView fileData) {
    std::lock_guard lock(mutex_);
    // A stream part always starts with CRLF, which closes whatever part came before it.
    append(fmt::format("\r\n--{}\r\nContent-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n"
                       "Content-Type: {}\r\n\r\n",
                       Boundary_, name, fileName, contentType));
    postParams_.insert(postParams_.end(), fileData.begin(), fileData.end());
}

void VuMultipartHTTP::AddFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                              const std::filesystem::path& filePath) {
    std::error_code error;
    // The read error is ignored and an unreadable file becomes empty data. AddFile takes no lock
    // itself because AddStream locks mutex_ and the mutex is not recursive.
    const std::string data = readFileContent(filePath, error).value_or(std::string());
    AddStream(name, fileName, contentType, ByteView(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

void VuMultipartHTTP::PrepareStreamForDispatch() {
    std::lock_guard lock(mutex_);
    // The closing delimiter ends with "--". FInitial_ goes back to true, so a later field would
    // again start without a CRLF.
    append(fmt::format("\r\n--{}--\r\n", Boundary_));
    FInitial_ = true;
}

void VuMultipartHTTP::addHeader(std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex_);
    headers_[std::string(name)] = value;
}

void VuMultipartHTTP::callURL(const std::string& url) {
    platform::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(kTimeoutSeconds);
    request.caFile = Configuration::shared().get("tls.ca_file");
    {
        std::lock_guard lock(mutex_);
        // The request takes copies under the lock, so the lock is not held during the transfer and
        // later changes do not affect this send.
        request.headers.assign(headers_.begin(), headers_.end());
        request.body = postParams_;
    }
    // The answer of the current response; a redirect's answer is replaced.
    auto answer = std::make_shared<std::string>();
    auto tooLong = std::make_shared<bool>(false);
    auto status = std::make_shared<long>(0);
    platform::HttpTransferHandlers handlers;
    handlers.onResponse = [answer, status](const platform::HttpResponseHead& head) {
        // Each new response head starts a fresh answer, so the bodies of earlier redirect
        // responses are dropped.
        answer->clear();
        *status = head.status;
    };
    handlers.onData = [answer, tooLong](std::span<const uint8_t> data) {
        // A chunk that would pass kMaxAnswerSize (1048576 bytes) is dropped while the earlier
        // chunks stay. For example, with 1048000 bytes stored, a 1000-byte chunk makes 1049000, so
        // it is flagged and skipped.
        if (answer->size() + data.size() > kMaxAnswerSize) {
            *tooLong = true;
            return;
        }
        answer->append(data.begin(), data.end());
    };
    // self is captured strongly, so the request lives until completion. If the delegate is gone,
    // the outcome is dropped.
    handlers.onComplete = [self = shared_from_this(), answer, tooLong, status](const platform::HttpResult& result) {
        const auto delegate = self->delegate_.lock();
        if (!delegate) return;
        // The checks run in order. A transport error comes first. Next is an error status with
        // nothing stored, reported as that status even if data was dropped for size. An oversized
        // answer comes after that. Any other answer reaches the delegate as text, whatever its
        // status.
        if (result.error != 0) {
            delegate->VuComServerCommMultipartRequestFailed(*self, static_cast<long>(result.error));
        } else if (*status >= kFirstErrorStatus && answer->empty()) {
            // An error status without a body would read as an upload that
            // succeeded without naming its report.
            log::error("VuMultipartHTTP::callURL - empty answer with HTTP status {}", *status);
            delegate->VuComServerCommMultipartRequestFailed(*self, *status);
        } else if (*tooLong) {
            log::error("VuMultipartHTTP::callURL - answer longer than {} bytes", kMaxAnswerSize);
            delegate->VuComServerCommMultipartRequestFailed(*self,
                                                            static_cast<long>(platform::HttpError::BadServerResponse));
        } else {
            delegate->VuComServerCommMultipartResponseReceived(*self, *answer);
        }
    };
    platform::HttpClient::shared().start(std::move(request), std::move(handlers));
}

// Boundary_ and comServer_ are const, so they are read without the lock.
std::string VuMultipartHTTP::Boundary() const { return Boundary_; }

Bytes VuMultipartHTTP::postParams() const {
    std::lock_guard lock(mutex_);
    return postParams_;
}

std::map<std::string, std::string> VuMultipartHTTP::headers() const {
    std::lock_guard lock(mutex_);
    return headers_;
}

std::string VuMultipartHTTP::comServer() const { return comServer_; }

std::any VuMultipartHTTP::userData() const {
    std::lock_guard lock(mutex_);
    return userData_;
}

void VuMultipartHTTP::setUserData(std::any userData) {
    std::lock_guard lock(mutex_);
    userData_ = std::move(userData);
}

}  // namespace noxa
